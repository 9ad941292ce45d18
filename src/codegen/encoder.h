// The x86-64 encoder: one call per machine instruction, appended to `codeBuf`, which becomes
// the `.text` section. There is no assembler text and no instruction list.
//
// The shortest form is chosen where it is known at once: a memory operand takes no
// displacement byte for 0 (except on rbp and r13), one byte from -128 to 127 and four beyond
// (RIP-relative ones always four); an arithmetic or multiply immediate from -128 to 127 takes
// one byte. Calls and RIP-relative references are rel32 and patched in place. A jump to a
// label of its own function is emitted long and sized when the function ends (see
// finishFunctionLabels), which may move the function's code up; nothing outside the function
// moves.
//
// Register operands are numbers (registers.h), widths are bits (8, 16, 32, 64; the SSE forms
// take 64 for the `sd` and 32 for the `ss` instructions). Label, import and symbol names are
// held as `const char*` without copying: pass texts that live for the whole compilation
// (the text arena or literals).
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bytes/byte_buf.h"
#include "codegen/registers.h"

namespace sop {

enum FixupKind : int64_t {
  FixupLabel = 0,      // a label in codeBuf (jumps, direct calls); patched by resolveLabelFixups
  FixupImport = 1,     // the import-address-table slot of a DLL function
  FixupString = 2,     // string literal number `addend` in .rdata
  FixupGlobal = 3,     // a global variable in .data
  FixupFunction = 4,   // the code address of a function (taking its address)
  FixupSwapSlot = 5,   // a function's slot in the hot-swap table in .data
  FixupSwapEntry = 6,  // 64-bit absolute function address stored in .data
  FixupPositionTable = 7,  // 64-bit absolute address of the position table, stored in .data
  FixupConstant = 8,       // the float constant at offset `addend` of the pool (constant_pool.h)
};

struct Fixup {
  int64_t position;  // offset of the field to patch, in codeBuf (or in .data for data fixups)
  FixupKind kind;
  const char* name;  // label, import, global or function; null for FixupString
  int64_t addend;    // the string-literal index (FixupString), the pool offset (FixupConstant)
};

// Name -> offset dictionaries (labels here, globals and hot-swap slots in the image writer).
using OffsetTable = std::unordered_map<std::string_view, int64_t>;

// ---- State of the code buffer: one place, made new by resetEncoder. ----

extern ByteBuf codeBuf;                 // offset 0 = first byte of .text
extern OffsetTable labelTable;          // function label -> offset in codeBuf, program-wide
extern std::vector<Fixup> labelFixups;  // FixupLabel fixups to function labels, in order
extern std::vector<Fixup> codeFixups;   // every other kind of fixup that lies in codeBuf

void resetEncoder();

inline void emitByte(uint64_t v) { putU8(codeBuf, v & 0xFF); }
inline void emitU32(uint64_t v) { putU32(codeBuf, v); }
inline void emitU64(uint64_t v) { putU64(codeBuf, v); }
inline int64_t codeLength() { return codeBuf.length; }

// ---- Basic encoding steps ----

// 0x40 | w<<3 | R | X | B, emitted only when it differs from 0x40 or `force` is set. Pass 0
// for a field the instruction lacks; a RIP-relative base (-1) counts as 0.
void emitRex(int w, int reg, int index, int base, bool force = false);
void emitModRm(int mod, int reg, int rm);
// (base + disp32), or RIP-relative for base -1; rsp and r12 as base need the SIB byte 24.
void emitMem(int reg, int base, int64_t disp);
// (base + index*scale + disp32); scales other than 1, 2, 4, 8 encode as 1.
void emitMemSib(int reg, int base, int index, int scale, int64_t disp);
void emitImm32(int64_t v);

// ---- Integer instructions ----

// Below 2^32: the 32-bit move (upper half cleared). Negative down to -2^31 without force64:
// the sign-extended C7 form. Otherwise the ten-byte move of a 64-bit immediate.
void movRegImm(int dst, int64_t value, bool force64);
void movRegReg(int dst, int src);
void loadMem(int dst, int base, int64_t disp, int width, bool isSigned);
void loadMemSib(int dst, int base, int index, int scale, int64_t disp, int width, bool isSigned);
void storeMem(int base, int64_t disp, int src, int width);
void storeMemSib(int base, int index, int scale, int64_t disp, int src, int width);
void storeImm(int base, int64_t disp, int64_t imm, int width);
void storeImmSib(int base, int index, int scale, int64_t disp, int64_t imm, int width);
void leaMem(int dst, int base, int64_t disp);
void leaMemSib(int dst, int base, int index, int scale, int64_t disp);
void signExtendReg(int dst, int src, int fromWidth);
void zeroExtendReg(int dst, int src, int fromWidth);
// op: "add", "or", "and", "sub", "xor"; any other name is "cmp".
void aluRegReg(const char* op, int dst, int src);
void aluRegImm(const char* op, int dst, int64_t imm32);
void imulRegReg(int dst, int src);
void imulRegImm(int dst, int src, int64_t imm32);
// op: "shr", "sar"; any other name is "shl".
void shiftImm(const char* op, int reg, int64_t count);
void shiftCl(const char* op, int reg);
void cqo();
void idivReg(int reg);
void divReg(int reg);
// rdx:rax = rax * reg, signed (imul) or unsigned (mul): rdx gets the high 64 bits.
void imulWideReg(int reg);
void mulWideReg(int reg);
void negReg(int reg);
void notReg(int reg);
void testRegReg(int a, int b);
void setcc(Cond cc, int reg);
void pushReg(int reg);
void popReg(int reg);
void ret();
void subRspImm(int64_t n);
void callReg(int reg);

// ---- Control transfers and RIP-relative references (32-bit field 0 plus a fixup) ----

void jmpLabel(const char* label);
void jccLabel(Cond cc, const char* label);
void callLabel(const char* label);
void callImport(const char* importName);
void callSwapSlot(const char* functionName);
void leaRip(int dst, FixupKind kind, const char* name, int64_t addend);
void loadRip(int dst, FixupKind kind, const char* name, int64_t addend);

// ---- SSE instructions (xmm registers by number) ----

void movapsRegReg(int dst, int src);
void movupsLoad(int xmm, int base, int64_t disp);
void movupsStore(int base, int64_t disp, int xmm);
void movqToXmm(int xmm, int gpr);
void movqFromXmm(int gpr, int xmm, int width);
void movsLoad(int xmm, int base, int64_t disp, int width);
void movsStore(int base, int64_t disp, int xmm, int width);
void movsLoadSib(int xmm, int base, int index, int scale, int64_t disp, int width);
// movsd/movss xmm, [rip + the pool entry at poolOffset]
void movsLoadConstant(int xmm, int64_t poolOffset, int width);
void xorpsRegReg(int dst, int src);
void movsStoreSib(int base, int index, int scale, int64_t disp, int xmm, int width);
// op: "sub", "mul", "div"; any other name is "add".
void sseArith(const char* op, int dst, int src, int width);
void ucomis(int a, int b, int width);
void cvtIntToFloat(int xmm, int gpr, int width);
void cvtFloatToInt(int gpr, int xmm, int width);
void cvtDoubleToSingle(int dst, int src);
void cvtSingleToDouble(int dst, int src);

// ---- Labels ----
//
// A name that begins with "." is a label of the function being emitted; any other name is a
// function's entry, known program-wide.

// Maps `name` to the current code length; a second definition is an internal error. A
// function label first finishes the labels of the function before it.
void defineLabel(const char* name);
// jmp (cc -1) or jcc to `name`: to a local label, sized when the function ends; to a function
// label, always rel32.
void emitLocalJump(int cc, const char* name);
// The rel32 placeholder of a reference to `name` at the current position, patched when the
// function ends (a local label) or by resolveLabelFixups (a function label).
void emitLabelField(const char* name);
// Offset of a defined function label, or of a local label of the current function; else -1.
int64_t labelOffset(const char* name);
// Ends the current function: chooses the size of every jump to its local labels, moves the
// code up over the bytes saved (with the offsets recorded inside the function: labels,
// fixups, the frame record, the prologue steps and the source map) and patches every reference.
// A referenced label that was never defined is an internal error. The labels stay readable
// through labelOffset until the next function label.
void finishFunctionLabels();
// Where an offset recorded inside the function just finished lies now.
int64_t movedCodeOffset(int64_t offset);
// Finishes the last function and patches every FixupLabel field to a function label with
// target - (position + 4); runs once, after the last function. A label that was never defined
// is an internal error.
void resolveLabelFixups();

}  // namespace sop
