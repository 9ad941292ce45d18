// Basic encoding steps, the integer instructions and the control transfers.
#include <climits>

#include "codegen/encoder.h"
#include "codegen/encoder_forms.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {
// The REX bit of a register number; a RIP-relative base (-1) has none.
int rexBit(int reg) { return reg > 0 ? (reg >> 3) & 1 : 0; }

// x86-64 addressing holds a signed 32-bit displacement, so a larger one must stop here, before
// only its low four bytes are written.
void checkDisplacement(int64_t disp) {
  if (disp < INT32_MIN || disp > INT32_MAX)
    internalError("변위가 32비트 범위를 넘습니다: %lld", static_cast<long long>(disp));
}

// The 32-bit placeholder of a control transfer or RIP-relative reference, and its fixup.
// A label fixup is recorded before the placeholder, every other kind after it; both point at
// the field, whose final value is target - (position + 4).
void emitFixupField(FixupKind kind, const char* name, int64_t addend) {
  if (kind == FixupLabel) {
    emitLabelField(name);
    return;
  }
  emitU32(0);
  // The placeholder is already in the buffer, so its field starts four bytes back from the current
  // length.
  codeFixups.push_back(Fixup{codeLength() - 4, kind, name, addend});
}

void emitOpcode(const OpcodeBytes& op) {
  if (op.escape) emitByte(0x0F);
  emitByte(op.opcode);
}

// REX.W opcode ModRM(11, reg, rm): the register-to-register shape of most integer forms.
void emitRegRegW(const OpcodeBytes& op, int reg, int rm) {
  emitRex(1, reg, 0, rm);
  emitOpcode(op);
  emitModRm(3, reg, rm);
}

// The F7 group puts an operation number in ModRM's reg field, where other forms name a register.
// The numbers stay below 8, so they never set REX.R.
void emitF7(int extension, int reg) { emitRegRegW({false, 0xF7}, extension, reg); }
}  // namespace

// ---- Basic steps ----

void emitRex(int w, int reg, int index, int base, bool force) {
  // Bit 3 of each register number goes here and the low three bits go to ModRM or SIB, so both
  // steps must get the same registers. With w 1, reg 9 and base 0 the byte is 0x40 + 8 + 4 = 0x4C.
  int rex = 0x40 | (w & 1) << 3 | rexBit(reg) << 2 | rexBit(index) << 1 | rexBit(base);
  if (rex != 0x40 || force) emitByte(rex);
}

void emitModRm(int mod, int reg, int rm) { emitByte(mod << 6 | (reg & 7) << 3 | (rm & 7)); }

void emitImm32(int64_t v) { emitU32(static_cast<uint64_t>(v)); }

namespace {
bool fitsImm8(int64_t v) { return v >= -128 && v <= 127; }

// ModRM mod for (base + disp): none for 0 (except rbp and r13, whose mod 00 means RIP or no
// base), 8 bits when the displacement fits, else 32.
int dispMod(int base, int64_t disp) {
  // Masking with 7 catches rbp (5) and r13 (13) alike; at displacement 0 they fall through to mod
  // 1 and carry one zero byte.
  if (disp == 0 && (base & 7) != 5) return 0;
  return fitsImm8(disp) ? 1 : 2;
}

void emitDisp(int mod, int64_t disp) {
  if (mod == 1) emitByte(static_cast<uint64_t>(disp));
  if (mod == 2) emitImm32(disp);
}
}  // namespace

void emitMem(int reg, int base, int64_t disp) {
  checkDisplacement(disp);
  // Mod 00 with rm 5 means RIP plus disp32 in 64-bit code. The processor counts from the end of
  // the instruction, and the displacement is written as given.
  if (base == ripBase) {
    emitModRm(0, reg, 5);
    emitImm32(disp);
    return;
  }
  int mod = dispMod(base, disp);
  // An rm of 4 announces a SIB byte instead of naming a register, so rsp and r12 can be a base
  // only through one.
  if ((base & 7) == 4) {
    emitModRm(mod, reg, 4);
    emitByte(0x24);  // SIB: no index, base rsp/r12
  } else {
    emitModRm(mod, reg, base);
  }
  emitDisp(mod, disp);
}

void emitMemSib(int reg, int base, int index, int scale, int64_t disp) {
  if (base == ripBase) internalError("RIP 기준 주소에는 인덱스를 붙일 수 없습니다");
  // Index number 4 in the SIB byte means "no index": rsp cannot be scaled.
  if (index == rsp) internalError("rsp는 인덱스 레지스터가 될 수 없습니다");
  checkDisplacement(disp);
  int mod = dispMod(base, disp);
  emitModRm(mod, reg, 4);
  // Scale 8, index 1 and base 3 give 3<<6 | 1<<3 | 3 = 0xCB. An index of r12 also leaves 4 in the
  // low bits, but its REX.X bit keeps it a real index.
  emitByte(scaleBits(scale) << 6 | (index & 7) << 3 | (base & 7));
  emitDisp(mod, disp);
}

// ---- Moves, loads and stores ----

void movRegImm(int dst, int64_t value, bool force64) {
  // This test comes first, so force64 has no effect on values that fit 32 unsigned bits. For
  // example 5 takes the short B8 form, -1 takes C7 unless forced, and 2^32 needs the full 64-bit
  // immediate.
  if (value >= 0 && value <= 0xFFFFFFFFll) {
    emitRex(0, 0, 0, dst);
    emitByte(0xB8 + (dst & 7));
    emitImm32(value);
  } else if (!force64 && value < 0 && value >= INT32_MIN) {
    emitRex(1, 0, 0, dst);
    emitByte(0xC7);
    emitModRm(3, 0, dst);
    emitImm32(value);
  } else {
    emitRex(1, 0, 0, dst);
    emitByte(0xB8 + (dst & 7));
    emitU64(static_cast<uint64_t>(value));
  }
}

// Opcode 89 writes its reg operand into rm, so the source goes in the reg field and the arguments
// swap places.
void movRegReg(int dst, int src) { emitRegRegW({false, 0x89}, src, dst); }

void loadMem(int dst, int base, int64_t disp, int width, bool isSigned) {
  const LoadForm& form = loadForm(width, isSigned);
  emitRex(form.rexW, dst, 0, base);
  emitOpcode(form.op);
  emitMem(dst, base, disp);
}

void loadMemSib(int dst, int base, int index, int scale, int64_t disp, int width, bool isSigned) {
  const LoadForm& form = loadForm(width, isSigned);
  emitRex(form.rexW, dst, index, base);
  emitOpcode(form.op);
  emitMemSib(dst, base, index, scale, disp);
}

namespace {
// Prefix and REX of a store of register `src`; an 8-bit store of register 4 to 7 forces REX
// so that it names spl, bpl, sil or dil rather than ah to bh.
const StoreForm& beginStore(int width, int src, int base, int index) {
  const StoreForm& form = storeForm(width);
  // The 0x66 prefix has to precede REX, because the processor honours REX only directly before the
  // opcode.
  if (form.operandSize) emitByte(0x66);
  emitRex(form.rexW, src, index, base, width == 8 && src > 3);
  emitByte(form.regOpcode);
  return form;
}

const StoreForm& beginStoreImm(int width, int base, int index) {
  const StoreForm& form = storeForm(width);
  if (form.operandSize) emitByte(0x66);
  emitRex(form.rexW, 0, index, base);
  emitByte(form.immOpcode);
  return form;
}

void emitStoreImmValue(const StoreForm& form, int64_t imm) {
  // Writes the low bytes first. The 64-bit form also carries just four bytes, so its value must
  // fit a signed 32-bit integer to be stored unchanged.
  for (int i = 0; i < form.immBytes; i++) emitByte(static_cast<uint64_t>(imm) >> (8 * i));
}
}  // namespace

void storeMem(int base, int64_t disp, int src, int width) {
  beginStore(width, src, base, 0);
  emitMem(src, base, disp);
}

void storeMemSib(int base, int index, int scale, int64_t disp, int src, int width) {
  beginStore(width, src, base, index);
  emitMemSib(src, base, index, scale, disp);
}

void storeImm(int base, int64_t disp, int64_t imm, int width) {
  const StoreForm& form = beginStoreImm(width, base, 0);
  emitMem(0, base, disp);
  // The immediate is the last part of the instruction, so it must follow the ModRM, SIB and
  // displacement bytes.
  emitStoreImmValue(form, imm);
}

void storeImmSib(int base, int index, int scale, int64_t disp, int64_t imm, int width) {
  const StoreForm& form = beginStoreImm(width, base, index);
  emitMemSib(0, base, index, scale, disp);
  emitStoreImmValue(form, imm);
}

void leaMem(int dst, int base, int64_t disp) {
  emitRex(1, dst, 0, base);
  emitByte(0x8D);
  emitMem(dst, base, disp);
}

void leaMemSib(int dst, int base, int index, int scale, int64_t disp) {
  emitRex(1, dst, index, base);
  emitByte(0x8D);
  emitMemSib(dst, base, index, scale, disp);
}

void signExtendReg(int dst, int src, int fromWidth) {
  // The 8-bit rows of both extension tables set REX.W, so a REX byte is present and source
  // registers 4 to 7 mean spl to dil without forcing it.
  const ExtendForm* form = signExtendForm(fromWidth);
  if (!form) return;  // from 64 bits: nothing to do
  emitRex(form->rexW, dst, 0, src);
  emitOpcode(form->op);
  emitModRm(3, dst, src);
}

void zeroExtendReg(int dst, int src, int fromWidth) {
  const ExtendForm* form = zeroExtendForm(fromWidth);
  // A 32-bit source still emits its move when dst equals src, since that move is what clears the
  // upper half.
  if (!form) return;
  emitRex(form->rexW, dst, 0, src);
  emitOpcode(form->op);
  emitModRm(3, dst, src);
}

// ---- Arithmetic ----

void aluRegReg(const char* op, int dst, int src) {
  emitRegRegW({false, findForm(aluForms, op).regRegOpcode}, src, dst);
}

void aluRegImm(const char* op, int dst, int64_t imm32) {
  // The processor sign-extends the short immediate: 127 fits one byte, while 128 would be read
  // back as -128 and so takes four.
  bool small = fitsImm8(imm32);
  emitRegRegW({false, small ? uint8_t{0x83} : uint8_t{0x81}}, findForm(aluForms, op).immExtension,
              dst);
  if (small)
    emitByte(static_cast<uint64_t>(imm32));
  else
    emitImm32(imm32);
}

// Unlike the add and mov forms above, this opcode writes its reg operand, so dst goes in the reg
// field.
void imulRegReg(int dst, int src) { emitRegRegW({true, 0xAF}, dst, src); }

void imulRegImm(int dst, int src, int64_t imm32) {
  bool small = fitsImm8(imm32);
  emitRegRegW({false, small ? uint8_t{0x6B} : uint8_t{0x69}}, dst, src);
  if (small)
    emitByte(static_cast<uint64_t>(imm32));
  else
    emitImm32(imm32);
}

void shiftImm(const char* op, int reg, int64_t count) {
  emitRegRegW({false, 0xC1}, findForm(shiftForms, op).extension, reg);
  // A 64-bit shift uses six bits of its count, and the mask does the same here: 64 becomes 0 and
  // leaves the register unchanged.
  emitByte(count & 63);
}

void shiftCl(const char* op, int reg) {
  // The count is read from cl, so the caller must have put it in rcx first.
  emitRegRegW({false, 0xD3}, findForm(shiftForms, op).extension, reg);
}

// Copies the sign of rax through rdx. Signed division takes rdx:rax as its dividend, so this has
// to come before idivReg; divReg needs a zero rdx for a plain 64-bit dividend.
void cqo() {
  emitByte(0x48);
  emitByte(0x99);
}

// Both divisions leave the quotient in rax and the remainder in rdx, so neither register can hold
// a value that must survive.
void idivReg(int reg) { emitF7(7, reg); }
void divReg(int reg) { emitF7(6, reg); }
void imulWideReg(int reg) { emitF7(5, reg); }
void mulWideReg(int reg) { emitF7(4, reg); }
void negReg(int reg) { emitF7(3, reg); }
void notReg(int reg) { emitF7(2, reg); }

void testRegReg(int a, int b) { emitRegRegW({false, 0x85}, b, a); }

namespace {
int condCode(Cond cc) {
  // The values 0 to 15 are used directly as the low four bits of the setcc and jcc opcodes; a
  // larger one would spill into the opcode itself.
  int code = static_cast<int>(cc);
  if (code > 15) internalError("프로세서의 조건이 아닙니다: %d", code);
  return code;
}
}  // namespace

void setcc(Cond cc, int reg) {
  // Only the low byte of the register is written, so a full-width 0 or 1 needs the rest cleared or
  // extended. REX is forced so that 4 to 7 do not name ah to bh.
  emitRex(0, 0, 0, reg, reg > 3);
  emitByte(0x0F);
  emitByte(0x90 + condCode(cc));
  emitModRm(3, 0, reg);
}

void pushReg(int reg) {
  // Push and pop are 64-bit by default, so REX appears just for r8 to r15: pushing r12 gives 41
  // 54.
  emitRex(0, 0, 0, reg);
  emitByte(0x50 + (reg & 7));
}

void popReg(int reg) {
  emitRex(0, 0, 0, reg);
  emitByte(0x58 + (reg & 7));
}

void ret() { emitByte(0xC3); }

void subRspImm(int64_t n) { aluRegImm("sub", rsp, n); }

void callReg(int reg) {
  emitRex(0, 0, 0, reg);
  emitByte(0xFF);
  emitModRm(3, 2, reg);
}

// ---- Control transfers ----

void jmpLabel(const char* label) { emitLocalJump(-1, label); }

void jccLabel(Cond cc, const char* label) { emitLocalJump(condCode(cc), label); }

void callLabel(const char* label) {
  emitByte(0xE8);
  // The field must be the instruction's last four bytes, because the patched distance is measured
  // from position + 4. That holds for every RIP-relative form below too.
  emitFixupField(FixupLabel, label, 0);
}

void callImport(const char* importName) {
  emitByte(0xFF);
  emitModRm(0, 2, 5);  // call [rip + disp32]
  emitFixupField(FixupImport, importName, 0);
}

// The call reads its target from the slot each time it runs, so a new address in the slot
// redirects later calls without touching this code.
void callSwapSlot(const char* functionName) {
  emitByte(0xFF);
  emitModRm(0, 2, 5);
  emitFixupField(FixupSwapSlot, functionName, 0);
}

void leaRip(int dst, FixupKind kind, const char* name, int64_t addend) {
  emitRex(1, dst, 0, 0);
  emitByte(0x8D);
  emitModRm(0, dst, 5);
  emitFixupField(kind, name, addend);
}

// Reads the 64-bit value stored at the target, where leaRip yields the target's address.
void loadRip(int dst, FixupKind kind, const char* name, int64_t addend) {
  emitRex(1, dst, 0, 0);
  emitByte(0x8B);
  emitModRm(0, dst, 5);
  emitFixupField(kind, name, addend);
}

void movsLoadConstant(int xmm, int64_t poolOffset, int width) {
  // F2 or F3 selects the operand width and must come before REX. The pool entry has no name; its
  // offset travels as the fixup's addend.
  emitByte(ssePrefix(width));
  emitRex(0, xmm, 0, 0);
  emitByte(0x0F);
  emitByte(0x10);
  emitModRm(0, xmm, 5);
  emitFixupField(FixupConstant, nullptr, poolOffset);
}

}  // namespace sop
