// Calls, returns and variable arguments in the Windows x64 convention, used alike for the
// program's own functions and for DLL functions. Every argument is one 8-byte word: the IR
// passes aggregates as the address of a caller-made copy.
#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "platform/settings.h"

namespace sop {

namespace {

bool calleeIsVariadic(const IrInstr& in) {
  return in.type >= 0 && isFunction(in.type) && typeAt(in.type).isVariadic != 0;
}

void emitCallInstruction(const IrInstr& in) {
  if (!in.name)
    callReg(loadTemp(in.a, r11));
  else if (in.isExternal)
    callImport(in.name);
  else if (hotSwap)
    callSwapSlot(in.name);  // through the function's slot, which 교체 may rewrite
  else
    callLabel(in.name);
}

}  // namespace

void lowerCall(const IrInstr& in) {
  const std::vector<Temp>& pool = irModule().argPool;
  auto arg = [&](int64_t i) { return pool[in.argStart + i]; };
  // Stack arguments first: they pass through rax, which the register arguments must not need.
  for (int64_t i = 4; i < in.argCount; i++) storeMem(rsp, 8 * i, loadTemp(arg(i), rax), 64);
  bool variadic = calleeIsVariadic(in);
  for (int64_t i = 0; i < in.argCount && i < 4; i++) {
    Temp t = arg(i);
    TypeId type = typeOfTemp(t);
    if (!isFloat(type)) {
      loadTempInto(argRegs[i], t);
      continue;
    }
    loadFloatInto(static_cast<int>(i), t, floatWidth(type));
    // A variadic callee finds its arguments in the integer registers' home slots.
    if (variadic) loadTempInto(argRegs[i], t);
  }
  emitCallInstruction(in);
  codegenState.raxTemp = kNoTemp;
  if (in.dest < 0) return;
  TypeId type = typeOfTemp(in.dest);
  if (isFloat(type)) {
    storeFloatResult(in.dest, xmm0, floatWidth(type));
  } else {
    normalizeInt(rax, type);
    finishResult(in.dest, rax);
  }
}

void lowerReturn(const IrInstr& in) {
  if (in.a >= 0) {
    TypeId type = typeOfTemp(in.a);
    if (isFloat(type))
      loadFloatInto(xmm0, in.a, floatWidth(type));
    else if (tempFacts(in.a).immFolded)
      movRegImm(rax, tempFacts(in.a).immValue, false);
    else
      loadTempInto(rax, in.a);
  } else {
    // A function without a value still returns 0 in rax.
    movRegImm(rax, 0, false);
  }
  emitEpilogue();
  codegenState.raxTemp = kNoTemp;
}

void lowerVarArg(const IrInstr& in) {
  // Variable argument n is the word at rbp + 16 + 8 * (paramCount + n): the home slots and
  // the caller's stack arguments are one array.
  loadTempInto(rax, in.a);
  movRegImm(rdx, 8, false);
  imulRegReg(rax, rdx);
  leaMem(rcx, rbp, 8 * codegenState.fn->paramCount + 16);
  aluRegReg("add", rax, rcx);
  loadMem(rax, rax, 0, 64, true);
  finishResult(in.dest, rax);
}

}  // namespace sop
