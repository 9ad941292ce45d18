// Lowering on demand: an executable needs the entry function, the routines that the start
// stub calls, and whatever a lowered function calls by name or takes the address of. The
// other functions are never emitted, so they are lowered only when something about them
// could still be reported: a frame that might not fit the stack, or the string-table limit.
// The functions are handed out one at a time, each once every function it names is lowered,
// so that its calls can be inlined and its IR freed after its code is made; lowering them
// all this way and sorting them into declaration order gives the module that the inliner,
// reachability and code generation of lowerModule would see, minus the functions nobody
// needed.
#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ir/lower.h"
#include "platform/round_up.h"
#include "platform/settings.h"

namespace sop {

namespace {

// Below this many bytes every frame fits the stack (the limit of layoutFrame, less what the
// code generator's bound of unemitted functions adds for saves and alignment).
constexpr int64_t kSureToFit = 0x100000 - 0x1000 - 65536 - 16 - 1024;
// What one syntax node can add to a frame at most, generously: the temps of the instructions
// it lowers to (an inlined call's body included), each in an 8-byte slot, and two hidden
// locals of its type.
constexpr int64_t kTempBytesPerNode = 8 * 64;
// A body larger than this is simply lowered: its bound would say little anyway.
constexpr int64_t kWalkBudget = 1 << 14;

int64_t slotBytes(TypeId t) {
  int64_t size = t >= 0 ? typeSize(t) : 8;
  return std::max<int64_t>(roundUp(size, 8), 8) + 16;
}

// A bound of what a function's syntax can make of its frame and string table, without
// lowering it. `open` when the walk ran past its budget (then nothing is bounded).
struct SyntaxBound {
  int64_t frameBytes = 0;
  int64_t strings = 0;
  bool open = false;
};

class BoundWalker {
 public:
  // The function's own locals and body, with the locals and bodies of the functions it calls
  // directly (an inlined callee brings its locals and temps along).
  SyntaxBound of(SymbolId function) {
    const Walked& own = walked(function);
    SyntaxBound b = own.bound;
    for (SymbolId callee : own.callees) {
      const SyntaxBound& c = walked(callee).bound;
      b.frameBytes += c.frameBytes;
      b.open = b.open || c.open;
    }
    return b;
  }

 private:
  // A body's own bound and the functions it calls, so that each body is walked once, whether
  // it is bounded for itself or as another function's callee.
  struct Walked {
    SyntaxBound bound;
    std::vector<SymbolId> callees;
  };
  std::unordered_map<SymbolId, Walked> walked_;  // node-based: references stay valid
  std::vector<NodeId> stack_;

  const Walked& walked(SymbolId function) {
    auto found = walked_.find(function);
    if (found != walked_.end()) return found->second;
    Walked w;
    w.bound = bodyOf(function, w.callees);
    return walked_.emplace(function, std::move(w)).first->second;
  }

  void push(NodeId id) {
    if (id >= 0 && id < nodeCount()) stack_.push_back(id);
  }
  void pushRun(int64_t start, int64_t count) {
    int64_t size = static_cast<int64_t>(nodePool.childList.size());
    if (start < 0 || count <= 0 || start + count > size) return;
    for (int64_t i = 0; i < count; i++) push(childAt(start, i));
  }

  // The function's locals and the nodes of its body; `callees` receives the
  // functions the body calls directly.
  SyntaxBound bodyOf(SymbolId function, std::vector<SymbolId>& callees) {
    SyntaxBound b;
    const Symbol& sym = symbolAt(function);
    for (int64_t i = 0; i < sym.paramCount; i++)
      b.frameBytes += slotBytes(symbolAt(node(paramNode(function, i)).symbol).type);
    for (int64_t i = 0; i < sym.localCount; i++)
      b.frameBytes +=
          slotBytes(symbolAt(SymbolId{symbolTable.paramAndLocalList[sym.localsStart + i]}).type);
    stack_.clear();
    push(node(sym.declNode).child2);
    int64_t visited = 0;
    while (!stack_.empty()) {
      if (++visited > kWalkBudget) {
        b.open = true;
        return b;
      }
      const Node& n = node(stack_.back());
      stack_.pop_back();
      b.frameBytes += kTempBytesPerNode + 2 * slotBytes(n.checkedType);
      if (n.kind == NodeKind::StringLit) b.strings++;
      bool call = n.kind == NodeKind::Call || n.kind == NodeKind::VerbCall;
      if (call && n.symbol >= 0 && symbolAt(n.symbol).kind == SymbolKind::Function &&
          !symbolAt(n.symbol).isExternal && n.symbol != function)
        callees.push_back(n.symbol);
      push(n.child1);
      push(n.child2);
      push(n.child3);
      push(n.child4);
      pushRun(n.listStart, n.listCount);
      pushRun(n.list2Start, n.list2Count);
    }
    return b;
  }
};

// The functions to lower, by index into symbolTable.definedFunctions: those named so far
// (needed) and those lowered (done).
class DemandQueue {
 public:
  DemandQueue()
      : needed_(symbolTable.definedFunctions.size(), 0),
        done_(symbolTable.definedFunctions.size(), 0) {
    const std::vector<SymbolId>& defined = symbolTable.definedFunctions;
    byName_.reserve(defined.size());
    for (size_t i = 0; i < defined.size(); i++)
      byName_[symbolAt(defined[i]).name].push_back(static_cast<int64_t>(i));
  }

  // Every function of that name (the inliner chooses among them by argument count).
  const std::vector<int64_t>* functionsNamed(std::string_view name) const {
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &found->second;
  }
  void need(std::string_view name) {
    if (const std::vector<int64_t>* named = functionsNamed(name))
      for (int64_t i : *named) needIndex(i);
  }
  void needIndex(int64_t i) {
    if (needed_[i]) return;
    needed_[i] = 1;
    work_.push_back(i);
  }
  bool isDone(int64_t i) const { return done_[i] != 0; }

  // Lowers function i (appended to the module) and needs what it names.
  void lower(int64_t i) {
    done_[i] = 1;
    needed_[i] = 1;
    lowerFunction(symbolTable.definedFunctions[i]);
    for (const IrInstr& in : irModule().functions.back().instrs)
      if (namesFunction(in)) need(in.name);
  }
  // The next function needed and not yet lowered, or -1.
  int64_t takeNeeded() {
    while (!work_.empty()) {
      int64_t i = work_.back();
      work_.pop_back();
      if (!done_[i]) return i;
    }
    return -1;
  }

  // Bounds what the functions never lowered could report: `unsure` receives those whose frame
  // might not fit. False when the string table might overflow.
  bool boundTheRest(std::vector<int64_t>& unsure) {
    const std::vector<SymbolId>& defined = symbolTable.definedFunctions;
    int64_t strings = static_cast<int64_t>(irModule().stringTable.size());
    BoundWalker walker;
    for (size_t i = 0; i < defined.size(); i++) {
      if (done_[i]) continue;
      SyntaxBound b = walker.of(defined[i]);
      strings += b.strings;
      if (b.open || b.frameBytes > kSureToFit) unsure.push_back(static_cast<int64_t>(i));
    }
    return strings <= kStringTableLimit;
  }

  static bool namesFunction(const IrInstr& in) {
    return (in.op == IrOp::호출 || in.op == IrOp::함수주소) && in.name && !in.isExternal;
  }

 private:
  std::unordered_map<std::string_view, std::vector<int64_t>> byName_;
  std::vector<char> needed_;
  std::vector<char> done_;
  std::vector<int64_t> work_;
};

// The module's functions in declaration order.
void sortByDeclaration(const std::vector<int64_t>& order) {
  std::vector<IrFunction>& functions = irModule().functions;
  std::vector<int64_t> position(order.size());
  for (size_t k = 0; k < order.size(); k++) position[k] = static_cast<int64_t>(k);
  std::sort(position.begin(), position.end(),
            [&](int64_t x, int64_t y) { return order[x] < order[y]; });
  std::vector<IrFunction> sorted;
  sorted.reserve(functions.size());
  for (int64_t k : position) sorted.push_back(std::move(functions[k]));
  functions.swap(sorted);
}

// Lowering on demand starts at the entry function; without one (or under hotSwap, where any
// function can be swapped in) everything is lowered.
int64_t entryIndex() {
  const std::vector<SymbolId>& defined = symbolTable.definedFunctions;
  auto entryAt = std::find(defined.begin(), defined.end(), symbolTable.entryFunction);
  if (hotSwap || entryAt == defined.end()) return -1;
  return entryAt - defined.begin();
}

}  // namespace

// ---- One function at a time ----

struct FunctionsOnDemand::State {
  DemandQueue queue;
  std::vector<int64_t> declarationOf;  // by module index; -1 for the start stub
  std::vector<int64_t> moduleIndexOf;  // by declaration index, once lowered
  std::vector<char> inlined;           // by module index: its calls are inlined
  std::vector<char> released;          // by module index: handed out, its IR freed
  std::vector<char> copied;            // by module index: callers' code may copy its body
  // Lowered, not yet handed out, the first lowered first: a chain of calls then holds only
  // the functions of its next link (taking the last first would hold every link's others).
  std::deque<int64_t> ready;
  std::vector<int64_t> restored;  // released, lowered again for the last one handed out
  InlineCandidates candidates;

  void lower(int64_t i) {
    queue.lower(i);
    IrModule& m = irModule();
    int64_t index = static_cast<int64_t>(m.functions.size()) - 1;
    declarationOf.resize(m.functions.size(), -1);
    inlined.resize(m.functions.size(), 0);
    released.resize(m.functions.size(), 0);
    copied.resize(m.functions.size(), 0);
    declarationOf[index] = i;
    moduleIndexOf.resize(symbolTable.definedFunctions.size(), -1);
    moduleIndexOf[i] = index;
    const IrFunction& f = m.functions[index];
    if (isInlinable(f)) {
      std::vector<int64_t>& named = candidates[f.name];
      auto at = std::upper_bound(named.begin(), named.end(), index, [&](int64_t x, int64_t y) {
        return declarationOf[x] < declarationOf[y];
      });
      named.insert(at, index);
    }
    ready.push_back(index);
  }

  // Every function of every name that function `index` calls, so that the inliner sees all
  // of its candidates.
  void lowerNamedBy(int64_t index) {
    std::vector<int64_t> missing;
    for (const IrInstr& in : irModule().functions[index].instrs) {
      if (!DemandQueue::namesFunction(in)) continue;
      if (const std::vector<int64_t>* named = queue.functionsNamed(in.name))
        for (int64_t i : *named)
          if (!queue.isDone(i)) missing.push_back(i);
    }
    for (int64_t i : missing)
      if (!queue.isDone(i)) lower(i);
  }

  // The function with its calls inlined, once.
  void inlineInto(int64_t index) {
    if (index < static_cast<int64_t>(inlined.size()) && inlined[index]) return;
    lowerNamedBy(index);
    restoreCandidatesOf(index);
    inlineCallsIn(index, candidates);
    inlined[index] = 1;
  }

  bool isReleased(int64_t index) const {
    return index < static_cast<int64_t>(released.size()) && released[index];
  }

  // A released function lowered again into its place and inlined again: lowering is the same
  // the second time (its literals are in the table already, its labels and locals numbered
  // per function), so its IR is what it was when it was handed out.
  void restore(int64_t index) {
    if (!isReleased(index)) return;
    released[index] = 0;
    restored.push_back(index);
    lowerFunction(symbolTable.definedFunctions[declarationOf[index]]);
    IrModule& m = irModule();
    m.functions[index] = std::move(m.functions.back());
    m.functions.pop_back();
    restoreCandidatesOf(index);
    inlineCallsIn(index, candidates);
  }

  // The inlinable functions that `index` calls, in place for the inliner (they call nothing,
  // so restoring them restores nothing further).
  void restoreCandidatesOf(int64_t index) {
    std::vector<int64_t> wanted;
    for (const IrInstr& in : irModule().functions[index].instrs) {
      if (in.op != IrOp::호출 || !DemandQueue::namesFunction(in)) continue;
      auto found = candidates.find(in.name);
      if (found == candidates.end()) continue;
      for (int64_t c : found->second)
        if (isReleased(c)) wanted.push_back(c);
    }
    for (int64_t c : wanted) restore(c);
  }

  void release(int64_t index) {
    // Only the name stays; without a symbol, no caller takes the function for a copy.
    IrFunction& f = irModule().functions[index];
    IrFunction emptied;
    emptied.symbol = kNoSymbol;
    emptied.name = f.name;
    f = std::move(emptied);
    released[index] = 1;
  }

  // The module indices of the functions that `index` calls by name (all of each name).
  std::vector<int64_t> calleesOf(int64_t index) const {
    std::vector<int64_t> callees;
    for (const IrInstr& in : irModule().functions[index].instrs)
      if (in.op == IrOp::호출 && DemandQueue::namesFunction(in))
        if (const std::vector<int64_t>* named = queue.functionsNamed(in.name))
          for (int64_t i : *named) callees.push_back(moduleIndexOf[i]);
    return callees;
  }
};

FunctionsOnDemand::FunctionsOnDemand() = default;
FunctionsOnDemand::~FunctionsOnDemand() {
  irState.stringLimitDeferred = false;
  endModule();
}

bool FunctionsOnDemand::start(std::span<const char* const> roots) {
  int64_t entry = entryIndex();
  if (entry < 0) return false;
  beginModule();
  state_ = std::make_unique<State>();
  state_->queue.needIndex(entry);
  for (const char* name : roots) state_->queue.need(name);
  irState.stringLimitDeferred = true;
  return true;
}

int64_t FunctionsOnDemand::next() {
  State& s = *state_;
  if (irState.stringLimitReached) return -1;
  if (s.ready.empty()) {
    int64_t i = s.queue.takeNeeded();
    if (i < 0) return -1;
    s.lower(i);
  }
  // What was lowered again for the last function goes again.
  for (int64_t again : s.restored) s.release(again);
  s.restored.clear();
  int64_t index = s.ready.front();
  s.ready.pop_front();
  s.inlineInto(index);
  // The code generator copies small callees into their callers as they are after inlining.
  for (int64_t callee : s.calleesOf(index)) {
    if (!s.isReleased(callee))
      s.inlineInto(callee);
    else if (s.copied[callee])
      s.restore(callee);
  }
  return index;
}

void FunctionsOnDemand::release(int64_t index, bool copiedByCallers) {
  state_->copied[index] = copiedByCallers ? 1 : 0;
  state_->release(index);
}

int64_t FunctionsOnDemand::declarationIndex(int64_t index) const {
  const std::vector<int64_t>& of = state_->declarationOf;
  return index < static_cast<int64_t>(of.size()) ? of[index] : -1;
}

bool FunctionsOnDemand::boundTheRest(std::vector<int64_t>& unsure) {
  bool stringsFit = state_->queue.boundTheRest(unsure);
  return !irState.stringLimitReached && stringsFit;
}

void FunctionsOnDemand::need(int64_t declarationIndex) {
  state_->queue.needIndex(declarationIndex);
}

bool lowerNeededFunctions(std::span<const char* const> roots) {
  // In the order that one function at a time lowers them, so that both build the same
  // string table.
  FunctionsOnDemand functions;
  if (!functions.start(roots)) return false;
  auto drain = [&] {
    while (functions.next() >= 0) {
    }
  };
  drain();
  // A function left out whose frame might not fit is lowered after all (with what it calls,
  // for the inliner), so that code generation reports it as before.
  std::vector<int64_t> unsure;
  bool stringsFit = functions.boundTheRest(unsure);
  for (int64_t i : unsure) functions.need(i);
  drain();
  // Past the string-table limit the error names the literal that lowering every function in
  // declaration order reaches first: only that order finds it.
  if (!stringsFit || irState.stringLimitReached) return false;
  std::vector<int64_t> order(irModule().functions.size());
  for (size_t k = 0; k < order.size(); k++)
    order[k] = functions.declarationIndex(static_cast<int64_t>(k));
  sortByDeclaration(order);
  return true;
}

}  // namespace sop
