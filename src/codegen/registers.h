// Register numbers as the processor encodes them: bit 3 goes into a REX bit, bits 0 to 2
// into ModRM or SIB. The xmm registers use the same numbers 0 to 15.
#pragma once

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

}  // namespace sop
