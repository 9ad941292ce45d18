// Linear-scan register allocation: the callee-saved registers (seven integer, ten xmm) for
// values live across calls, and a few caller-saved ones for the others, each class on its
// own. A value that gets no register lives in memory for its whole interval (its spill slot,
// or a local's frame slot).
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
  for (Temp t{0}; t < static_cast<int64_t>(fn.tempTypes.size()); ++t) {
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

// Register index r of a class: the callee-saved list first, then the caller-saved one.
int registerOf(bool floatClass, int r) {
  if (floatClass) return r < kXmmRegCount ? xmmRegs[r] : callerXmmRegs[r - kXmmRegCount];
  return r < kIntRegCount ? intRegs[r] : callerIntRegs[r - kIntRegCount];
}

// The position of candidate c among the parameters, or -1.
int parameterIndex(const Candidate& c) {
  const IrFunction& fn = *codegenState.fn;
  if (!c.isLocal) return -1;
  for (int64_t i = 0; i < fn.paramCount && i < static_cast<int64_t>(fn.locals.size()); i++)
    if (fn.locals[i] == c.id) return static_cast<int>(i);
  return -1;
}

// Does a parameter arrive in argument register `reg` (r9, xmm2 or xmm3)?
bool arrivesInRegister(int reg) {
  const IrFunction& fn = *codegenState.fn;
  if (reg == r11) return false;
  int i = reg == r9 ? 3 : reg;  // xmm2 and xmm3 carry parameters 2 and 3
  if (i >= fn.paramCount || i >= static_cast<int64_t>(fn.locals.size())) return false;
  return isFloat(symbolAt(fn.locals[i]).type) == (reg != r9);
}

// May candidate c live in register index r of its class? No caller-saved register survives a
// call. r9 is written last of the argument registers, so a value there may be an argument,
// but not the target of an indirect call (read after the arguments); xmm2 and xmm3 are
// written before later arguments are read, so they hold no value that a call reads. A
// parameter may stay in the argument register it arrives in, or take one in which no
// parameter arrives (the incoming values are moved one after the other).
bool allows(const Candidate& c, int r, int calleeCount, int parameter) {
  if (r < calleeCount) return true;
  if (c.crossesCall) return false;
  int reg = registerOf(c.isFloat, r);
  if (reg == r9 && c.reachesCall && c.callTarget) return false;
  if ((reg == xmm2 || reg == xmm3) && c.reachesCall) return false;
  if (parameter < 0 || (reg != r9 && reg != xmm2 && reg != xmm3)) return true;
  if (c.isFloat ? reg == parameter : parameter == 3 && reg == r9) return true;
  return !arrivesInRegister(reg);
}

// Linear scan over one class. A value that no call clobbers prefers a caller-saved register
// (nothing to save in the prologue); callee-saved registers go smallest first, so the used
// ones are a prefix of their list. When no allowed register is free, the value of smallest
// weight among the new one and the active ones it may displace stays in memory (equal
// weights: the one that ends last).
void linearScan(bool floatClass) {
  int calleeCount = floatClass ? kXmmRegCount : kIntRegCount;
  int total = calleeCount + (floatClass ? kCallerXmmRegCount : kCallerIntRegCount);
  std::vector<Candidate>& cands = codegenState.candidates;
  std::vector<int64_t> order;
  for (int64_t c = 0; c < static_cast<int64_t>(cands.size()); c++)
    if (cands[c].isFloat == floatClass && cands[c].start >= 0) order.push_back(c);
  // Equal starts keep candidate order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t x, int64_t y) { return cands[x].start < cands[y].start; });

  std::vector<char> isFree(total, 1);
  std::vector<ActiveEntry> active;
  for (int64_t h : order) {
    Candidate& c = cands[h];
    // Registers of intervals that ended before this one starts become free again; an
    // interval ending exactly where this one starts keeps its register unless it hands it
    // over to the value that instruction defines.
    for (size_t k = 0; k < active.size();) {
      if (active[k].end < c.start || handsOver(cands[active[k].candidate], c)) {
        isFree[active[k].regIndex] = 1;
        active.erase(active.begin() + k);
      } else {
        k++;
      }
    }
    int parameter = parameterIndex(c);
    int pick = -1;
    // A parameter that may stay where it arrives needs no move at all.
    for (int r = calleeCount; r < total && parameter >= 0 && pick < 0; r++) {
      int reg = registerOf(floatClass, r);
      bool own = floatClass ? reg == parameter : parameter == 3 && reg == r9;
      if (own && isFree[r] && allows(c, r, calleeCount, parameter)) pick = r;
    }
    if (!c.crossesCall)
      for (int r = calleeCount; r < total && pick < 0; r++)
        if (isFree[r] && allows(c, r, calleeCount, parameter)) pick = r;
    for (int r = 0; r < calleeCount && pick < 0; r++)
      if (isFree[r]) pick = r;
    if (pick >= 0) {
      c.regIndex = pick;
      isFree[pick] = 0;
      insertActive(active, ActiveEntry{c.end, h, pick});
      continue;
    }
    int64_t victim = -1;
    for (int64_t k = static_cast<int64_t>(active.size()) - 1; k >= 0; k--) {
      const Candidate& other = cands[active[k].candidate];
      if (!allows(c, active[k].regIndex, calleeCount, parameter)) continue;
      if (victim < 0 || other.weight < cands[active[victim].candidate].weight) victim = k;
    }
    if (victim < 0) continue;
    const Candidate& other = cands[active[victim].candidate];
    bool displace = other.weight != c.weight ? other.weight < c.weight : c.end < other.end;
    if (!displace) continue;
    int r = active[victim].regIndex;
    cands[active[victim].candidate].regIndex = -1;
    active.erase(active.begin() + victim);
    c.regIndex = r;
    insertActive(active, ActiveEntry{c.end, h, r});
  }
}

void recordResults() {
  CodegenState& cg = codegenState;
  for (const Candidate& c : cg.candidates) {
    if (c.regIndex < 0) continue;
    int reg = registerOf(c.isFloat, c.regIndex);
    if (c.isFloat) {
      if (c.regIndex < kXmmRegCount) cg.savedXmmCount = std::max(cg.savedXmmCount, c.regIndex + 1);
      if (c.isLocal)
        localFacts(c.local()).localXmmReg = reg;
      else
        tempFacts(c.temp()).tempXmmReg = reg;
    } else {
      if (c.regIndex < kIntRegCount) cg.savedIntCount = std::max(cg.savedIntCount, c.regIndex + 1);
      if (c.isLocal)
        localFacts(c.local()).localIntReg = reg;
      else
        tempFacts(c.temp()).tempIntReg = reg;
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
  for (TempFacts& t : codegenState.temps)
    if (t.argumentOf >= 0) t.tempIntReg = argRegs[t.argumentOf];
  collectCandidates(fn);
  if (codegenState.candidates.empty() || fn.instrs.empty()) return;
  computeIntervals(fn);
  linearScan(false);
  linearScan(true);
  recordResults();
  aliasLoads(fn);
}

bool handsOver(const Candidate& p, const Candidate& q) {
  return p.end == q.start && !p.liveAfterEnd && q.startsAtDef && !q.isLocal;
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
      if (p.start <= q.end && q.start <= p.end && !handsOver(p, q) && !handsOver(q, p))
        return "겹치는 구간이 레지스터를 함께 씀: " + describe(p) + ", " + describe(q);
    }
  }
  return "";
}

}  // namespace sop
