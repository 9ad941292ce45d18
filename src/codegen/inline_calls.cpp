// Inlining in the code generator: before a function is generated, direct calls of small
// functions with branches (not loops) are replaced by a copy of the callee's body in a copy
// of the caller. The module's IR is never changed, so what --dump-ir prints stays as lowered.
//
// Nothing copied can stop the program: no call, no access through a pointer, no division that
// can fault. So a run-time error, a stack walk and its caller lines are what they were without
// inlining. Where the callee's body reaches an instruction that could stop the program (a call,
// a load through a reference, ...), the copy jumps to the original call instead: the callee
// then runs from its start with the same arguments, in a frame of its own. The copy writes
// nothing but its own locals, so running the callee again after a part of the copy changes
// nothing. This also peels the base case of a recursive function into its callers
// (fib's `n < 2`): the copy returns n there, and calls only where the body recurses.
//
//     caller                        caller after inlining
//       r = 호출 g(x)                  p = x                 (g's parameter, a local)
//                                      ... g's body ...      (반환 v: r = v, 점프 끝)
//                                      점프 느린길           (where g would call or fault)
//                                    느린길: r = 호출 g(x)
//                                    끝:
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/codegen.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

constexpr int64_t kCalleeLimit = 64;       // instructions a copy of a callee may have
constexpr int64_t kCalleeScanLimit = 160;  // a callee's own instructions, before the copy drops
                                           // addresses and loads of the parameters it reads
constexpr int64_t kSitesPerCaller = 32;    // copies made in one function
constexpr int64_t kGrowthPerCaller = 512;  // instructions they may add to it
constexpr int64_t kCallerLocalBytes = 256 * 1024;  // a caller with larger locals gets none

// A stretch of the callee's instructions that control enters only at its start: from a label
// or a terminator to the next.
struct Block {
  int64_t begin = 0;
  int64_t end = 0;
  const char* label = nullptr;
  bool stops = false;  // holds an instruction the copy must not contain
  bool reachable = false;
};

// What the copies of one callee follow, worked out once per callee.
struct CalleeShape {
  bool usable = false;
  bool slowPath = false;  // some reachable block stops: the copy keeps the original call
  std::vector<Block> blocks;
  // By temp of the callee: the parameter whose address it is, for a parameter the body never
  // writes, else -1. Such a parameter is read from the call's argument, with no copy.
  std::vector<int64_t> readOnlyParam;
  bool aggregateArgs = false;  // some argument is the address of the caller's copy
  // The hidden result is only written, by one block copy right before each 반환: a caller
  // that copies the result on at once may have the body copy straight to its destination.
  bool resultAtReturns = false;
};

struct InlineTables {
  size_t indexedCount = 0;
  std::unordered_map<std::string_view, int64_t> byName;  // -1 where two functions share a name
  std::vector<int8_t> shaped;                            // by function index
  std::vector<CalleeShape> shapes;
  // With debug information: the stand-in of a copied body's read-only parameter, and the
  // caller's temp that holds its argument.
  std::unordered_map<SymbolId, Temp> argumentOf;
};

InlineTables tables;

bool isTerminator(IrOp op) { return op == IrOp::점프 || op == IrOp::분기 || op == IrOp::반환; }

// Per temp of g: the instruction that defines it when it has one definition, else -1.
std::vector<int64_t> singleDefinitions(const IrFunction& g) {
  std::vector<int64_t> def(g.tempTypes.size(), -1);
  std::vector<int8_t> seen(g.tempTypes.size(), 0);
  for (int64_t j = 0; j < static_cast<int64_t>(g.instrs.size()); j++) {
    Temp d = g.instrs[j].dest;
    if (d < 0) continue;
    def[d] = seen[d] ? -1 : j;
    seen[d] = 1;
  }
  return def;
}

bool definedBy(const IrFunction& g, const std::vector<int64_t>& def, Temp t, IrOp op) {
  return t >= 0 && def[t] >= 0 && g.instrs[def[t]].op == op;
}

// What one instruction of the callee's body is to its copy.
enum class InCopy : int8_t {
  Plain,   // copied as it is
  Writes,  // copied, and writes the caller's copy of an aggregate argument (or the result)
  Stops,   // can stop the program or reach other memory: left to the original call
};

// The callee's facts that the classification reads.
struct CalleeFacts {
  const IrFunction& g;
  std::vector<int64_t> def;            // single definitions, by temp
  std::vector<int64_t> readOnlyParam;  // by temp: the parameter whose address it is, or -1
  std::vector<char> argumentCopy;      // by temp: an address inside an aggregate argument's copy
};

InCopy classify(const CalleeFacts& f, const IrInstr& in) {
  const IrFunction& g = f.g;
  auto inCopy = [&](Temp t) { return t >= 0 && f.argumentCopy[t]; };
  switch (in.op) {
    case IrOp::호출:
    case IrOp::가변인자:
    case IrOp::교체: return InCopy::Stops;
    case IrOp::복사메모리: return inCopy(in.a) && inCopy(in.b) ? InCopy::Writes : InCopy::Stops;
    case IrOp::적재:
      if (definedBy(g, f.def, in.a, IrOp::지역주소)) return InCopy::Plain;
      return inCopy(in.a) ? InCopy::Plain : InCopy::Stops;
    case IrOp::저장:
      if (definedBy(g, f.def, in.a, IrOp::지역주소)) return InCopy::Plain;
      return inCopy(in.a) && !inCopy(in.b) ? InCopy::Writes : InCopy::Stops;
    case IrOp::이항: {
      if (!isIntegerDivision(in.operation)) return InCopy::Plain;
      if (!definedBy(g, f.def, in.b, IrOp::상수)) return InCopy::Stops;
      int64_t divisor = g.instrs[f.def[in.b]].imm;
      return divisor == 0 || divisor == -1 ? InCopy::Stops : InCopy::Plain;
    }
    // A value-less end of a valued function.
    case IrOp::반환: return in.a < 0 && g.returnType >= 0 ? InCopy::Stops : InCopy::Plain;
    default: return InCopy::Plain;
  }
}

// Are g's locals its own, each reached only by loads and stores of it? An aggregate may only
// be a parameter (the hidden result too), whose slot holds the address of the caller's copy.
bool localsStayInside(const IrFunction& g, const std::vector<int64_t>& def) {
  for (size_t k = 0; k < g.locals.size(); k++) {
    const Symbol& symbol = symbolAt(g.locals[k]);
    if (isAggregate(symbol.type) && static_cast<int64_t>(k) >= g.paramCount) return false;
    if (symbol.storage != StorageClass::Local && symbol.storage != StorageClass::Param)
      return false;
  }
  for (const IrInstr& in : g.instrs) {
    bool escapes = false;
    if (in.op == IrOp::저장) {
      escapes = definedBy(g, def, in.b, IrOp::지역주소);
    } else if (in.op != IrOp::적재) {
      forEachUse(in, [&](Temp t) { escapes = escapes || definedBy(g, def, t, IrOp::지역주소); });
    }
    if (escapes) return false;
    if (in.op == IrOp::지역주소 && in.dest >= 0 && def[in.dest] < 0) return false;
  }
  return true;
}

// Does parameter i of g hold the address of a copy the caller made: an aggregate parameter, or
// the hidden result (a reference to the caller's result local)?
bool holdsCopyAddress(const IrFunction& g, int64_t i) {
  return isAggregate(symbolAt(g.locals[i]).type) || g.locals[i] == g.resultLocal;
}

// The parameters that the body never writes, by the temps that hold their addresses; false
// when an aggregate parameter's slot is written (it holds the caller's copy's address).
bool findReadOnlyParams(CalleeFacts& f) {
  const IrFunction& g = f.g;
  auto paramOf = [&](Temp address) -> int64_t {
    if (!definedBy(g, f.def, address, IrOp::지역주소)) return -1;
    for (int64_t i = 0; i < g.paramCount; i++)
      if (g.locals[i] == g.instrs[f.def[address]].imm) return i;
    return -1;
  };
  std::vector<char> written(static_cast<size_t>(g.paramCount), 0);
  for (const IrInstr& in : g.instrs)
    if (in.op == IrOp::저장 && paramOf(in.a) >= 0) written[paramOf(in.a)] = 1;
  f.readOnlyParam.assign(g.tempTypes.size(), -1);
  for (int64_t t = 0; t < static_cast<int64_t>(g.tempTypes.size()); t++) {
    int64_t i = paramOf(Temp{t});
    if (i >= 0 && !written[i]) f.readOnlyParam[t] = i;
  }
  for (int64_t i = 0; i < g.paramCount; i++)
    if (written[i] && holdsCopyAddress(g, i)) return false;
  return true;
}

// Temps that hold an address inside the caller's copy of an aggregate argument: the loaded
// parameter and fields of it at constant offsets. Defined before use in the body's order.
void findArgumentCopies(CalleeFacts& f) {
  const IrFunction& g = f.g;
  f.argumentCopy.assign(g.tempTypes.size(), 0);
  for (const IrInstr& in : g.instrs) {
    if (in.dest < 0 || f.def[in.dest] < 0) continue;
    if (in.op == IrOp::적재 && in.a >= 0 && f.readOnlyParam[in.a] >= 0)
      f.argumentCopy[in.dest] = holdsCopyAddress(g, f.readOnlyParam[in.a]);
    if (in.op == IrOp::오프셋 && in.a >= 0 && f.argumentCopy[in.a]) f.argumentCopy[in.dest] = 1;
  }
}

// Does a jump or branch of g go back to an earlier label? A loop stays in its own function,
// where its code and its variables are found as written.
bool hasLoop(const IrFunction& g) {
  std::unordered_map<std::string_view, int64_t> labelAt;
  for (int64_t j = 0; j < static_cast<int64_t>(g.instrs.size()); j++) {
    const IrInstr& in = g.instrs[j];
    if (in.op == IrOp::라벨 && in.name) labelAt.emplace(in.name, j);
    auto back = [&](const char* name) { return name && labelAt.count(name) != 0; };
    if (in.op == IrOp::점프 && back(in.name)) return true;
    if (in.op == IrOp::분기 && (back(in.name) || back(in.name2))) return true;
  }
  return false;
}

// Straight-line bodies are the IR's inliner's to expand (it leaves those with aggregates to
// their own function, where a debugger finds them as written); these have branches.
bool hasBranch(const IrFunction& g) {
  for (const IrInstr& in : g.instrs)
    if (in.op == IrOp::분기) return true;
  return false;
}

bool calleeHeaderFits(const IrFunction& g) {
  if (g.isVariadic || g.symbol < 0 || g.symbol == irModule().entrySymbol) return false;
  if (g.returnType >= 0 && isAggregate(g.returnType)) return false;
  if (g.instrNodes.size() != g.instrs.size()) return false;
  return static_cast<int64_t>(g.instrs.size()) <= kCalleeScanLimit && hasBranch(g) && !hasLoop(g);
}

std::vector<Block> splitBlocks(const IrFunction& g) {
  std::vector<Block> blocks(1);
  for (int64_t j = 0; j < static_cast<int64_t>(g.instrs.size()); j++) {
    const IrInstr& in = g.instrs[j];
    if (in.op == IrOp::라벨 && (blocks.back().begin != j || blocks.back().label)) {
      blocks.back().end = j;
      blocks.push_back(Block{j, j, nullptr});
    }
    if (in.op == IrOp::라벨) blocks.back().label = in.name;
    if (isTerminator(in.op)) {
      blocks.back().end = j + 1;
      blocks.push_back(Block{j + 1, j + 1, nullptr});
    }
  }
  blocks.back().end = static_cast<int64_t>(g.instrs.size());
  return blocks;
}

// Marks the blocks that control reaches from the entry without passing a stop.
void markReachable(const IrFunction& g, std::vector<Block>& blocks) {
  std::unordered_map<std::string_view, size_t> byLabel;
  for (size_t b = 0; b < blocks.size(); b++)
    if (blocks[b].label) byLabel[blocks[b].label] = b;
  std::vector<size_t> work{0};
  blocks[0].reachable = true;
  auto reach = [&](size_t b) {
    if (b >= blocks.size() || blocks[b].reachable) return;
    blocks[b].reachable = true;
    work.push_back(b);
  };
  auto reachLabel = [&](const char* name) {
    auto found = name ? byLabel.find(name) : byLabel.end();
    if (found != byLabel.end()) reach(found->second);
  };
  while (!work.empty()) {
    size_t b = work.back();
    work.pop_back();
    const Block& block = blocks[b];
    if (block.stops) continue;
    const IrInstr* last = block.end > block.begin ? &g.instrs[block.end - 1] : nullptr;
    if (last && last->op == IrOp::점프) {
      reachLabel(last->name);
    } else if (last && last->op == IrOp::분기) {
      reachLabel(last->name);
      reachLabel(last->name2);
    } else if (!last || last->op != IrOp::반환) {
      reach(b + 1);
    }
  }
}

// Is every use of the hidden result's address the destination of a block copy that the
// body's 반환 follows at once?
bool resultOnlyAtReturns(const IrFunction& g, const CalleeFacts& f) {
  if (g.resultLocal < 0) return false;
  std::vector<char> result(g.tempTypes.size(), 0);
  for (const IrInstr& in : g.instrs)
    if (in.op == IrOp::적재 && in.a >= 0 && f.readOnlyParam[in.a] >= 0 &&
        g.locals[f.readOnlyParam[in.a]] == g.resultLocal && in.dest >= 0)
      result[in.dest] = 1;
  for (size_t j = 0; j < g.instrs.size(); j++) {
    const IrInstr& in = g.instrs[j];
    bool atReturn = in.op == IrOp::복사메모리 && j + 1 < g.instrs.size() &&
                    g.instrs[j + 1].op == IrOp::반환 && in.a >= 0 && result[in.a];
    bool other = false;
    forEachUse(in, [&](Temp t) { other = other || (result[t] && !(atReturn && t == in.a)); });
    if (other) return false;
  }
  return true;
}

CalleeShape shapeOf(const IrFunction& g) {
  CalleeShape shape;
  if (!calleeHeaderFits(g)) return shape;
  CalleeFacts facts{g, singleDefinitions(g), {}, {}};
  if (!localsStayInside(g, facts.def) || !findReadOnlyParams(facts)) return shape;
  findArgumentCopies(facts);
  shape.blocks = splitBlocks(g);
  bool writes = false;
  for (Block& block : shape.blocks)
    for (int64_t j = block.begin; j < block.end; j++) {
      InCopy kind = classify(facts, g.instrs[j]);
      block.stops = block.stops || kind == InCopy::Stops;
      writes = writes || kind == InCopy::Writes;
    }
  markReachable(g, shape.blocks);
  bool returns = false;
  for (const Block& block : shape.blocks) {
    if (!block.reachable) continue;
    shape.slowPath = shape.slowPath || block.stops;
    returns = returns ||
              (!block.stops && block.end > block.begin && g.instrs[block.end - 1].op == IrOp::반환);
  }
  int64_t copied = 0;
  for (const Block& block : shape.blocks)
    for (int64_t j = block.begin; block.reachable && !block.stops && j < block.end; j++) {
      const IrInstr& in = g.instrs[j];
      bool dropped = in.op == IrOp::라벨 ||
                     (in.op == IrOp::지역주소 && facts.readOnlyParam[in.dest] >= 0) ||
                     (in.op == IrOp::적재 && facts.readOnlyParam[in.a] >= 0);
      copied += dropped ? 0 : 1;
    }
  if (copied > kCalleeLimit) return shape;
  shape.resultAtReturns = resultOnlyAtReturns(g, facts);
  shape.readOnlyParam = std::move(facts.readOnlyParam);
  // A body that always reaches its call or fault would only add code before the call; one
  // that writes the caller's copies cannot be run again from the start by the call.
  shape.usable = returns && !(writes && shape.slowPath);
  shape.aggregateArgs = false;
  for (int64_t i = 0; i < g.paramCount; i++)
    shape.aggregateArgs = shape.aggregateArgs || holdsCopyAddress(g, i);
  return shape;
}

// The module only grows while it is generated (one function at a time, it grows between
// functions), so only the functions added since the last call are indexed.
void indexFunctions() {
  const std::vector<IrFunction>& functions = irModule().functions;
  if (tables.indexedCount == functions.size()) return;
  for (size_t i = tables.indexedCount; i < functions.size(); i++) {
    auto [at, added] = tables.byName.try_emplace(functions[i].name, static_cast<int64_t>(i));
    if (!added) at->second = -1;
  }
  tables.indexedCount = functions.size();
  tables.shaped.resize(functions.size(), 0);
  tables.shapes.resize(functions.size());
}

// The shape of the function a call runs, or null when the call is not copied. An aggregate
// argument must be the address of a copy that the caller made for the call (a local of its
// own), which nothing else can reach while the copied body runs.
const CalleeShape* calleeOf(const IrFunction& f, const std::vector<int64_t>& callerDefs,
                            const IrInstr& call, int64_t* calleeIndex) {
  if (call.op != IrOp::호출 || !call.name || call.isExternal) return nullptr;
  auto found = tables.byName.find(call.name);
  if (found == tables.byName.end() || found->second < 0) return nullptr;
  int64_t g = found->second;
  const IrFunction& callee = irModule().functions[g];
  if (callee.paramCount != call.argCount) return nullptr;
  if (!tables.shaped[g]) {
    tables.shapes[g] = shapeOf(callee);
    tables.shaped[g] = 1;
  }
  const CalleeShape& shape = tables.shapes[g];
  if (!shape.usable) return nullptr;
  for (int64_t i = 0; shape.aggregateArgs && i < callee.paramCount; i++) {
    if (!holdsCopyAddress(callee, i)) continue;
    Temp arg = irModule().argPool[call.argStart + i];
    if (!definedBy(f, callerDefs, arg, IrOp::지역주소)) return nullptr;
  }
  *calleeIndex = g;
  return &shape;
}

// The caller as it is being rebuilt, with a copy of each callee at its call.
struct Expansion {
  const IrFunction& caller;
  IrFunction& out;
  int64_t sites = 0;
  int64_t own = 0;              // the caller's instructions copied so far
  Temp resultTarget = kNoTemp;  // where the copied body puts its result instead, or -1

  int64_t added() const { return static_cast<int64_t>(out.instrs.size()) - own; }

  void append(const IrInstr& in, NodeId at, NodeId inlinedAt) {
    out.instrs.push_back(in);
    out.instrNodes.push_back(at);
    if (debugInfo) out.inlinedNodes.push_back(inlinedAt);
  }

  Temp newTemp(TypeId type) {
    out.tempTypes.push_back(type);
    return Temp{static_cast<int64_t>(out.tempTypes.size()) - 1};
  }

  IrInstr label(const char* name) {
    IrInstr in(IrOp::라벨);
    in.name = name;
    return in;
  }

  IrInstr jump(const char* name) {
    IrInstr in(IrOp::점프);
    in.name = name;
    return in;
  }

  void expand(const IrInstr& call, NodeId callNode, const IrFunction& g, const CalleeShape& shape);
};

// The names one copy gives the callee's labels, its locals and temps.
struct CopyNames {
  const IrFunction& g;
  Expansion& e;
  std::string prefix;
  std::vector<Temp> temps;
  std::vector<SymbolId> locals;  // by position in g.locals

  CopyNames(const IrFunction& callee, const CalleeShape& shape, Expansion& expansion)
      : g(callee), e(expansion), temps(callee.tempTypes.size(), kNoTemp) {
    prefix = formatText(".%s.펼침%lld", e.caller.name, static_cast<long long>(e.sites));
    std::vector<char> readOnly(g.locals.size(), 0);
    for (int64_t i : shape.readOnlyParam)
      if (i >= 0) readOnly[i] = 1;
    for (size_t k = 0; k < g.locals.size(); k++) {
      if (readOnly[k]) {
        locals.push_back(kNoSymbol);
        continue;
      }
      const Symbol& original = symbolAt(g.locals[k]);
      std::string name =
          formatText("%s.%s.펼침%lld", g.name, original.name, static_cast<long long>(e.sites));
      SymbolId copy = newSymbol(SymbolKind::Variable, saveText(name), original.type);
      symbolAt(copy).storage = StorageClass::Local;
      e.out.locals.push_back(copy);
      locals.push_back(copy);
    }
  }

  const char* label(const char* name) {
    return name ? saveText(prefix + (name[0] == '.' ? "" : ".") + name) : nullptr;
  }

  Temp temp(Temp t) {
    if (t < 0) return kNoTemp;
    Temp& mapped = temps[t];
    if (mapped < 0) mapped = e.newTemp(g.tempTypes[t]);
    return mapped;
  }

  SymbolId local(SymbolId s) {
    for (size_t k = 0; k < g.locals.size(); k++)
      if (g.locals[k] == s) return locals[k];
    internalError("펼친 함수 %s의 지역 변수가 아닙니다", g.name);
  }
};

void Expansion::expand(const IrInstr& call, NodeId callNode, const IrFunction& g,
                       const CalleeShape& shape) {
  sites++;
  CopyNames names(g, shape, *this);
  const char* slow = names.label("느린길");
  const char* done = names.label("끝");
  // The arguments go into the copies of the parameters.
  const std::vector<Temp>& pool = irModule().argPool;
  for (int64_t i = 0; i < g.paramCount; i++) {
    SymbolId param = names.locals[i];
    if (param < 0) continue;
    TypeId type = symbolAt(param).type;
    IrInstr address(IrOp::지역주소);
    address.dest = newTemp(referenceTo(type));
    address.imm = param;
    address.name = symbolAt(param).name;
    append(address, callNode, kNoNode);
    IrInstr store(IrOp::저장);
    store.a = address.dest;
    store.b = pool[call.argStart + i];
    store.type = type;
    append(store, callNode, kNoNode);
  }
  int64_t first = static_cast<int64_t>(out.instrs.size());
  for (const Block& block : shape.blocks) {
    if (!block.reachable) continue;
    if (block.label) append(label(names.label(block.label)), callNode, kNoNode);
    if (block.stops) {
      append(jump(slow), callNode, kNoNode);
      continue;
    }
    for (int64_t j = block.begin; j < block.end; j++) {
      const IrInstr& in = g.instrs[j];
      NodeId origin = g.instrNodes[j];
      if (in.op == IrOp::라벨) continue;
      // A parameter that is only read: its loads name the argument.
      if (in.op == IrOp::지역주소 && shape.readOnlyParam[in.dest] >= 0) continue;
      if (in.op == IrOp::적재 && shape.readOnlyParam[in.a] >= 0) {
        names.temps[in.dest] = pool[call.argStart + shape.readOnlyParam[in.a]];
        continue;
      }
      if (in.op == IrOp::반환) {
        if (in.a >= 0 && call.dest >= 0) {
          IrInstr copy(IrOp::복사);
          copy.dest = call.dest;
          copy.a = names.temp(in.a);
          append(copy, callNode, origin);
        }
        append(jump(done), callNode, origin);
        continue;
      }
      IrInstr copy = in;
      copy.dest = names.temp(in.dest);
      if (in.op == IrOp::복사메모리 && resultTarget >= 0 &&
          names.temp(in.a) == pool[call.argStart]) {
        copy.a = resultTarget;
        copy.b = names.temp(in.b);
        append(copy, callNode, origin);
        continue;
      }
      if (in.op == IrOp::지역주소) {
        SymbolId mapped = names.local(SymbolId{in.imm});
        copy.imm = mapped;
        copy.name = symbolAt(mapped).name;
      } else if (in.op == IrOp::점프 || in.op == IrOp::분기) {
        copy.a = names.temp(in.a);
        copy.name = names.label(in.name);
        if (in.op == IrOp::분기) copy.name2 = names.label(in.name2);
      } else {
        copy.a = names.temp(in.a);
        copy.b = names.temp(in.b);
      }
      append(copy, callNode, origin);
    }
  }
  int64_t end = static_cast<int64_t>(out.instrs.size());
  if (shape.slowPath) {
    append(label(slow), callNode, kNoNode);
    append(call, callNode, kNoNode);
  }
  append(label(done), callNode, kNoNode);
  if (!debugInfo) return;
  int64_t firstLocal = static_cast<int64_t>(out.inlinedLocals.size());
  for (size_t k = 0; k < g.locals.size(); k++) {
    SymbolId copy = names.locals[k];
    if (copy < 0 && static_cast<int64_t>(k) < g.paramCount) {
      // A parameter read straight from the argument: the debugger finds it where the
      // argument is. Its stand-in is no local of the caller, so it takes no frame slot.
      copy =
          newSymbol(SymbolKind::Variable, symbolAt(g.locals[k]).name, symbolAt(g.locals[k]).type);
      symbolAt(copy).storage = StorageClass::Local;
      tables.argumentOf[copy] = pool[call.argStart + static_cast<int64_t>(k)];
    }
    if (copy >= 0) out.inlinedLocals.emplace_back(copy, g.locals[k]);
  }
  out.inlinedCalls.push_back(
      IrInlinedCall{g.symbol, callNode, first, end, firstLocal,
                    static_cast<int64_t>(out.inlinedLocals.size()) - firstLocal});
}

std::vector<int64_t> useCounts(const IrFunction& f) {
  std::vector<int64_t> uses(f.tempTypes.size(), 0);
  for (const IrInstr& in : f.instrs) forEachUse(in, [&](Temp t) { uses[t]++; });
  return uses;
}

// Where the result of the call at k goes on: the caller copies the result local, which
// nothing else reads, at once to a destination computed before the call (none of its
// arguments) or by a 지역주소 right after it, which then moves before the copied body.
struct ResultCopy {
  Temp target = kNoTemp;  // -1: the result stays in the result local
  size_t addressAt = 0;   // the 지역주소 that moves, 0 for none
  size_t copyAt = 0;      // the caller's copy, which the body's copy replaces
};

ResultCopy resultCopiedOn(const IrFunction& f, const std::vector<int64_t>& defs,
                          const std::vector<int64_t>& uses, size_t k) {
  const IrInstr& call = f.instrs[k];
  ResultCopy none;
  if (call.argCount < 1 || k + 2 >= f.instrs.size()) return none;
  Temp result = irModule().argPool[call.argStart];
  bool moves = f.instrs[k + 1].op == IrOp::지역주소;
  const IrInstr& next = f.instrs[moves ? k + 2 : k + 1];
  if (next.op != IrOp::복사메모리 || next.b != result || next.a < 0 || next.a == result)
    return none;
  if (moves && f.instrs[k + 1].dest != next.a) return none;
  if (!definedBy(f, defs, result, IrOp::지역주소) || uses[result] != 2) return none;
  SymbolId local{f.instrs[defs[result]].imm};
  for (const IrInstr& in : f.instrs)
    if (in.op == IrOp::지역주소 && in.imm == local && in.dest != result) return none;
  if (defs[next.a] < 0 || (!moves && defs[next.a] > static_cast<int64_t>(k))) return none;
  for (int64_t i = 0; i < call.argCount; i++)
    if (irModule().argPool[call.argStart + i] == next.a) return none;
  return ResultCopy{next.a, moves ? k + 1 : 0, moves ? k + 2 : k + 1};
}

bool callerTakesCopies(const IrFunction& f) {
  if (hotSwap || f.instrNodes.size() != f.instrs.size()) return false;
  // The library's own functions keep their calls: most of them run once or on an error, and
  // every executable carries them.
  if (f.symbol >= 0 && inLibrary(symbolAt(f.symbol).declNode)) return false;
  // Locals may be as large as a type can be: the room left is compared, never the sum.
  int64_t room = kCallerLocalBytes;
  for (SymbolId s : f.locals) {
    int64_t size = typeSize(symbolAt(s).type);
    if (size > room) return false;
    room -= size;
  }
  return true;
}

// The caller's own inlined calls (from the IR's inliner) at their instructions' new places,
// in the order of their bodies among the new ones.
void moveInlinedCalls(const IrFunction& f, IrFunction& out, const std::vector<int64_t>& moved) {
  size_t added = out.inlinedCalls.size();
  for (IrInlinedCall c : f.inlinedCalls) {
    c.first = moved[c.first];
    c.end = moved[c.end];
    out.inlinedCalls.push_back(c);
  }
  if (added == 0 || f.inlinedCalls.empty()) return;
  std::stable_sort(
      out.inlinedCalls.begin(), out.inlinedCalls.end(),
      [](const IrInlinedCall& x, const IrInlinedCall& y) { return x.first < y.first; });
}

}  // namespace

void resetInlineTables() { tables = InlineTables(); }

bool mayBeCopiedIntoCallers(const IrFunction& g) { return calleeHeaderFits(g); }

Temp argumentStandingFor(SymbolId copy) {
  auto found = tables.argumentOf.find(copy);
  return found == tables.argumentOf.end() ? kNoTemp : found->second;
}

const IrFunction& withInlinedCalls(const IrFunction& f, IrFunction& out) {
  if (!callerTakesCopies(f)) return f;
  indexFunctions();
  int64_t calleeIndex = -1;
  std::vector<int64_t> defs = singleDefinitions(f);
  bool any = false;
  for (const IrInstr& in : f.instrs) any = any || calleeOf(f, defs, in, &calleeIndex);
  if (!any) return f;
  std::vector<int64_t> uses = useCounts(f);
  out = IrFunction();
  out.symbol = f.symbol;
  out.name = f.name;
  out.tempTypes = f.tempTypes;
  out.labelCounter = f.labelCounter;
  out.locals = f.locals;
  out.paramCount = f.paramCount;
  out.maxCallArgs = f.maxCallArgs;
  out.isVariadic = f.isVariadic;
  out.returnType = f.returnType;
  out.resultLocal = f.resultLocal;
  out.inlinedLocals = f.inlinedLocals;
  Expansion e{f, out};
  std::vector<int64_t> moved(f.instrs.size() + 1);
  for (size_t k = 0; k < f.instrs.size(); k++) {
    moved[k] = static_cast<int64_t>(out.instrs.size());
    const IrInstr& in = f.instrs[k];
    bool room = e.sites < kSitesPerCaller && e.added() < kGrowthPerCaller;
    const CalleeShape* shape = room ? calleeOf(f, defs, in, &calleeIndex) : nullptr;
    if (shape) {
      const IrFunction& g = irModule().functions[calleeIndex];
      ResultCopy on = shape->resultAtReturns ? resultCopiedOn(f, defs, uses, k) : ResultCopy{};
      if (on.addressAt) e.append(f.instrs[on.addressAt], f.instrNodes[on.addressAt], kNoNode);
      e.resultTarget = on.target;
      e.expand(in, f.instrNodes[k], g, *shape);
      for (; on.target >= 0 && k < on.copyAt; k++)
        moved[k + 1] = static_cast<int64_t>(out.instrs.size());
      continue;
    }
    e.append(in, f.instrNodes[k], k < f.inlinedNodes.size() ? f.inlinedNodes[k] : kNoNode);
    e.own++;
  }
  moved[f.instrs.size()] = static_cast<int64_t>(out.instrs.size());
  moveInlinedCalls(f, out, moved);
  return out;
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Codegen, resetInlineTables);
}  // namespace

}  // namespace sop
