// The SSE instructions. Prefix order: 66/F2/F3 first, then REX, then 0F and the opcode. A REX
// without W is emitted only when a register number is 8 or more, so xmm8 to xmm15 (the
// callee-saved xmm registers the allocator hands out) encode like the others.
#include "codegen/encoder.h"
#include "codegen/encoder_forms.h"

namespace sop {

namespace {
// [prefix] REX 0F op ModRM(11, reg, rm); `prefix` 0 means none.
void emitSseRegReg(uint8_t prefix, int w, uint8_t opcode, int reg, int rm) {
  if (prefix) emitByte(prefix);
  emitRex(w, reg, 0, rm);
  emitByte(0x0F);
  emitByte(opcode);
  emitModRm(3, reg, rm);
}

void emitSseMem(uint8_t prefix, uint8_t opcode, int xmm, int base, int64_t disp) {
  if (prefix) emitByte(prefix);
  emitRex(0, xmm, 0, base);
  emitByte(0x0F);
  emitByte(opcode);
  emitMem(xmm, base, disp);
}

void emitSseMemSib(uint8_t prefix, uint8_t opcode, int xmm, int base, int index, int scale,
                   int64_t disp) {
  if (prefix) emitByte(prefix);
  emitRex(0, xmm, index, base);
  emitByte(0x0F);
  emitByte(opcode);
  emitMemSib(xmm, base, index, scale, disp);
}

// movd (32) or movq (64) between a general register and an xmm register.
int moveWidthW(int width) {
  if (width != 32 && width != 64) badWidth(width);
  return width == 64;
}
}  // namespace

void movapsRegReg(int dst, int src) { emitSseRegReg(0, 0, 0x28, dst, src); }

// Clears a register (xorps x, x) without waiting for its old value.
void xorpsRegReg(int dst, int src) { emitSseRegReg(0, 0, 0x57, dst, src); }

void movupsLoad(int xmm, int base, int64_t disp) { emitSseMem(0, 0x10, xmm, base, disp); }

void movupsStore(int base, int64_t disp, int xmm) { emitSseMem(0, 0x11, xmm, base, disp); }

void movqToXmm(int xmm, int gpr) { emitSseRegReg(0x66, 1, 0x6E, xmm, gpr); }

void movqFromXmm(int gpr, int xmm, int width) {
  emitSseRegReg(0x66, moveWidthW(width), 0x7E, xmm, gpr);
}

void movsLoad(int xmm, int base, int64_t disp, int width) {
  emitSseMem(ssePrefix(width), 0x10, xmm, base, disp);
}

void movsStore(int base, int64_t disp, int xmm, int width) {
  emitSseMem(ssePrefix(width), 0x11, xmm, base, disp);
}

void movsLoadSib(int xmm, int base, int index, int scale, int64_t disp, int width) {
  emitSseMemSib(ssePrefix(width), 0x10, xmm, base, index, scale, disp);
}

void movsStoreSib(int base, int index, int scale, int64_t disp, int xmm, int width) {
  emitSseMemSib(ssePrefix(width), 0x11, xmm, base, index, scale, disp);
}

void sseArith(const char* op, int dst, int src, int width) {
  emitSseRegReg(ssePrefix(width), 0, findForm(sseArithForms, op).opcode, dst, src);
}

void ucomis(int a, int b, int width) {
  if (width != 32 && width != 64) badWidth(width);
  emitSseRegReg(width == 64 ? 0x66 : 0, 0, 0x2E, a, b);
}

void cvtIntToFloat(int xmm, int gpr, int width) {
  emitSseRegReg(ssePrefix(width), 1, 0x2A, xmm, gpr);
}

void cvtFloatToInt(int gpr, int xmm, int width) {
  emitSseRegReg(ssePrefix(width), 1, 0x2C, gpr, xmm);
}

void cvtDoubleToSingle(int dst, int src) { emitSseRegReg(0xF2, 0, 0x5A, dst, src); }

void cvtSingleToDouble(int dst, int src) { emitSseRegReg(0xF3, 0, 0x5A, dst, src); }

}  // namespace sop
