// Loop rotation: the order in which a function's instructions are emitted.
//
// A loop as lowered tests at the top and jumps back to the test at the bottom:
//
//     head: test...  branch c, body, exit        jmp head          (entered once)
//     body: ...                            ->    body: ...
//           jmp head                             head: test...  branch c, body, exit
//     exit:                                      exit:
//
// Rotated, each iteration ends in the test's one conditional branch back to the body instead
// of a jump and a branch. Only the order of emission changes: the instructions, their
// registers and the control flow between them stay as they are, so the register allocation,
// which follows the liveness of the control flow, holds for the rotated code too. Small tests
// that can simply be repeated at the jump back (repeatableTest) keep that form, which needs
// no jump on entry.
//
// The test is the code from the head label up to the first branch that leaves it for the
// label right after it (the body) such that everything in between forms one region entered
// only at the head: its branches go forward, to its own labels, to the body or out of the
// loop, and nothing outside branches to its labels. 그리고 and 또는 make such a region of
// several blocks.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codegen/codegen.h"

namespace sop {

namespace {

// Tests longer than this are rare and gain little from rotation.
constexpr int64_t kMaxTest = 200;

// Label -> its instruction, and label -> the jumps and branches naming it (indexLabels).
struct LabelFacts {
  const std::unordered_map<std::string_view, int64_t>& index;
  const std::unordered_map<std::string_view, int64_t>& uses;
};

int64_t find(const std::unordered_map<std::string_view, int64_t>& map, const char* name) {
  if (!name) return -1;
  auto found = map.find(name);
  return found == map.end() ? -1 : found->second;
}

// Is instructions [head + 1, end] a region entered only at `head`, whose branches all go
// forward to its own labels, to the label after `end`, or out of the loop [head, back]?
bool isTestRegion(const IrFunction& fn, const LabelFacts& labels, int64_t head, int64_t end,
                  int64_t back) {
  std::unordered_map<std::string_view, int64_t> inside;  // region label -> uses from inside
  auto allowed = [&](const char* target, int64_t from) {
    int64_t at = find(labels.index, target);
    if (at < 0) return false;
    if (at > head && at <= end + 1) {
      if (at <= from) return false;  // a loop inside the test
      inside[fn.instrs[at].name]++;
      return true;
    }
    return at < head || at > back;
  };
  for (int64_t k = head + 1; k <= end; k++) {
    const IrInstr& in = fn.instrs[k];
    if (in.op == IrOp::반환) return false;
    if (in.op == IrOp::점프 && !allowed(in.name, k)) return false;
    if (in.op == IrOp::분기 && (!allowed(in.name, k) || !allowed(in.name2, k))) return false;
  }
  for (int64_t k = head + 1; k <= end; k++) {
    const IrInstr& in = fn.instrs[k];
    if (in.op == IrOp::라벨 && find(labels.uses, in.name) != find(inside, in.name)) return false;
  }
  return true;
}

// The last instruction of the rotatable test at label index `head`, whose loop ends with the
// jump back at `back`; -1 when it has none.
int64_t rotatableTest(const IrFunction& fn, const LabelFacts& labels, int64_t head, int64_t back) {
  for (int64_t k = head + 1; k < back && k <= head + kMaxTest; k++) {
    const IrInstr& in = fn.instrs[k];
    if (in.op != IrOp::분기 || k + 1 >= back) continue;
    const IrInstr& next = fn.instrs[k + 1];
    if (next.op != IrOp::라벨 || !next.name) continue;
    std::string_view body = next.name;
    bool entersBody = (in.name && body == in.name) || (in.name2 && body == in.name2);
    if (entersBody && isTestRegion(fn, labels, head, k, back)) return k;
  }
  return -1;
}

}  // namespace

void planEmitOrder(const IrFunction& fn) {
  CodegenState& cg = codegenState;
  int64_t n = static_cast<int64_t>(fn.instrs.size());
  cg.emitOrder.clear();
  cg.emitPosition.clear();
  // The jumps back, each with its loop's head; most functions have none.
  std::vector<std::pair<int64_t, int64_t>> loops;  // (head, jump back)
  for (int64_t k = 0; k < n; k++) {
    if (fn.instrs[k].op != IrOp::점프) continue;
    indexLabels();
    int64_t at = find(cg.labelIndex, fn.instrs[k].name);
    if (at >= 0 && at < k) loops.emplace_back(at, k);
  }
  if (loops.empty()) return;  // emitted in the function's own order
  LabelFacts labels{cg.labelIndex, cg.labelUses};
  std::vector<int64_t> back(n, -1);  // by head: the last jump back to it
  for (auto [head, jump] : loops) back[head] = std::max(back[head], jump);
  std::vector<int64_t> testEnd(n, -1);     // by head: the rotated test's last instruction
  std::vector<int64_t> headOfBack(n, -1);  // by jump back: the head of its rotated loop
  for (auto [h, jump] : loops) {
    if (back[h] != jump || testEnd[h] >= 0 || fn.instrs[h].op != IrOp::라벨) continue;
    if (repeatableTest(h) >= 0) continue;
    int64_t end = rotatableTest(fn, labels, h, back[h]);
    if (end < 0) continue;
    testEnd[h] = end;
    headOfBack[back[h]] = h;
  }
  cg.emitOrder.reserve(static_cast<size_t>(n) + loops.size());
  for (int64_t k = 0; k < n; k++) {
    if (testEnd[k] >= 0) {
      cg.emitOrder.push_back(entryJump(k));
      k = testEnd[k];
      continue;
    }
    cg.emitOrder.push_back(k);
    int64_t h = headOfBack[k];
    for (int64_t j = h; h >= 0 && j <= testEnd[h]; j++) cg.emitOrder.push_back(j);
  }
  cg.emitPosition.assign(n, -1);
  for (int64_t p = 0; p < static_cast<int64_t>(cg.emitOrder.size()); p++)
    if (!isEntryJump(cg.emitOrder[p])) cg.emitPosition[cg.emitOrder[p]] = p;
}

}  // namespace sop
