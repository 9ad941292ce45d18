// Linear-scan register allocation over the callee-saved registers: seven integer and ten
// xmm registers, each class on its own. A value that gets no register lives in memory for
// its whole interval (its spill slot, or a local's frame slot).
#include <algorithm>

#include "codegen/codegen.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

// Promotable locals first, in `locals` order, then the temps, in temp order.
void collectCandidates(const IrFunction& fn) {
  std::vector<Candidate>& cands = codegenState.candidates;
  cands.clear();
  for (SymbolId s : fn.locals) {
    LocalFacts& local = localFacts(s);
    if (!local.promotable || local.localCandIndex >= 0) continue;
    local.localCandIndex = static_cast<int64_t>(cands.size());
    cands.push_back(Candidate{true, s, isFloat(symbolAt(s).type)});
  }
  for (Temp t = 0; t < static_cast<Temp>(fn.tempTypes.size()); t++) {
    if (!isCandidate(t)) continue;
    tempFacts(t).candIndex = static_cast<int64_t>(cands.size());
    cands.push_back(Candidate{false, t, isFloat(fn.tempTypes[t])});
  }
}

struct ActiveEntry {
  int64_t end;
  int64_t candidate;
  int regIndex;
};

bool activeBefore(const ActiveEntry& x, const ActiveEntry& y) {
  return x.end != y.end ? x.end < y.end : x.candidate < y.candidate;
}

void insertActive(std::vector<ActiveEntry>& active, ActiveEntry entry) {
  active.insert(std::upper_bound(active.begin(), active.end(), entry, activeBefore), entry);
}

void linearScan(bool floatClass, int registerCount) {
  std::vector<Candidate>& cands = codegenState.candidates;
  std::vector<int64_t> order;
  for (int64_t c = 0; c < static_cast<int64_t>(cands.size()); c++)
    if (cands[c].isFloat == floatClass && cands[c].start >= 0) order.push_back(c);
  // Equal starts keep candidate order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t x, int64_t y) { return cands[x].start < cands[y].start; });

  std::vector<int> pool;
  for (int r = 0; r < registerCount; r++) pool.push_back(r);
  std::vector<ActiveEntry> active;
  for (int64_t h : order) {
    Candidate& c = cands[h];
    // Registers of intervals that ended before this one starts become free again; an
    // interval ending exactly where this one starts still holds its register.
    for (size_t k = 0; k < active.size();) {
      if (active[k].end < c.start) {
        pool.push_back(active[k].regIndex);
        active.erase(active.begin() + k);
      } else {
        k++;
      }
    }
    if (!pool.empty()) {
      auto smallest = std::min_element(pool.begin(), pool.end());
      c.regIndex = *smallest;
      *smallest = pool.back();
      pool.pop_back();
      insertActive(active, ActiveEntry{c.end, h, c.regIndex});
      continue;
    }
    // No register is free: the interval that ends last gives its register up, if it ends
    // after this one.
    ActiveEntry last = active.back();
    if (c.end < last.end) {
      cands[last.candidate].regIndex = -1;
      active.pop_back();
      c.regIndex = last.regIndex;
      insertActive(active, ActiveEntry{c.end, h, c.regIndex});
    }
  }
}

void recordResults() {
  CodegenState& cg = codegenState;
  for (const Candidate& c : cg.candidates) {
    if (c.regIndex < 0) continue;
    if (c.isFloat) {
      cg.savedXmmCount = std::max(cg.savedXmmCount, c.regIndex + 1);
      int reg = xmmRegs[c.regIndex];
      if (c.isLocal)
        localFacts(c.id).localXmmReg = reg;
      else
        tempFacts(c.id).tempXmmReg = reg;
    } else {
      cg.savedIntCount = std::max(cg.savedIntCount, c.regIndex + 1);
      int reg = intRegs[c.regIndex];
      if (c.isLocal)
        localFacts(c.id).localIntReg = reg;
      else
        tempFacts(c.id).tempIntReg = reg;
    }
  }
}

// A load from a local kept in an integer register, consumed by the next instruction, needs
// no code: its temp reads as the local's register. So does a load marked by findLocalReads,
// wherever the local lives.
void aliasLoads(const IrFunction& fn) {
  for (const IrInstr& in : fn.instrs) {
    if (in.op != IrOp::적재 || in.dest < 0 || in.a < 0) continue;
    if (tempFacts(in.dest).readsLocal >= 0) {
      tempFacts(in.dest).tempLocalAlias = tempFacts(in.dest).readsLocal;
      continue;
    }
    if (!tempFacts(in.dest).accTemp) continue;
    SymbolId l = tempFacts(in.a).foldedLocal;
    if (l >= 0 && localFacts(l).localIntReg >= 0) tempFacts(in.dest).tempLocalAlias = l;
  }
}

}  // namespace

void allocateRegisters(const IrFunction& fn) {
  codegenState.savedIntCount = 0;
  collectCandidates(fn);
  if (codegenState.candidates.empty() || fn.instrs.empty()) return;
  computeIntervals(fn);
  linearScan(false, kIntRegCount);
  linearScan(true, kXmmRegCount);
  recordResults();
  aliasLoads(fn);
}

std::string verifyAllocation() {
  const std::vector<Candidate>& cands = codegenState.candidates;
  auto describe = [](const Candidate& c) {
    return formatText("%s %lld [%lld, %lld]", c.isLocal ? "지역" : "임시",
                      static_cast<long long>(c.id), static_cast<long long>(c.start),
                      static_cast<long long>(c.end));
  };
  for (size_t x = 0; x < cands.size(); x++) {
    const Candidate& p = cands[x];
    if (p.regIndex < 0) continue;
    if (p.start < 0) return "구간 없는 후보에 레지스터: " + describe(p);
    for (size_t y = x + 1; y < cands.size(); y++) {
      const Candidate& q = cands[y];
      if (q.regIndex != p.regIndex || q.isFloat != p.isFloat) continue;
      if (p.start <= q.end && q.start <= p.end)
        return "겹치는 구간이 레지스터를 함께 씀: " + describe(p) + ", " + describe(q);
    }
  }
  return "";
}

}  // namespace sop
