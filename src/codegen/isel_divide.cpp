// Division and remainder by a constant without a divide instruction: shifts for powers of
// two, a mask for an unsigned remainder, otherwise a multiplication by a fixed-point inverse
// of the divisor whose high half, shifted, is the quotient. Every value is worked on as the
// 64-bit word it is kept as (narrow integers extended by their type), so one set of
// constants serves every width; the caller extends the result by the result type, which
// keeps the truncation of narrow quotients (a 중간정수 -2^31 / -1 is -2^31 again).
//
// A 64-bit signed division by -1 is not handed here: idiv faults on INT64_MIN / -1, and the
// program must fault there as before. Division by zero is never folded either.
#include "codegen/codegen.h"
#include "codegen/encoder.h"

namespace sop {

namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;

bool isPowerOfTwo(u64 v) { return v != 0 && (v & (v - 1)) == 0; }
int log2Of(u64 v) { return 63 - __builtin_clzll(v); }

struct Magic {
  u64 multiplier;
  int shift;
  bool add;  // unsigned only: the multiplier needs 65 bits, its top bit is added back
};

// The smallest multiplier m = ceil(2^(64+s) / |d|) whose error stays below one step for every
// signed dividend (|d| ≥ 2, not a power of two).
Magic signedMagic(int64_t d) {
  u64 ad = d < 0 ? u64{0} - static_cast<u64>(d) : static_cast<u64>(d);
  const u64 two63 = u64{1} << 63;
  u64 t = two63 + (static_cast<u64>(d) >> 63);
  u64 anc = t - 1 - t % ad;
  int p = 63;
  u64 q1 = two63 / anc, r1 = two63 - q1 * anc;
  u64 q2 = two63 / ad, r2 = two63 - q2 * ad;
  u64 delta;
  do {
    p++;
    q1 *= 2;
    r1 *= 2;
    if (r1 >= anc) {
      q1++;
      r1 -= anc;
    }
    q2 *= 2;
    r2 *= 2;
    if (r2 >= ad) {
      q2++;
      r2 -= ad;
    }
    delta = ad - r2;
  } while (q1 < delta || (q1 == delta && r1 == 0));
  u64 m = q2 + 1;
  if (d < 0) m = u64{0} - m;
  return Magic{m, p - 64, false};
}

// The same for an unsigned divisor (not a power of two, below 2^63): when the exact multiplier
// needs 65 bits, `add` is set and its low 64 bits are returned.
Magic unsignedMagic(u64 d) {
  for (int s = 0; s < 64; s++) {
    // m = ceil(2^(64+s) / d) is exact for every 64-bit dividend when m·d - 2^(64+s) ≤ 2^s.
    u128 pow = u128{1} << (64 + s);
    u128 m = pow / d + (pow % d != 0);
    if (m * d - pow > (u128{1} << s)) continue;
    if (m >> 64 == 0) return Magic{static_cast<u64>(m), s, false};
    return Magic{static_cast<u64>(m), s, true};
  }
  return Magic{0, 0, false};  // not reached for d ≥ 3
}

// rax = x - rax·d, with the quotient in rax and x in register xr (never rax or rdx).
void remainderFromQuotient(int xr, int64_t d) {
  if (fitsImm32(d)) {
    imulRegImm(rax, rax, d);
  } else {
    movRegImm(rdx, d, false);
    imulRegReg(rax, rdx);
  }
  negReg(rax);
  aluRegReg("add", rax, xr);
}

// Signed x / d or x % d, d ∉ {0}; d = -1 only for narrow types. Result in rax.
void signedByConstant(int xr, int64_t d, bool remainder) {
  u64 ad = d < 0 ? u64{0} - static_cast<u64>(d) : static_cast<u64>(d);
  if (ad == 1) {
    if (remainder) {
      aluRegReg("xor", rax, rax);
    } else {
      if (xr != rax) movRegReg(rax, xr);
      if (d < 0) negReg(rax);
    }
    return;
  }
  if (isPowerOfTwo(ad)) {
    // Truncation toward zero: a negative dividend is biased by 2^k - 1 before the shift.
    int k = log2Of(ad);
    movRegReg(rax, xr);
    movRegReg(rdx, xr);
    shiftImm("sar", rdx, 63);
    shiftImm("shr", rdx, 64 - k);
    aluRegReg("add", rax, rdx);
    if (remainder) {
      // x - (biased x with its low k bits cleared)
      int64_t mask = static_cast<int64_t>(u64{0} - ad);
      if (fitsImm32(mask)) {
        aluRegImm("and", rax, mask);
      } else {
        movRegImm(rdx, mask, false);
        aluRegReg("and", rax, rdx);
      }
      negReg(rax);
      aluRegReg("add", rax, xr);
      return;
    }
    shiftImm("sar", rax, k);
    if (d < 0) negReg(rax);
    return;
  }
  Magic m = signedMagic(d);
  movRegImm(rax, static_cast<int64_t>(m.multiplier), false);
  imulWideReg(xr);
  bool negativeMultiplier = static_cast<int64_t>(m.multiplier) < 0;
  if (d > 0 && negativeMultiplier) aluRegReg("add", rdx, xr);
  if (d < 0 && !negativeMultiplier) aluRegReg("sub", rdx, xr);
  if (m.shift > 0) shiftImm("sar", rdx, m.shift);
  // Plus one for a negative quotient: rounds toward zero.
  movRegReg(rax, rdx);
  shiftImm("shr", rax, 63);
  aluRegReg("add", rax, rdx);
  if (remainder) remainderFromQuotient(xr, d);
}

// Unsigned x / d or x % d, d ≠ 0. Result in rax.
void unsignedByConstant(int xr, u64 d, bool remainder) {
  if (isPowerOfTwo(d)) {
    int k = log2Of(d);
    movRegReg(rax, xr);
    if (remainder) {
      int64_t mask = static_cast<int64_t>(d - 1);
      if (d == 1) {
        aluRegReg("xor", rax, rax);
      } else if (fitsImm32(mask)) {
        aluRegImm("and", rax, mask);
      } else {
        movRegImm(rdx, mask, false);
        aluRegReg("and", rax, rdx);
      }
    } else if (k > 0) {
      shiftImm("shr", rax, k);
    }
    return;
  }
  if (d >> 63) {
    // The quotient is 0 or 1.
    movRegImm(rdx, static_cast<int64_t>(d), false);
    aluRegReg("cmp", xr, rdx);
    setcc(Cond::Ae, rax);
    zeroExtendReg(rax, rax, 8);
    if (remainder) {
      // x - d when the quotient is 1: the mask -q selects d.
      negReg(rax);
      aluRegReg("and", rax, rdx);
      negReg(rax);
      aluRegReg("add", rax, xr);
    }
    return;
  }
  Magic m = unsignedMagic(d);
  movRegImm(rax, static_cast<int64_t>(m.multiplier), false);
  mulWideReg(xr);
  if (m.add) {
    // q = (((x - hi) >> 1) + hi) >> (s - 1), the 65th multiplier bit without overflow.
    movRegReg(rax, xr);
    aluRegReg("sub", rax, rdx);
    shiftImm("shr", rax, 1);
    aluRegReg("add", rax, rdx);
    if (m.shift > 1) shiftImm("shr", rax, m.shift - 1);
  } else {
    movRegReg(rax, rdx);
    if (m.shift > 0) shiftImm("shr", rax, m.shift);
  }
  if (remainder) remainderFromQuotient(xr, static_cast<int64_t>(d));
}

}  // namespace

bool dividesByConstantWell(IrOperation op, int64_t divisor, TypeId resultType) {
  if (divisor == 0) return false;
  bool isSigned = op == IrOperation::Sdiv || op == IrOperation::Srem;
  bool wide = resultType < 0 || !isInteger(resultType) || typeBits(resultType) >= 64;
  // INT64_MIN / -1 and INT64_MIN % -1 fault in idiv; that stays as it was.
  return !(isSigned && wide && divisor == -1);
}

void divideByConstant(const IrInstr& in, int64_t divisor) {
  // The dividend stays in a register other than rax and rdx for the whole sequence.
  int xr = loadTemp(in.a, rcx);
  if (xr == rax || xr == rdx) {
    movRegReg(rcx, xr);
    xr = rcx;
  }
  bool remainder = in.operation == IrOperation::Srem || in.operation == IrOperation::Urem;
  if (in.operation == IrOperation::Sdiv || in.operation == IrOperation::Srem)
    signedByConstant(xr, divisor, remainder);
  else
    unsignedByConstant(xr, static_cast<u64>(divisor), remainder);
  codegenState.raxTemp = kNoTemp;
}

}  // namespace sop
