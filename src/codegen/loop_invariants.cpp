// Loop-invariant code motion: a computation whose operands no iteration changes moves to just
// before the loop's label, so it runs once per entry instead of once per iteration (the address
// of a global array, `i * n` of an outer counter, a float constant).
//
// Only what cannot fault, call or write memory moves: arithmetic other than division by a
// variable (or by 0 or -1), conversions, address arithmetic, and loads that cannot fault and
// that nothing in the loop can overwrite (a private local the loop does not store; a global or
// an escaping local when the loop has no call and no store other than to private locals). A
// loop that runs no iteration then only did some arithmetic in registers, and every check,
// call and store happens where it did.
#include <climits>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/loop_passes.h"

namespace sop {

namespace {

// What the instructions of one loop write.
struct LoopEffects {
  std::vector<SymbolId> storedLocals;
  bool writesMemory = false;  // a call, a memory copy, a swap, or a store to shared memory
};

LoopEffects effectsOf(const LoopWork& w, const LoopRange& loop) {
  LoopEffects e;
  for (int64_t i = loop.head; i <= loop.end; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.op == IrOp::호출 || in.op == IrOp::복사메모리 || in.op == IrOp::교체)
      e.writesMemory = true;
    if (in.op != IrOp::저장) continue;
    SymbolId s = localAddressed(w, in.a);
    if (s >= 0) e.storedLocals.push_back(s);
    if (s < 0 || !isPrivate(w, s)) e.writesMemory = true;
  }
  return e;
}

bool stores(const LoopEffects& e, SymbolId s) {
  for (SymbolId t : e.storedLocals)
    if (t == s) return true;
  return false;
}

// A division or remainder cannot fault when its divisor is a constant other than 0 and -1.
bool divisionIsSafe(const LoopWork& w, const IrInstr& in) {
  Temp b = in.b;
  if (b < 0 || w.defCount[b] != 1) return false;
  const IrInstr& def = w.items[w.defAt[b]].in;
  if (def.op != IrOp::상수) return false;
  int64_t v = truncConst(def.imm, w.fn->tempTypes[b]);
  return v != 0 && v != -1;
}

bool loadIsInvariant(const LoopWork& w, const LoopEffects& e, const IrInstr& in) {
  SymbolId s = localAddressed(w, in.a);
  if (s >= 0) return !stores(e, s) && (isPrivate(w, s) || !e.writesMemory);
  if (in.a < 0 || w.defCount[in.a] != 1) return false;
  return w.items[w.defAt[in.a]].in.op == IrOp::전역주소 && !e.writesMemory;
}

// Can `in` compute the same value anywhere in the loop, and before it, without any effect?
bool computesOnly(const LoopWork& w, const LoopEffects& e, const IrInstr& in) {
  switch (in.op) {
    case IrOp::상수:
    case IrOp::실수상수:
    case IrOp::문자열:
    case IrOp::지역주소:
    case IrOp::전역주소:
    case IrOp::함수주소:
    case IrOp::오프셋:
    case IrOp::원소주소:
    case IrOp::부호반전:
    case IrOp::비트반전:
    case IrOp::논리부정:
    case IrOp::변환: return true;
    case IrOp::이항: return !isIntegerDivision(in.operation) || divisionIsSafe(w, in);
    case IrOp::적재: return loadIsInvariant(w, e, in);
    default: return false;
  }
}

// Does the address `in` makes fold into the addressing of its one load or store (its reader in
// the loop, in w.reader)? Then it costs nothing where it is.
bool foldsIntoAccess(const LoopWork& w, const IrInstr& in) {
  if (w.useCount[in.dest] != 1 || w.reader[in.dest] < 0) return false;
  const IrInstr& user = w.items[w.reader[in.dest]].in;
  if ((user.op != IrOp::적재 && user.op != IrOp::저장) || user.a != in.dest) return false;
  if (in.op == IrOp::오프셋) return in.imm >= INT32_MIN && in.imm <= INT32_MAX;
  return in.imm == 1 || in.imm == 2 || in.imm == 4 || in.imm == 8;
}

// Worth a register across the loop on its own: constants and local addresses fold into their
// users, a private local's load reads the local in place and an address folds into its one
// access, so those move only along with a computation that needs them.
bool worthMoving(const LoopWork& w, const IrInstr& in) {
  switch (in.op) {
    case IrOp::상수:
    case IrOp::지역주소: return false;
    case IrOp::오프셋:
    case IrOp::원소주소: return !foldsIntoAccess(w, in);
    case IrOp::적재: {
      SymbolId s = localAddressed(w, in.a);
      return s < 0 || !isPrivate(w, s);
    }
    default: return true;
  }
}

void moveBeforeHead(LoopWork& w, const LoopRange& loop, const std::vector<char>& moving) {
  std::vector<LoopItem> moved, stayed;
  for (int64_t i = loop.head; i <= loop.end; i++) {
    LoopItem& item = w.items[i];
    if (moving[i - loop.head]) {
      item.origin = -1;  // out of any inlined call's range
      moved.push_back(item);
    } else {
      stayed.push_back(item);
    }
  }
  int64_t at = loop.head;
  for (std::vector<LoopItem>* part : {&moved, &stayed})
    for (LoopItem& item : *part) {
      if (item.in.dest >= 0) w.defAt[item.in.dest] = at;
      w.items[at++] = item;
    }
}

}  // namespace

bool hoistInvariants(LoopWork& w, const LoopRange& loop) {
  if (callsIn(w, loop)) return false;
  LoopEffects e = effectsOf(w, loop);
  std::vector<char> moving(loop.end - loop.head + 1, 0);
  for (int64_t i = loop.head; i <= loop.end; i++)
    forEachRead(w.items[i].in, [&](Temp u) { w.reader[u] = i; });
  bool any = false;
  for (int64_t i = loop.head + 1; i <= loop.end; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.dest < 0 || w.defCount[in.dest] != 1 || !computesOnly(w, e, in)) continue;
    bool operandsFixed = true;
    forEachUse(in, [&](Temp u) {
      if (definedIn(w, loop, u) && !w.mark[u]) operandsFixed = false;
    });
    if (!operandsFixed) continue;
    w.mark[in.dest] = 1;  // invariant
    if (worthMoving(w, in)) moving[i - loop.head] = any = true;
  }
  // The operands computed in the loop move along (they are invariant, or their user would not
  // be); later instructions come first, so one backward walk collects every operand.
  for (int64_t i = loop.end; any && i > loop.head; i--) {
    if (!moving[i - loop.head]) continue;
    forEachUse(w.items[i].in, [&](Temp u) {
      if (definedIn(w, loop, u)) moving[w.defAt[u] - loop.head] = 1;
    });
  }
  for (int64_t i = loop.head; i <= loop.end; i++) {
    const IrInstr& in = w.items[i].in;
    if (in.dest >= 0) w.mark[in.dest] = 0;
    forEachRead(in, [&](Temp u) { w.reader[u] = -1; });
  }
  if (any) moveBeforeHead(w, loop, moving);
  return any;
}

}  // namespace sop
