// Division and remainder by constants, run under Wine: for every integer width and
// signedness, each class of divisor (1, -1, powers of two and their negatives, small and large
// odd numbers, the type's extremes) against dividends at the edges of the range and in
// between. Each result must equal both the value computed here and the result of the divide
// instruction on the same operands (a divisor used twice is not folded and goes through
// idiv/div).
#include <random>

#include "isel_fixture.h"

namespace sop::testing {
namespace {

class DivideRun : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    SOP_REQUIRE_TOOL(tools::wine, "wine");
  }
};

struct Width {
  TypeId type;
  int bits;
  bool isSigned;
};

// v as a value of the type: truncated and extended as registers keep it.
int64_t wrap(__int128 v, const Width& w) {
  if (w.bits == 64) return static_cast<int64_t>(static_cast<uint64_t>(v));
  uint64_t mask = (uint64_t{1} << w.bits) - 1;
  uint64_t low = static_cast<uint64_t>(v) & mask;
  if (w.isSigned && (low >> (w.bits - 1)) & 1) return static_cast<int64_t>(low | ~mask);
  return static_cast<int64_t>(low);
}

// Truncating quotient and remainder of the type (narrow signed MIN / -1 wraps).
std::pair<int64_t, int64_t> divmod(int64_t x, int64_t d, const Width& w) {
  if (w.isSigned) {
    __int128 q = static_cast<__int128>(x) / d;
    __int128 r = static_cast<__int128>(x) % d;
    return {wrap(q, w), wrap(r, w)};
  }
  uint64_t ux = static_cast<uint64_t>(x), ud = static_cast<uint64_t>(d);
  return {wrap(ux / ud, w), wrap(ux % ud, w)};
}

TEST_F(DivideRun, EveryDivisorClassMatchesTheDivideInstruction) {
  const Width widths[] = {
      {kInteger, 64, true},        {kMidInteger, 32, true},       {kShortInteger, 16, true},
      {kSmallInteger, 8, true},    {kUnsignedInteger, 64, false}, {kUnsignedMid, 32, false},
      {kUnsignedShort, 16, false}, {kUnsignedSmall, 8, false},
  };
  std::mt19937_64 random(25);
  for (const Width& w : widths) {
    SCOPED_TRACE(typeAt(w.type).name);
    int64_t lo = w.isSigned ? wrap(__int128{1} << (w.bits - 1), w) : 0;
    int64_t hi = wrap((__int128{1} << (w.bits - (w.isSigned ? 1 : 0))) - 1, w);
    std::vector<int64_t> divisors = {1, 2, 3, 7, 10, 16, 641, hi, hi - 1, hi / 3 | 1};
    for (int k = 1; k < w.bits; k++) divisors.push_back(wrap(__int128{1} << k, w));
    if (w.isSigned) {
      for (int64_t d : {-2, -3, -7, -10, -16, -641}) divisors.push_back(d);
      divisors.push_back(lo);
      divisors.push_back(lo + 1);
      if (w.bits < 64) divisors.push_back(-1);  // 64-bit -1 stays idiv, which faults on MIN
    } else {
      divisors.push_back(wrap((__int128{1} << (w.bits - 1)) + 1, w));
      divisors.push_back(wrap((__int128{1} << (w.bits - 1)) + 12345, w));
    }
    for (int i = 0; i < 6; i++) divisors.push_back(wrap(random(), w) | 1);
    std::vector<int64_t> dividends = {0, 1, 2, 3, 7, 9, 10, 11, 100, 641, hi, hi - 1, lo, lo + 1};
    if (w.isSigned)
      for (int64_t x : {-1, -2, -3, -7, -9, -10, -11, -100, -641}) dividends.push_back(x);
    for (int i = 0; i < 8; i++) dividends.push_back(wrap(random(), w));
    for (int i = 0; i < 4; i++) dividends.push_back(wrap(random() >> (random() % 60), w));

    beginProgram();
    int checks = 0;
    std::string failures;
    auto check = [&](Temp value, int64_t expected) {
      checks++;
      const char* ok = newLabel("ok");
      const char* bad = newLabel("bad");
      emitBranch(emitCompare(IrOperation::Eq, value, emitConst(w.type, expected), w.type), ok, bad);
      emitLabel(bad);
      emitReturn(emitConst(kInteger, checks));
      emitLabel(ok);
    };
    std::vector<std::string> names;
    for (int64_t& v : divisors) v = wrap(v, w);
    for (int64_t& v : dividends) v = wrap(v, w);
    for (int64_t d : divisors) {
      for (int64_t x : dividends) {
        if (d == 0 || (d == -1 && w.bits == 64)) continue;
        auto [q, r] = divmod(x, d, w);
        IrOperation div = w.isSigned ? IrOperation::Sdiv : IrOperation::Udiv;
        IrOperation rem = w.isSigned ? IrOperation::Srem : IrOperation::Urem;
        Temp a = emitConst(w.type, x);
        Temp shared = emitConst(w.type, d);  // two uses: not folded, idiv/div
        Temp byInstruction = emitBinary(w.type, div, a, shared);
        Temp remByInstruction = emitBinary(w.type, rem, a, shared);
        Temp quotient = emitBinary(w.type, div, a, emitConst(w.type, d));
        Temp remainder = emitBinary(w.type, rem, a, emitConst(w.type, d));
        for (auto [value, expected, what] :
             {std::tuple{quotient, q, "/"}, std::tuple{remainder, r, "%"},
              std::tuple{byInstruction, q, "/ (div)"},
              std::tuple{remByInstruction, r, "% (div)"}}) {
          check(value, expected);
          names.push_back(std::to_string(x) + " " + what + " " + std::to_string(d));
        }
      }
    }
    emitReturn(emitConst(kInteger, 0));
    end();
    // Exit codes are 8 bits wide: checks past 255 report modulo 256, so name every candidate.
    RunResult result = buildAndRun();
    if (result.exitCode != 0) {
      std::string which;
      for (size_t i = result.exitCode - 1; i < names.size(); i += 256) which += names[i] + "; ";
      ADD_FAILURE() << "check " << result.exitCode << " (mod 256) failed: " << which
                    << result.output;
    }
    resetCompilerState();
  }
}

}  // namespace
}  // namespace sop::testing
