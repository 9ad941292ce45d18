// The first pass over a function: use and definition counts, then the folding of small
// constants into their one user as immediates and of local addresses into the loads and
// stores that use them. A folded value emits no code of its own.
#include <climits>
#include <initializer_list>
#include <vector>

#include "codegen/codegen.h"

namespace sop {

namespace {

using enum IrOperation;

void countUses(const IrFunction& fn) {
  for (int64_t i = 0; i < static_cast<int64_t>(fn.instrs.size()); i++) {
    const IrInstr& in = fn.instrs[i];
    if (in.dest >= 0) tempFacts(in.dest).defCount++;
    forEachUse(in, [i](Temp u) {
      TempFacts& f = tempFacts(u);
      f.useCount++;
      f.lastUse = i;
    });
  }
}

// Can constant t with value v be encoded in its one user r? Only as operand b: a constant
// that is operand a is first moved into a register by its own instruction.
bool foldsInto(const IrInstr& r, Temp t, int64_t v) {
  switch (r.op) {
    case IrOp::이항:
      if (r.b != t || r.a == t) return false;
      if (isOneOf(r.operation, {Add, Sub, And, Or, Xor, Mul})) return fitsImm32(v);
      // A shift count is an 8-bit immediate that the processor masks to 6 bits.
      if (isIntegerShift(r.operation)) return v >= 0 && v < 64;
      if (isIntegerDivision(r.operation))
        return r.dest >= 0 &&
               dividesByConstantWell(r.operation, v, codegenState.fn->tempTypes[r.dest]);
      return false;
    case IrOp::비교: return r.b == t && r.a != t && !isFloatOperation(r.operation) && fitsImm32(v);
    case IrOp::원소주소: {
      if (r.b != t || r.a == t) return false;
      // The scaled index becomes a displacement; it must not overflow on the way.
      __int128 scaled = static_cast<__int128>(v) * r.imm;
      return scaled >= INT32_MIN && scaled <= INT32_MAX;
    }
    case IrOp::저장:
      return r.b == t && r.a != t && fitsImm32(v) && !(r.type >= 0 && isFloat(r.type));
    case IrOp::반환: return r.a == t;
    default: return false;
  }
}

void foldImmediates(const IrFunction& fn) {
  for (const IrInstr& p : fn.instrs) {
    if (p.op != IrOp::상수 || p.wideLiteral || p.dest < 0) continue;
    TempFacts& f = tempFacts(p.dest);
    if (f.defCount != 1 || f.useCount != 1) continue;
    // A constant's value is that of its type, as the register holding it would have it.
    int64_t v = truncConst(p.imm, fn.tempTypes[p.dest]);
    if (foldsInto(fn.instrs[f.lastUse], p.dest, v)) {
      f.immFolded = true;
      f.immValue = v;
    }
  }
}

// The address of a local folds into the loads and stores that use it when those are all its
// uses (a compound assignment loads and stores through one address): each then reaches the
// local's register or frame slot directly.
void foldLocalAddresses(const IrFunction& fn) {
  std::vector<TempFacts>& temps = codegenState.temps;
  std::vector<char> candidate(temps.size(), 0);
  for (const IrInstr& p : fn.instrs)
    if (p.op == IrOp::지역주소 && p.dest >= 0 && temps[p.dest].defCount == 1) candidate[p.dest] = 1;
  for (const IrInstr& r : fn.instrs) {
    forEachUse(r, [&](Temp u) {
      if (!candidate[u]) return;
      bool loadFrom = r.op == IrOp::적재 && r.a == u;
      bool storeTo = r.op == IrOp::저장 && r.a == u && r.b != u;
      if (!loadFrom && !storeTo) candidate[u] = 0;
    });
  }
  for (const IrInstr& p : fn.instrs)
    if (p.op == IrOp::지역주소 && p.dest >= 0 && candidate[p.dest] && temps[p.dest].useCount > 0)
      temps[p.dest].foldedLocal = SymbolId{p.imm};
}

}  // namespace

void analyzeUses(const IrFunction& fn) {
  countUses(fn);
  foldImmediates(fn);
  foldLocalAddresses(fn);
}

}  // namespace sop
