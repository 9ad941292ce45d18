// The inliner: direct calls of small straight-line functions are replaced by a copy of the
// callee's body, with its own locals and temps at every call site. Eligibility is decided on
// the bodies as lowered, so inlining never makes a further function eligible.
#include <unordered_map>
#include <utility>
#include <vector>

#include "ir/lower.h"
#include "lexer/diagnostics.h"
#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

constexpr int64_t kInlineLimit = 12;

bool isBranchingOrCall(IrOp op) {
  return op == IrOp::라벨 || op == IrOp::점프 || op == IrOp::분기 || op == IrOp::호출 ||
         op == IrOp::가변인자 || op == IrOp::복사메모리;
}

bool isDirectInternalCall(const IrInstr& in) {
  return in.op == IrOp::호출 && in.name && !in.isExternal;
}

// A callee's temps and locals renamed for one call site, each made on first use. A callee has
// at most a dozen instructions, so a table by temp and a short list of locals are enough.
struct Expansion {
  const IrFunction& callee;
  std::vector<Temp> temps;  // by the callee's temp; kNoTemp until made
  std::vector<std::pair<SymbolId, SymbolId>> locals;

  explicit Expansion(const IrFunction& f) : callee(f), temps(f.tempTypes.size(), kNoTemp) {}

  Temp temp(Temp t) {
    if (t == kNoTemp) return kNoTemp;
    Temp& mapped = temps[static_cast<size_t>(t)];
    if (mapped == kNoTemp) mapped = newTemp(callee.tempTypes[t]);
    return mapped;
  }

  SymbolId local(SymbolId s) {
    for (const auto& [original, mapped] : locals)
      if (original == s) return mapped;
    const Symbol original = symbolAt(s);
    irState.inlinedLocalCounter++;
    std::string name = formatText("%s.%s.%lld", callee.name, original.name,
                                  static_cast<long long>(irState.inlinedLocalCounter));
    SymbolId mapped = newSymbol(SymbolKind::Variable, saveText(name), original.type);
    symbolAt(mapped).storage = StorageClass::Local;
    currentFunction().locals.push_back(mapped);
    locals.emplace_back(s, mapped);
    return mapped;
  }
};

// With debug information: the instructions appended since the last mark came from `origin`
// in the callee. Instructions of the caller's own have -1 (or lie past the end of the list).
void markOrigin(NodeId origin) {
  if (!debugInfo) return;
  IrFunction& f = currentFunction();
  f.inlinedNodes.resize(f.instrs.size(), origin);
}

// With debug information: the call expanded into instructions [first, end) (its body, after
// the stores of the arguments), with the callee's locals copied for it.
void recordExpansion(const IrFunction& callee, int64_t first, const Expansion& e) {
  if (!debugInfo) return;
  IrFunction& f = currentFunction();
  f.inlinedCalls.push_back(IrInlinedCall{
      callee.symbol, irState.currentNode, first, static_cast<int64_t>(f.instrs.size()),
      static_cast<int64_t>(f.inlinedLocals.size()), static_cast<int64_t>(e.locals.size())});
  for (const auto& [original, copy] : e.locals) f.inlinedLocals.emplace_back(copy, original);
}

void expandCall(const IrInstr& call, const IrFunction& callee) {
  Expansion e(callee);
  int64_t first = static_cast<int64_t>(currentFunction().instrs.size());
  if (debugInfo) currentFunction().inlinedNodes.resize(static_cast<size_t>(first), kNoNode);
  NodeId head = callee.symbol >= 0 ? symbolAt(callee.symbol).declNode : kNoNode;
  bool positioned = callee.instrNodes.size() == callee.instrs.size();
  for (int64_t i = 0; i < callee.paramCount; i++) {
    SymbolId param = e.local(callee.locals[i]);
    TypeId type = symbolAt(param).type;
    Temp address = emitLocalAddress(referenceTo(type), param);
    emitStore(address, irModule().argPool[call.argStart + i], type);
  }
  // The arguments are stored on the call's line; the copy of the body begins after them.
  markOrigin(kNoNode);
  first = static_cast<int64_t>(currentFunction().instrs.size());
  for (size_t k = 0; k < callee.instrs.size(); k++) {
    const IrInstr& j = callee.instrs[k];
    if (j.op == IrOp::반환) {
      if (j.a != kNoTemp && call.dest != kNoTemp) emitCopy(call.dest, e.temp(j.a));
      markOrigin(positioned ? callee.instrNodes[k] : head);
      continue;
    }
    IrInstr copy = j;
    copy.dest = e.temp(j.dest);
    if (j.op == IrOp::지역주소) {
      SymbolId mapped = e.local(static_cast<SymbolId>(j.imm));
      copy.imm = mapped;
      copy.name = symbolAt(mapped).name;
    } else {
      copy.a = e.temp(j.a);
      copy.b = e.temp(j.b);
    }
    appendInstr(copy);
    markOrigin(positioned ? callee.instrNodes[k] : head);
  }
  recordExpansion(callee, first, e);
}

// The inlinable function a call expands to: the last in declaration order with the call's
// name and argument count, other than the caller.
int64_t findInlinable(const IrInstr& call, int64_t caller, const InlineCandidates& byName) {
  auto found = byName.find(call.name);
  if (found == byName.end()) return -1;
  const std::vector<int64_t>& candidates = found->second;
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    if (*it != caller && irModule().functions[*it].paramCount == call.argCount) return *it;
  return -1;
}

// Only a function with a call to expand is rebuilt; the others keep their lists as they are.
bool hasInlinableCall(int64_t f, const InlineCandidates& byName) {
  for (const IrInstr& in : irModule().functions[f].instrs)
    if (isDirectInternalCall(in) && findInlinable(in, f, byName) >= 0) return true;
  return false;
}

void inlineInto(int64_t caller, const InlineCandidates& byName) {
  IrModule& m = irModule();
  std::vector<IrInstr> old = std::move(m.functions[caller].instrs);
  std::vector<NodeId> oldNodes = std::move(m.functions[caller].instrNodes);
  m.functions[caller].instrs.clear();
  m.functions[caller].instrNodes.clear();
  irState.current = caller;
  irState.inlinedLocalCounter = 0;
  for (size_t k = 0; k < old.size(); k++) {
    const IrInstr& in = old[k];
    // An expanded body keeps the position of the call it replaces: a fault inside it is
    // reported at the caller's line.
    SourceNodeScope at(k < oldNodes.size() ? oldNodes[k] : kNoNode);
    int64_t callee = isDirectInternalCall(in) ? findInlinable(in, caller, byName) : -1;
    if (callee >= 0)
      expandCall(in, m.functions[callee]);
    else
      appendInstr(in);
  }
  endFunction();
}

}  // namespace

bool isInlinable(const IrFunction& g) {
  if (g.isVariadic || g.symbol < 0 || g.symbol == irModule().entrySymbol) return false;
  if (g.resultLocal >= 0 || (g.returnType >= 0 && isAggregate(g.returnType))) return false;
  for (int64_t i = 0; i < g.paramCount; i++)
    if (isAggregate(symbolAt(g.locals[i]).type)) return false;
  int64_t count = static_cast<int64_t>(g.instrs.size());
  if (count > kInlineLimit) return false;
  int64_t firstReturn = -1;
  for (int64_t i = 0; i < count; i++) {
    IrOp op = g.instrs[i].op;
    if (isBranchingOrCall(op)) return false;
    if (op == IrOp::반환 && firstReturn < 0) firstReturn = i;
  }
  return firstReturn >= 0 && firstReturn >= count - 2;
}

void inlineCallsIn(int64_t caller, const InlineCandidates& byName) {
  if (!byName.empty() && hasInlinableCall(caller, byName)) inlineInto(caller, byName);
}

void inlineCalls() {
  IrModule& m = irModule();
  InlineCandidates byName;
  for (size_t i = 0; i < m.functions.size(); i++)
    if (isInlinable(m.functions[i])) byName[m.functions[i].name].push_back(static_cast<int64_t>(i));
  for (size_t f = 0; f < m.functions.size(); f++) inlineCallsIn(static_cast<int64_t>(f), byName);
}

}  // namespace sop
