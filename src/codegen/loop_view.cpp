// The code generator's own copy of a function for the loop passes: the instructions as items
// that keep their source nodes when they move, the loops found from the back edges, the
// definitions of each temp, and the locals whose memory nothing else can reach.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "codegen/codegen.h"
#include "codegen/loop_passes.h"

namespace sop {

namespace {

// Functions with huge locals keep the frame the lowering asked for, to the byte: a local or a
// spill slot more must not push one over the stack's limit, nor change the size it reports.
constexpr int64_t kLargeFrame = 512 * 1024;
// Each rewrite that adds instructions is followed by a new scan of the function; this bounds
// the scans per function.
constexpr int64_t kMaxRewrites = 64;

bool endsFlow(IrOp op) { return op == IrOp::점프 || op == IrOp::분기 || op == IrOp::반환; }

bool hasBackEdge(const IrFunction& fn) {
  static std::unordered_map<std::string_view, int64_t> seen;
  seen.clear();
  for (int64_t i = 0; i < static_cast<int64_t>(fn.instrs.size()); i++) {
    const IrInstr& in = fn.instrs[i];
    if (in.op == IrOp::라벨 && in.name) seen.emplace(in.name, i);
    if (in.op == IrOp::점프 && in.name && seen.count(in.name)) return true;
    if (in.op == IrOp::분기 &&
        ((in.name && seen.count(in.name)) || (in.name2 && seen.count(in.name2))))
      return true;
  }
  return false;
}

bool hasLargeLocals(const IrFunction& fn) {
  int64_t total = 0;
  for (SymbolId s : fn.locals) {
    int64_t size = typeSize(symbolAt(s).type);
    if (size > kLargeFrame - total) return true;
    total += size;
  }
  return false;
}

void copyHead(const IrFunction& fn, IrFunction& copy) {
  copy.symbol = fn.symbol;
  copy.name = fn.name;
  copy.tempTypes = fn.tempTypes;
  copy.labelCounter = fn.labelCounter;
  copy.locals = fn.locals;
  copy.paramCount = fn.paramCount;
  copy.maxCallArgs = fn.maxCallArgs;
  copy.isVariadic = fn.isVariadic;
  copy.returnType = fn.returnType;
  copy.resultLocal = fn.resultLocal;
  copy.inlinedCalls = fn.inlinedCalls;
  copy.inlinedLocals = fn.inlinedLocals;
}

void fillItems(const IrFunction& fn, std::vector<LoopItem>& items) {
  items.resize(fn.instrs.size());
  bool positioned = fn.instrNodes.size() == fn.instrs.size();
  bool inlined = fn.inlinedNodes.size() == fn.instrs.size();
  for (size_t i = 0; i < items.size(); i++) {
    items[i].in = fn.instrs[i];
    items[i].node = positioned ? fn.instrNodes[i] : kNoNode;
    items[i].inlinedNode = inlined ? fn.inlinedNodes[i] : kNoNode;
    items[i].origin = static_cast<int64_t>(i);
  }
}

// An inlined call's range covers the instructions that stayed in place of those it covered;
// what moved out of it (to before a loop) leaves it.
void remapInlinedCalls(const std::vector<LoopItem>& items, int64_t originalCount,
                       std::vector<IrInlinedCall>& calls) {
  if (calls.empty()) return;
  std::vector<int64_t> firstAtOrAfter(originalCount + 1, static_cast<int64_t>(items.size()));
  for (int64_t i = static_cast<int64_t>(items.size()) - 1; i >= 0; i--)
    if (items[i].origin >= 0) firstAtOrAfter[items[i].origin] = i;
  for (int64_t k = originalCount - 1; k >= 0; k--)
    firstAtOrAfter[k] = std::min(firstAtOrAfter[k], firstAtOrAfter[k + 1]);
  for (IrInlinedCall& call : calls) {
    call.first = firstAtOrAfter[std::clamp<int64_t>(call.first, 0, originalCount)];
    call.end = firstAtOrAfter[std::clamp<int64_t>(call.end, 0, originalCount)];
  }
}

void writeBack(const IrFunction& fn, LoopWork& w) {
  IrFunction& copy = *w.fn;
  copy.instrs.clear();
  copy.instrNodes.clear();
  copy.inlinedNodes.clear();
  for (const LoopItem& item : w.items) copy.instrs.push_back(item.in);
  if (fn.instrNodes.size() == fn.instrs.size())
    for (const LoopItem& item : w.items) copy.instrNodes.push_back(item.node);
  if (fn.inlinedNodes.size() == fn.instrs.size())
    for (const LoopItem& item : w.items) copy.inlinedNodes.push_back(item.inlinedNode);
  remapInlinedCalls(w.items, static_cast<int64_t>(fn.instrs.size()), copy.inlinedCalls);
}

// Moving code out of a loop keeps every other loop's place (the moved instructions stay
// within each enclosing loop), so one scan serves all of them.
bool hoistEverywhere(LoopWork& w) {
  bool changed = false;
  for (const LoopRange& loop : findLoops(w)) changed |= hoistInvariants(w, loop);
  return changed;
}

// A reduction adds instructions: the places of the loops after it move by what it added, and
// the same loop is tried again for another product.
bool reduceEverywhere(LoopWork& w) {
  std::vector<LoopRange> loops = findLoops(w);
  int64_t rewrites = 0;
  for (size_t k = 0; k < loops.size() && rewrites < kMaxRewrites;) {
    LoopShift shift{};
    if (!reduceInductionProducts(w, loops[k], shift)) {
      k++;
      continue;
    }
    rewrites++;
    countDefinitions(w);
    for (LoopRange& loop : loops) loop = LoopRange{shift.moved(loop.head), shift.moved(loop.end)};
  }
  return rewrites > 0;
}

// A reduced product or a repeated computation leaves the loads of its operands unread: values
// that cost nothing to drop (constants, addresses, loads of private locals) go when nothing
// reads them. One backward walk finds chains, since operands come before their users.
void dropUnreadValues(LoopWork& w) {
  std::vector<int32_t> uses(w.fn->tempTypes.size(), 0);
  for (const LoopItem& item : w.items) forEachRead(item.in, [&](Temp u) { uses[u]++; });
  std::vector<char> dropped(w.items.size(), 0);
  for (int64_t i = static_cast<int64_t>(w.items.size()) - 1; i >= 0; i--) {
    const IrInstr& in = w.items[i].in;
    if (in.dest < 0 || uses[in.dest] != 0 || w.defCount[in.dest] != 1) continue;
    bool free = in.op == IrOp::상수 || in.op == IrOp::지역주소 || in.op == IrOp::전역주소 ||
                in.op == IrOp::함수주소 || in.op == IrOp::문자열 || in.op == IrOp::실수상수 ||
                (in.op == IrOp::적재 && isPrivate(w, localAddressed(w, in.a)));
    if (!free) continue;
    dropped[i] = 1;
    forEachUse(in, [&](Temp u) { uses[u]--; });
  }
  size_t kept = 0;
  for (size_t i = 0; i < w.items.size(); i++)
    if (!dropped[i]) w.items[kept++] = w.items[i];
  w.items.resize(kept);
}

}  // namespace

const IrFunction& improveFunction(const IrFunction& fn, IrFunction& copy) {
  if (fn.instrs.empty() || hasLargeLocals(fn)) return fn;
  copyHead(fn, copy);
  // Kept from function to function, so that its tables keep their storage.
  static LoopWork w;
  w.fn = &copy;
  fillItems(fn, w.items);
  countDefinitions(w);
  findPrivateLocals(w);
  bool changed = eliminateCommonValues(w);
  if (hasBackEdge(fn)) {
    // What moved out of nested loops may meet a copy of itself before the outer loop (i * n
    // of two indexes of one row); numbering once more lets the products below share one local.
    if (hoistEverywhere(w)) {
      changed = true;
      eliminateCommonValues(w);
    }
    changed |= reduceEverywhere(w);
  }
  if (!changed) return fn;
  dropUnreadValues(w);
  writeBack(fn, w);
  return copy;
}

bool callsIn(const LoopWork& w, const LoopRange& loop) {
  for (int64_t i = loop.head; i <= loop.end; i++)
    if (w.items[i].in.op == IrOp::호출 || w.items[i].in.op == IrOp::교체) return true;
  return false;
}

std::vector<LoopRange> findLoops(const LoopWork& w) {
  const std::vector<LoopItem>& items = w.items;
  int64_t n = static_cast<int64_t>(items.size());
  std::unordered_map<std::string_view, int64_t> labelAt;
  for (int64_t i = 0; i < n; i++)
    if (items[i].in.op == IrOp::라벨 && items[i].in.name) labelAt.emplace(items[i].in.name, i);
  // Per label: the first and last jump to it, and the last jump back to it.
  std::vector<int64_t> firstFrom(n, n), lastFrom(n, -1), backEnd(n, -1);
  auto note = [&](const char* label, int64_t from) {
    if (!label) return;
    auto found = labelAt.find(label);
    if (found == labelAt.end()) return;
    int64_t at = found->second;
    firstFrom[at] = std::min(firstFrom[at], from);
    lastFrom[at] = std::max(lastFrom[at], from);
    if (at < from) backEnd[at] = std::max(backEnd[at], from);
  };
  for (int64_t i = 0; i < n; i++) {
    const IrInstr& in = items[i].in;
    if (in.op == IrOp::점프 || in.op == IrOp::분기) note(in.name, i);
    if (in.op == IrOp::분기) note(in.name2, i);
  }
  std::vector<LoopRange> loops;
  for (int64_t h = 1; h < n; h++) {
    if (backEnd[h] < 0 || endsFlow(items[h - 1].in.op)) continue;
    int64_t e = backEnd[h];
    bool singleEntry = true;
    for (int64_t x = h; x <= e && singleEntry; x++)
      if (items[x].in.op == IrOp::라벨 && lastFrom[x] >= 0)
        singleEntry = firstFrom[x] >= h && lastFrom[x] <= e;
    if (singleEntry) loops.push_back(LoopRange{h, e});
  }
  std::stable_sort(loops.begin(), loops.end(), [](const LoopRange& a, const LoopRange& b) {
    return a.end - a.head < b.end - b.head;
  });
  return loops;
}

bool definedIn(const LoopWork& w, const LoopRange& loop, Temp t) {
  if (t < 0 || w.defCount[t] == 0) return false;
  if (w.defCount[t] > 1) return true;
  return w.defAt[t] >= loop.head && w.defAt[t] <= loop.end;
}

void countDefinitions(LoopWork& w) {
  size_t temps = w.fn->tempTypes.size();
  w.defCount.assign(temps, 0);
  w.defAt.assign(temps, -1);
  w.useCount.assign(temps, 0);
  if (w.mark.size() < temps) w.mark.resize(temps, 0);
  if (w.reader.size() < temps) w.reader.resize(temps, -1);
  for (int64_t i = 0; i < static_cast<int64_t>(w.items.size()); i++) {
    forEachRead(w.items[i].in, [&](Temp u) { w.useCount[u]++; });
    Temp d = w.items[i].in.dest;
    if (d < 0) continue;
    w.defCount[d]++;
    w.defAt[d] = i;
  }
}

SymbolId localAddressed(const LoopWork& w, Temp t) {
  if (t < 0 || w.defCount[t] != 1) return kNoSymbol;
  const IrInstr& def = w.items[w.defAt[t]].in;
  return def.op == IrOp::지역주소 ? SymbolId{def.imm} : kNoSymbol;
}

bool isPrivate(const LoopWork& w, SymbolId s) {
  return s >= 0 && s < static_cast<int64_t>(w.privateLocal.size()) && w.privateLocal[s];
}

void setPrivate(LoopWork& w, SymbolId s, bool isPrivate) {
  if (s < 0) return;
  if (s >= static_cast<int64_t>(w.privateLocal.size()))
    w.privateLocal.resize(std::max<int64_t>(s + 1, symbolCount()), 0);
  w.privateLocal[s] = isPrivate;
}

// A local is private when each address of it is made once and only loaded from or stored to.
// The parameters of a variadic function are not: the variadic reads walk their home slots.
void findPrivateLocals(LoopWork& w) {
  const IrFunction& fn = *w.fn;
  for (int64_t k = 0; k < static_cast<int64_t>(fn.locals.size()); k++)
    setPrivate(w, fn.locals[k], !(fn.isVariadic && k < fn.paramCount));
  for (const LoopItem& item : w.items) {
    const IrInstr& in = item.in;
    if (in.op == IrOp::지역주소 && in.dest >= 0 && w.defCount[in.dest] != 1)
      setPrivate(w, SymbolId{in.imm}, false);
    forEachUse(in, [&](Temp u) {
      SymbolId s = localAddressed(w, u);
      if (s < 0) return;
      bool loadFrom = in.op == IrOp::적재 && in.a == u;
      bool storeTo = in.op == IrOp::저장 && in.a == u && in.b != u;
      if (!loadFrom && !storeTo) setPrivate(w, s, false);
    });
  }
}

Temp addTemp(LoopWork& w, TypeId type) {
  w.fn->tempTypes.push_back(type);
  w.defCount.push_back(0);
  w.defAt.push_back(-1);
  w.useCount.push_back(0);
  w.mark.push_back(0);
  w.reader.push_back(-1);
  return Temp{static_cast<int64_t>(w.fn->tempTypes.size()) - 1};
}

}  // namespace sop
