// Selection of 이항 (two-operand arithmetic) and 비교 (comparisons, fused with the branch
// that follows when the flags can be handed over).
#include <climits>

#include "codegen/codegen.h"
#include "codegen/encoder.h"

namespace sop {

namespace {

using enum IrOperation;

// The encoder's name of a shift: "shl", "shr" (logical) or "sar" (arithmetic).
const char* shiftName(IrOperation op) {
  if (op == Lshr) return "shr";
  if (op == Ashr) return "sar";
  return "shl";
}

void selectFloatBinary(const IrInstr& in) {
  int w = floatWidth(typeOfTemp(in.dest));
  int x = floatDest(in.dest);
  int y = floatOperand(in.b, xmm1, w);
  if (x == y) x = xmm0;
  loadFloatInto(x, in.a, w);
  sseArith(irOperationName(in.operation) + 1, x, y, w);  // fadd: "add"
  storeFloatResult(in.dest, x, w);
}

void binaryWithImmediate(const IrInstr& in, int d) {
  int64_t k = tempFacts(in.b).immValue;
  // Three-address forms when a is in another register already: no copy first.
  int ra = tempReg(in.a);
  if (ra >= 0 && ra != d) {
    if (in.operation == Add) return leaMem(d, ra, k);
    if (in.operation == Sub && k != INT32_MIN) return leaMem(d, ra, -k);
    if (in.operation == Mul) return imulRegImm(d, ra, k);
  }
  loadTempInto(d, in.a);
  if (in.operation == Mul)
    imulRegImm(d, d, k);
  else if (isIntegerShift(in.operation))
    shiftImm(shiftName(in.operation), d, k);
  else
    aluRegImm(irOperationName(in.operation), d, k);
}

// add, sub, and, or, xor, mul with b in a register; returns where the result is.
int binaryWithRegister(const IrInstr& in, int d) {
  int g = loadTemp(in.b, rcx);
  int ra = tempReg(in.a);
  if (in.operation == Add && ra >= 0 && ra != d && g != d) {
    leaMemSib(d, ra, g, 1, 0);
    return d;
  }
  // Loading a into d must not destroy b.
  if (d != rax && d == g) d = rax;
  if (d == rax && g == rax && tempReg(in.a) != rax) {
    movRegReg(rcx, rax);
    g = rcx;
  }
  loadTempInto(d, in.a);
  if (in.operation == Mul)
    imulRegReg(d, g);
  else
    aluRegReg(irOperationName(in.operation), d, g);
  return d;
}

void shiftByRegister(const IrInstr& in, int d) {
  int g = loadTemp(in.b, rcx);
  if (g != rcx) movRegReg(rcx, g);
  loadTempInto(d, in.a);
  shiftCl(shiftName(in.operation), d);
}

// The dividend goes in rax (rdx:rax for the signed forms); the result is rax or rdx.
void divide(const IrInstr& in) {
  int g = loadTemp(in.b, rcx);
  if (g == rax) {
    movRegReg(rcx, rax);
    g = rcx;
  }
  loadTempInto(rax, in.a);
  bool isSigned = in.operation == Sdiv || in.operation == Srem;
  if (isSigned) {
    cqo();
    idivReg(g);
  } else {
    aluRegReg("xor", rdx, rdx);
    divReg(g);
  }
  if (in.operation == Srem || in.operation == Urem) movRegReg(rax, rdx);
}

// Does the 분기 right after the compare read its flags (no 0/1 value made)?
bool feedsBranch(const IrInstr& in) {
  const TempFacts& t = tempFacts(in.dest);
  return t.accTemp && instrAt(t.lastUse).op == IrOp::분기;
}

void selectFloatCompare(const IrInstr& in) {
  codegenState.flagsTemp = kNoTemp;
  int w = floatWidth(in.type);
  int x = floatOperand(in.a, xmm0, w);
  int y = floatOperand(in.b, xmm1, w);
  // ucomis sets ZF, PF and CF all to 1 for an unordered pair, so each test below is false
  // for a NaN operand except fne.
  if (feedsBranch(in)) {
    bool swapped = in.operation == Flt || in.operation == Fle;
    if (swapped)
      ucomis(y, x, w);
    else
      ucomis(x, y, w);
    Cond cc = Cond::FloatEq;
    if (in.operation == Fne)
      cc = Cond::FloatNe;
    else if (in.operation == Flt || in.operation == Fgt)
      cc = Cond::A;
    else if (in.operation == Fle || in.operation == Fge)
      cc = Cond::Ae;
    codegenState.pendingCc = cc;
    codegenState.pendingCcTemp = in.dest;
    return;
  }
  if (in.operation == Feq || in.operation == Fne) {
    bool eq = in.operation == Feq;
    ucomis(x, y, w);
    setcc(eq ? Cond::E : Cond::Ne, rax);
    setcc(eq ? Cond::Np : Cond::P, rcx);
    zeroExtendReg(rax, rax, 8);
    zeroExtendReg(rcx, rcx, 8);
    aluRegReg(eq ? "and" : "or", rax, rcx);
  } else {
    bool swapped = in.operation == Flt || in.operation == Fle;
    bool orEqual = in.operation == Fle || in.operation == Fge;
    if (swapped)
      ucomis(y, x, w);
    else
      ucomis(x, y, w);
    setcc(orEqual ? Cond::Ae : Cond::A, rax);
    zeroExtendReg(rax, rax, 8);
    finishResult(in.dest, rax);
    codegenState.flagsCc = orEqual ? Cond::Ae : Cond::A;  // setcc, movzx and mov keep the flags
    codegenState.flagsTemp = in.dest;
    return;
  }
  finishResult(in.dest, rax);
}

}  // namespace

void selectBinary(const IrInstr& in) {
  if (isFloatOperation(in.operation)) return selectFloatBinary(in);
  int d = destReg(in.dest);
  if (isIntegerDivision(in.operation) && tempFacts(in.b).immFolded) {
    divideByConstant(in, tempFacts(in.b).immValue);
    d = rax;
  } else if (tempFacts(in.b).immFolded)
    binaryWithImmediate(in, d);
  else if (isIntegerShift(in.operation))
    shiftByRegister(in, d);
  else if (isIntegerDivision(in.operation)) {
    divide(in);
    d = rax;
  } else
    d = binaryWithRegister(in, d);
  normalizeInt(d, typeOfTemp(in.dest));
  finishResult(in.dest, d);
}

void selectCompare(const IrInstr& in) {
  codegenState.flagsTemp = kNoTemp;
  if (isFloatOperation(in.operation)) return selectFloatCompare(in);
  const TempFacts& b = tempFacts(in.b);
  if (b.immFolded) {
    aluRegImm("cmp", loadTemp(in.a, rax), b.immValue);
  } else {
    RegPair p = loadTwo(in.a, in.b, rax, rcx);
    aluRegReg("cmp", p.first, p.second);
  }
  Cond c = condName(in.operation);
  if (feedsBranch(in)) {
    // The branch right after reads the flags: no 0/1 value is made.
    codegenState.pendingCc = c;
    codegenState.pendingCcTemp = in.dest;
    return;
  }
  int d = destReg(in.dest);
  setcc(c, d);
  zeroExtendReg(d, d, 8);
  finishResult(in.dest, d);
  codegenState.flagsCc = c;  // setcc, movzx and mov keep the flags
  codegenState.flagsTemp = in.dest;
}

}  // namespace sop
