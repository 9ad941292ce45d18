// Lowering on demand: an executable needs the entry function, the routines that the start
// stub calls, and whatever a lowered function calls by name or takes the address of. The
// other functions are never emitted, so they are lowered only when something about them
// could still be reported: a frame that might not fit the stack, or the string-table limit.
// The module ends up as lowerModule would build it, minus the functions nobody needed, in
// declaration order; so the inliner, reachability and code generation see the same bodies.
#include <algorithm>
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
    std::vector<SymbolId> callees;
    SyntaxBound b = bodyOf(function, &callees);
    for (SymbolId callee : callees) {
      const SyntaxBound& c = calleeBound(callee);
      b.frameBytes += c.frameBytes;
      b.open = b.open || c.open;
    }
    return b;
  }

 private:
  std::unordered_map<SymbolId, SyntaxBound> calleeMemo_;
  std::vector<NodeId> stack_;

  const SyntaxBound& calleeBound(SymbolId callee) {
    auto found = calleeMemo_.find(callee);
    if (found != calleeMemo_.end()) return found->second;
    return calleeMemo_.emplace(callee, bodyOf(callee, nullptr)).first->second;
  }

  void push(NodeId id) {
    if (id >= 0 && id < nodeCount()) stack_.push_back(id);
  }
  void pushRun(int64_t start, int64_t count) {
    int64_t size = static_cast<int64_t>(nodePool.childList.size());
    if (start < 0 || count <= 0 || start + count > size) return;
    for (int64_t i = 0; i < count; i++) push(childAt(start, i));
  }

  // The function's locals and the nodes of its body; `callees`, when given, receives the
  // functions the body calls directly.
  SyntaxBound bodyOf(SymbolId function, std::vector<SymbolId>* callees) {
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
      if (callees && call && n.symbol >= 0 && symbolAt(n.symbol).kind == SymbolKind::Function &&
          !symbolAt(n.symbol).isExternal && n.symbol != function)
        callees->push_back(n.symbol);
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

// The worklist of functions to lower, by index into symbolTable.definedFunctions.
class DemandQueue {
 public:
  DemandQueue() : lowered_(symbolTable.definedFunctions.size(), 0) {
    const std::vector<SymbolId>& defined = symbolTable.definedFunctions;
    byName_.reserve(defined.size());
    for (size_t i = 0; i < defined.size(); i++)
      byName_[symbolAt(defined[i]).name].push_back(static_cast<int64_t>(i));
  }

  // Every function of that name (the inliner chooses among them by argument count).
  void need(std::string_view name) {
    auto found = byName_.find(name);
    if (found == byName_.end()) return;
    for (int64_t i : found->second) needIndex(i);
  }
  void needIndex(int64_t i) {
    if (lowered_[i]) return;
    lowered_[i] = 1;
    work_.push_back(i);
  }
  bool isLowered(int64_t i) const { return lowered_[i] != 0; }

  // Lowers what is needed until nothing new is named; `order` receives each lowered
  // function's declaration index, in module order.
  void drain(std::vector<int64_t>& order) {
    while (!work_.empty()) {
      int64_t i = work_.back();
      work_.pop_back();
      lowerFunction(symbolTable.definedFunctions[i]);
      order.push_back(i);
      for (const IrInstr& in : irModule().functions.back().instrs) {
        bool namesFunction =
            (in.op == IrOp::호출 || in.op == IrOp::함수주소) && in.name && !in.isExternal;
        if (namesFunction) need(in.name);
      }
    }
  }

 private:
  std::unordered_map<std::string_view, std::vector<int64_t>> byName_;
  std::vector<char> lowered_;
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

}  // namespace

bool lowerNeededFunctions(std::span<const char* const> roots) {
  const std::vector<SymbolId>& defined = symbolTable.definedFunctions;
  SymbolId entry = symbolTable.entryFunction;
  auto entryAt = std::find(defined.begin(), defined.end(), entry);
  if (hotSwap || entryAt == defined.end()) return false;
  beginModule();
  DemandQueue queue;
  queue.needIndex(entryAt - defined.begin());
  for (const char* name : roots) queue.need(name);
  std::vector<int64_t> order;
  irState.stringLimitDeferred = true;
  queue.drain(order);
  // What the functions left out could still report is bounded from their syntax; one that
  // might report something is lowered after all (with what it calls, for the inliner).
  int64_t strings = static_cast<int64_t>(irModule().stringTable.size());
  BoundWalker walker;
  for (size_t i = 0; i < defined.size(); i++) {
    if (queue.isLowered(static_cast<int64_t>(i))) continue;
    SyntaxBound b = walker.of(defined[i]);
    strings += b.strings;
    if (b.open || b.frameBytes > kSureToFit) queue.needIndex(static_cast<int64_t>(i));
  }
  queue.drain(order);
  irState.stringLimitDeferred = false;
  // Past the string-table limit the error names the literal that lowering every function in
  // declaration order reaches first: only that order finds it.
  if (irState.stringLimitReached || strings > kStringTableLimit) return false;
  sortByDeclaration(order);
  inlineCalls();
  endModule();
  return true;
}

}  // namespace sop
