// Selection of 변환: integer widening and narrowing, integer to float (with the halving
// path for unsigned values of 2^63 and above), float to integer, and between the two float
// widths.
#include <string>

#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "lexer/diagnostics.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

void selectIntegerResize(const IrInstr& in) {
  TypeId to = typeOfTemp(in.dest);
  int bits = isInteger(to) ? static_cast<int>(typeBits(to)) : 64;
  int d = destReg(in.dest);
  if (bits < 64) {
    int r = loadTemp(in.a, rax);
    if (typeSigned(to))
      signExtendReg(d, r, bits);
    else
      zeroExtendReg(d, r, bits);
  } else {
    // Widening to 64 bits: the value is kept extended already.
    loadTempInto(d, in.a);
  }
  finishResult(in.dest, d);
}

// cvtsi2s* reads a signed 64-bit source. A value with the top bit set is halved with its
// lowest bit kept (so rounding stays right), converted, and doubled.
void unsignedToFloatPath(int x, int w, Temp t) {
  const char* name = codegenState.fn->name;
  std::string slow = formatText(".%s.u2f%lld", name, static_cast<long long>(t));
  const char* slowLabel = saveText(slow);
  const char* endLabel = saveText(slow + "e");
  testRegReg(rax, rax);
  jccLabel(Cond::L, slowLabel);
  cvtIntToFloat(x, rax, w);
  jmpLabel(endLabel);
  defineLabel(slowLabel);
  movRegReg(rcx, rax);
  movRegImm(rdx, 1, false);
  aluRegReg("and", rcx, rdx);
  emitByte(0x48);  // shr rax, 1
  emitByte(0xD1);
  emitByte(0xE8);
  aluRegReg("or", rax, rcx);
  cvtIntToFloat(x, rax, w);
  sseArith("add", x, x, w);
  defineLabel(endLabel);
}

void selectIntToFloat(const IrInstr& in, bool isUnsigned) {
  int w = floatWidth(typeOfTemp(in.dest));
  int x = floatDest(in.dest);
  loadTempInto(rax, in.a);
  if (isUnsigned)
    unsignedToFloatPath(x, w, in.dest);
  else
    cvtIntToFloat(x, rax, w);
  codegenState.raxTemp = kNoTemp;
  storeFloatResult(in.dest, x, w);
}

void selectFloatToInt(const IrInstr& in) {
  int w = floatWidth(typeOfTemp(in.a));
  cvtFloatToInt(rax, floatOperand(in.a, xmm0, w), w);
  normalizeInt(rax, typeOfTemp(in.dest));
  finishResult(in.dest, rax);
}

void selectFloatResize(const IrInstr& in, bool widen) {
  int x = floatDest(in.dest);
  if (widen) {
    cvtSingleToDouble(x, floatOperand(in.a, xmm0, 32));
    storeFloatResult(in.dest, x, 64);
  } else {
    cvtDoubleToSingle(x, floatOperand(in.a, xmm0, 64));
    storeFloatResult(in.dest, x, 32);
  }
}

}  // namespace

void selectConvert(const IrInstr& in) {
  using enum IrOperation;
  IrOperation n = in.operation;
  if (n == Sext || n == Zext || n == Trunc) return selectIntegerResize(in);
  if (n == Sitofp) return selectIntToFloat(in, false);
  if (n == Uitofp) return selectIntToFloat(in, true);
  if (n == Fptosi) return selectFloatToInt(in);
  if (n == Fpext) return selectFloatResize(in, true);
  selectFloatResize(in, false);  // fptrunc
}

}  // namespace sop
