// Register and condition numbers as the processor encodes them. Registers: bit 3 goes into a
// REX bit, bits 0 to 2 into ModRM or SIB; the xmm registers use the same numbers 0 to 15.
#pragma once
#include <cstdint>

namespace sop {

enum Reg : int {
  rax = 0,
  rcx = 1,
  rdx = 2,
  rbx = 3,
  rsp = 4,
  rbp = 5,
  rsi = 6,
  rdi = 7,
  r8 = 8,
  r9 = 9,
  r10 = 10,
  r11 = 11,
  r12 = 12,
  r13 = 13,
  r14 = 14,
  r15 = 15,
};

enum Xmm : int {
  xmm0 = 0,
  xmm1,
  xmm2,
  xmm3,
  xmm4,
  xmm5,
  xmm6,
  xmm7,
  xmm8,
  xmm9,
  xmm10,
  xmm11,
  xmm12,
  xmm13,
  xmm14,
  xmm15,
};

// A memory base of -1 addresses relative to the next instruction (RIP-relative).
constexpr int ripBase = -1;

// The processor's condition numbers, named by their mnemonic suffix (jcc is 0x80 + cc, setcc
// 0x90 + cc); a condition and its inverse differ in the lowest bit. The last three are not
// processor conditions and neither setcc nor jcc takes them: what ucomis leaves for a branch
// after a float == or != (equal and ordered, ZF = 1 and PF = 0; not equal or unordered), which
// takes two jumps, and no condition at all.
enum class Cond : uint8_t {
  B = 2,
  Ae = 3,
  E = 4,
  Ne = 5,
  Be = 6,
  A = 7,
  P = 10,
  Np = 11,
  L = 12,
  Ge = 13,
  Le = 14,
  G = 15,
  FloatEq = 16,
  FloatNe = 17,
  None = 255,
};

}  // namespace sop
