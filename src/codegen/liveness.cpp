// Liveness of the allocation candidates over the function's basic blocks, with packed bit
// sets (one row of 64-bit words per block and set), and the live interval of each candidate:
// one (start, end) pair of instruction indices with no holes.
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "codegen/codegen.h"

namespace sop {

namespace {

// Both ends are inclusive. The successors are block indices, and -1 means no edge, as after a 반환
// or a branch to a label that was not found.
struct Block {
  int64_t first;
  int64_t last;
  int64_t succ1 = -1;
  int64_t succ2 = -1;
};

bool endsBlock(IrOp op) { return op == IrOp::점프 || op == IrOp::분기 || op == IrOp::반환; }

// A new block first claims everything up to the last instruction; the next start cuts it back to k
// - 1. With five instructions and a 라벨 at 0 and 3, the blocks are [0, 2] and [3, 4].
std::vector<Block> findBlocks(const IrFunction& fn) {
  std::vector<Block> blocks;
  int64_t n = static_cast<int64_t>(fn.instrs.size());
  for (int64_t k = 0; k < n; k++) {
    // The k == 0 test must come first, since it keeps k - 1 from reaching before the list.
    bool starts = k == 0 || fn.instrs[k].op == IrOp::라벨 || endsBlock(fn.instrs[k - 1].op);
    if (starts) {
      if (!blocks.empty()) blocks.back().last = k - 1;
      blocks.push_back(Block{k, n - 1});
    }
  }
  return blocks;
}

// All labels are mapped before any edge is made, so that forward jumps resolve as well as backward
// ones.
void linkSuccessors(const IrFunction& fn, std::vector<Block>& blocks) {
  std::unordered_map<std::string_view, int64_t> blockOfLabel;
  for (int64_t b = 0; b < static_cast<int64_t>(blocks.size()); b++) {
    // A 라벨 always starts a block, so looking at each block's first instruction finds them all.
    const IrInstr& head = fn.instrs[blocks[b].first];
    if (head.op == IrOp::라벨 && head.name) blockOfLabel.emplace(head.name, b);
  }
  auto blockOf = [&](const char* label) -> int64_t {
    if (!label) return -1;
    auto found = blockOfLabel.find(label);
    return found == blockOfLabel.end() ? -1 : found->second;
  };
  int64_t count = static_cast<int64_t>(blocks.size());
  for (int64_t b = 0; b < count; b++) {
    const IrInstr& tail = fn.instrs[blocks[b].last];
    if (tail.op == IrOp::점프) {
      blocks[b].succ1 = blockOf(tail.name);
    } else if (tail.op == IrOp::분기) {
      blocks[b].succ1 = blockOf(tail.name);
      blocks[b].succ2 = blockOf(tail.name2);
    } else if (tail.op != IrOp::반환 && b + 1 < count) {
      // Control falls through into the next block; the last block has none to fall into.
      blocks[b].succ1 = b + 1;
    }
  }
}

// A promotable local whose address the folded temp `address` holds, as a candidate, or -1.
int64_t foldedLocalCandidate(Temp address) {
  if (address < 0) return -1;
  SymbolId l = tempFacts(address).foldedLocal;
  if (l < 0 || !localFacts(l).promotable) return -1;
  return localFacts(l).localCandIndex;
}

// The candidates instruction `in` reads.
template <class Visit>
void forEachCandidateUse(const IrInstr& in, Visit&& visit) {
  forEachUse(in, [&](Temp u) {
    const TempFacts& f = tempFacts(u);
    if (f.candIndex >= 0)
      visit(f.candIndex);
    else if (f.readsLocal >= 0 && localFacts(f.readsLocal).localCandIndex >= 0)
      visit(localFacts(f.readsLocal).localCandIndex);  // the use reads the local itself
  });
  if (in.op == IrOp::적재) {
    int64_t c = foldedLocalCandidate(in.a);
    if (c >= 0) visit(c);
  }
}

// The candidate instruction `in` writes, or -1.
int64_t candidateDef(const IrInstr& in) {
  if (in.dest >= 0 && tempFacts(in.dest).candIndex >= 0) return tempFacts(in.dest).candIndex;
  // A promotable local is only stored with exactly its own type, so the 저장 replaces the whole
  // value and may count as a full definition.
  if (in.op == IrOp::저장) return foldedLocalCandidate(in.a);
  return -1;
}

// Four bit-set rows per block, `words` 64-bit words each.
struct BitSets {
  int64_t words;
  std::vector<uint64_t> bits;
  // With words = 3, the live-in row of block 2 starts at (2 * 4 + 2) * 3 = 30. The pointer stays
  // valid only while `bits` is not resized.
  uint64_t* row(int64_t block, int set) { return &bits[(block * 4 + set) * words]; }
};
enum { kGen = 0, kKill = 1, kLiveIn = 2, kLiveOut = 3 };

// Candidate 70 is bit 6 of word 1.
bool testBit(const uint64_t* row, int64_t c) { return (row[c >> 6] >> (c & 63)) & 1; }
void setBit(uint64_t* row, int64_t c) { row[c >> 6] |= uint64_t{1} << (c & 63); }

// Walks each block forwards: gen collects the candidates read before any write in the block, kill
// those written anywhere in it.
void localEffects(const IrFunction& fn, const std::vector<Block>& blocks, BitSets& sets) {
  for (int64_t b = 0; b < static_cast<int64_t>(blocks.size()); b++) {
    uint64_t* gen = sets.row(b, kGen);
    uint64_t* kill = sets.row(b, kKill);
    for (int64_t k = blocks[b].first; k <= blocks[b].last; k++) {
      const IrInstr& in = fn.instrs[k];
      // Uses go before the definition, so an instruction that reads and writes the same candidate
      // still counts as needing the old value.
      forEachCandidateUse(in, [&](int64_t c) {
        if (!testBit(kill, c)) setBit(gen, c);
      });
      int64_t d = candidateDef(in);
      if (d >= 0) setBit(kill, d);
    }
  }
}

// Repeats until a whole pass changes nothing. Starting from empty rows the sets only grow, so the
// loop ends. Blocks are visited last to first because liveness flows from successors to
// predecessors; loops need further passes.
void solveLiveness(const std::vector<Block>& blocks, BitSets& sets) {
  int64_t w = sets.words;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int64_t b = static_cast<int64_t>(blocks.size()) - 1; b >= 0; b--) {
      uint64_t* gen = sets.row(b, kGen);
      uint64_t* kill = sets.row(b, kKill);
      uint64_t* in = sets.row(b, kLiveIn);
      uint64_t* out = sets.row(b, kLiveOut);
      const uint64_t* in1 = blocks[b].succ1 >= 0 ? sets.row(blocks[b].succ1, kLiveIn) : nullptr;
      const uint64_t* in2 = blocks[b].succ2 >= 0 ? sets.row(blocks[b].succ2, kLiveIn) : nullptr;
      for (int64_t k = 0; k < w; k++) {
        uint64_t o = (in1 ? in1[k] : 0) | (in2 ? in2[k] : 0);
        // Live on entry is what the block reads first, plus what is live at its exit and not
        // written here. With gen 001, kill 010 and out 110, the result is 101.
        uint64_t i = gen[k] | (o & ~kill[k]);
        if (o != out[k] || i != in[k]) {
          out[k] = o;
          in[k] = i;
          changed = true;
        }
      }
    }
  }
}

// A start of -1 marks a candidate not seen yet, so the first call sets both ends to k.
void extend(Candidate& c, int64_t k) {
  if (c.start < 0 || k < c.start) c.start = k;
  if (c.end < k) c.end = k;
}

void extendOverRow(const uint64_t* row, int64_t words, int64_t k) {
  std::vector<Candidate>& cands = codegenState.candidates;
  for (int64_t w = 0; w < words; w++) {
    // Each round clears the lowest set bit, so the cost follows the number of live candidates, not
    // the row's width.
    for (uint64_t bits = row[w]; bits; bits &= bits - 1)
      extend(cands[w * 64 + __builtin_ctzll(bits)], k);
  }
}

// Marks every candidate that is live after a call, other than the call's own result: its
// value must survive the call. A value whose interval merely spans a call, defined again
// after it on every path (a result made on either side of a branch), need not.
void markLiveAcrossCalls(const IrFunction& fn, const std::vector<Block>& blocks, BitSets& sets,
                         std::vector<char>& across) {
  std::vector<Candidate>& cands = codegenState.candidates;
  across.assign(cands.size(), 0);
  std::vector<uint64_t> live(static_cast<size_t>(sets.words));
  for (int64_t b = 0; b < static_cast<int64_t>(blocks.size()); b++) {
    bool hasCall = false;
    for (int64_t k = blocks[b].first; k <= blocks[b].last && !hasCall; k++)
      hasCall = fn.instrs[k].op == IrOp::호출;
    if (!hasCall) continue;
    const uint64_t* out = sets.row(b, kLiveOut);
    live.assign(out, out + sets.words);
    for (int64_t k = blocks[b].last; k >= blocks[b].first; k--) {
      const IrInstr& in = fn.instrs[k];
      int64_t d = candidateDef(in);
      if (d >= 0) live[d >> 6] &= ~(uint64_t{1} << (d & 63));
      if (in.op == IrOp::호출)
        for (int64_t w = 0; w < sets.words; w++)
          for (uint64_t bits = live[w]; bits; bits &= bits - 1)
            across[w * 64 + __builtin_ctzll(bits)] = 1;
      forEachCandidateUse(in, [&](int64_t c) { setBit(live.data(), c); });
    }
  }
}

void buildIntervals(const IrFunction& fn, const std::vector<Block>& blocks, BitSets& sets) {
  std::vector<Candidate>& cands = codegenState.candidates;
  for (int64_t b = 0; b < static_cast<int64_t>(blocks.size()); b++) {
    int64_t s = blocks[b].first, e = blocks[b].last;
    extendOverRow(sets.row(b, kLiveOut), sets.words, e);
    extendOverRow(sets.row(b, kLiveIn), sets.words, s);
    for (int64_t k = s; k <= e; k++) {
      const IrInstr& in = fn.instrs[k];
      int64_t d = candidateDef(in);
      if (d >= 0) extend(cands[d], k);
      forEachCandidateUse(in, [&](int64_t c) { extend(cands[c], k); });
    }
  }
  for (int64_t b = 0; b < static_cast<int64_t>(blocks.size()); b++) {
    const uint64_t* out = sets.row(b, kLiveOut);
    for (int64_t w = 0; w < sets.words; w++)
      for (uint64_t bits = out[w]; bits; bits &= bits - 1) {
        Candidate& c = cands[w * 64 + __builtin_ctzll(bits)];
        if (c.end == blocks[b].last) c.liveAfterEnd = true;
      }
  }
  for (int64_t k = 0; k < static_cast<int64_t>(cands.size()); k++) {
    Candidate& c = cands[k];
    if (c.start < 0) continue;
    const IrInstr& in = fn.instrs[c.start];
    bool read = false;
    forEachCandidateUse(in, [&](int64_t u) { read = read || u == k; });
    c.startsAtDef = candidateDef(in) == k && !read;
  }
}

// Loop depth of every instruction: each jump or branch back to an earlier label closes a
// loop over the instructions from that label to it.
std::vector<int> loopDepths(const IrFunction& fn) {
  size_t count = fn.instrs.size();
  int64_t n = static_cast<int64_t>(count);
  std::unordered_map<std::string_view, int64_t> labelAt;
  for (int64_t k = 0; k < n; k++)
    if (fn.instrs[k].op == IrOp::라벨 && fn.instrs[k].name) labelAt.emplace(fn.instrs[k].name, k);
  std::vector<int> change(count + 1, 0);
  auto backEdge = [&](const char* label, int64_t k) {
    if (!label) return;
    auto found = labelAt.find(label);
    if (found == labelAt.end() || found->second > k) return;
    change[found->second]++;
    change[k + 1]--;
  };
  for (int64_t k = 0; k < n; k++) {
    const IrInstr& in = fn.instrs[k];
    if (in.op == IrOp::점프) backEdge(in.name, k);
    if (in.op == IrOp::분기) {
      backEdge(in.name, k);
      backEdge(in.name2, k);
    }
  }
  // The running sum of the changes is the depth; it is summed in place.
  int d = 0;
  for (int64_t k = 0; k < n; k++) change[k] = d += change[k];
  change.pop_back();
  return change;
}

void computeWeights(const IrFunction& fn, const std::vector<char>& liveAcrossCall) {
  std::vector<Candidate>& cands = codegenState.candidates;
  std::vector<int> depth = loopDepths(fn);
  std::vector<int64_t> calls;
  for (int64_t k = 0; k < static_cast<int64_t>(fn.instrs.size()); k++) {
    const IrInstr& in = fn.instrs[k];
    if (in.op == IrOp::호출) calls.push_back(k);
    if (in.op == IrOp::호출 && !in.name && in.a >= 0 && tempFacts(in.a).candIndex >= 0)
      cands[tempFacts(in.a).candIndex].callTarget = true;
    int64_t w = 1;
    for (int i = 0; i < depth[k] && i < 6; i++) w *= 10;
    forEachCandidateUse(in, [&](int64_t c) { cands[c].weight += w; });
    int64_t d = candidateDef(in);
    if (d >= 0) cands[d].weight += w;
  }
  for (Candidate& c : cands) {
    if (c.start < 0) continue;
    // A value live into the instruction where its interval starts (a parameter live on entry
    // where the first instruction is a call) is clobbered by that call; the call's own result
    // is not.
    auto next = std::lower_bound(calls.begin(), calls.end(), c.start);
    if (next != calls.end() && *next == c.start && !c.isLocal && fn.instrs[*next].dest == c.id)
      ++next;
    c.crossesCall = next != calls.end() && *next < c.end && liveAcrossCall[&c - cands.data()];
    c.reachesCall = next != calls.end() && *next <= c.end;
  }
}

}  // namespace

void computeIntervals(const IrFunction& fn) {
  std::vector<Candidate>& cands = codegenState.candidates;
  for (Candidate& c : cands) c.start = c.end = -1;
  if (cands.empty() || fn.instrs.empty()) return;
  std::vector<Block> blocks = findBlocks(fn);
  linkSuccessors(fn, blocks);
  BitSets sets;
  size_t words = (cands.size() + 63) / 64;
  sets.words = static_cast<int64_t>(words);
  sets.bits.assign(blocks.size() * 4 * words, 0);
  localEffects(fn, blocks, sets);
  solveLiveness(blocks, sets);
  buildIntervals(fn, blocks, sets);
  std::vector<char> liveAcrossCall;
  markLiveAcrossCalls(fn, blocks, sets, liveAcrossCall);
  computeWeights(fn, liveAcrossCall);
}

}  // namespace sop
