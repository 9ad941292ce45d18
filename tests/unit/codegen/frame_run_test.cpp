// Whole programs built from hand-made IR, written as executables and run under Wine. Each
// program checks its own results and exits with the number of the first check that failed,
// so one Wine start covers many cases.
#include <bit>
#include <limits>
#include <string>

#include "isel_fixture.h"

namespace sop::testing {
namespace {

// Builds small programs through the IR functions, turns them into executables and judges them by
// exit code and output. The helpers emit code and don't compute anything themselves: expectTrue,
// expectEq and expectFloatEq each add a numbered check to the program, and a failed check returns
// its number. A test emits its helper functions first, then calls beginProgram, adds checks,
// closes with finishChecks, and only then calls buildAndRun. The counter checks_ links the parts,
// giving numbers while the program is being built.
class Run : public ProgramTest {
 protected:
  // The fixture's own setup runs first, then the test asks for Wine, without which the built
  // executables can't be started.
  void SetUp() override {
    ProgramTest::SetUp();
    SOP_REQUIRE_TOOL(tools::wine, "wine");
  }

  Temp c(int64_t v, TypeId t = kInteger) { return emitConst(t, v); }
  // The constant is passed as its bit pattern, so the exact double reaches the program with no
  // rounding through text.
  Temp real(double v) { return emitFloatConst(kReal, std::bit_cast<uint64_t>(v)); }
  // Passes the 32-bit pattern of the float, not that of a double: 1.5f is 0x3FC00000.
  Temp single(float v) { return emitFloatConst(kShortReal, std::bit_cast<uint32_t>(v)); }
  // The result takes the type of the left operand; the right one's type is not looked at. The type
  // decides at which width the result wraps, so give the left constant the type under test.
  Temp bin(IrOperation op, Temp a, Temp b) { return emitBinary(tempType(a), op, a, b); }
  // Calls a function of the program by name. Pass fnType where the callee is variadic or takes
  // mixed integer and float parameters, as the calls of 합 and 섞기 do.
  Temp call(const char* name, std::vector<Temp> args, TypeId ret, TypeId fnType = kNoType) {
    // A negative ret stands for a call without a result, so no temp is made for it.
    Temp r = ret >= 0 ? newTemp(ret) : kNoTemp;
    emitCall(r, name, kNoTemp, false, fnType, args);
    return r;
  }

  // Check n: exits with n unless `cond` holds.
  void expectTrue(Temp cond) {
    // Counted while the IR is built, so numbers follow the order of the calls in the test. The
    // first is 1, which leaves 0 free to mean success.
    checks_++;
    const char* ok = newLabel("ok");
    const char* bad = newLabel("bad");
    emitBranch(cond, ok, bad);
    emitLabel(bad);
    emitReturn(c(checks_));
    // The passing block is left open, so whatever the test emits next runs only if this check
    // held. That is why the exit code names the first failure.
    emitLabel(ok);
  }
  void expectEq(Temp v, int64_t expected) {
    TypeId t = tempType(v);
    // The constant gets the type of the value, so both sides are compared at the same width and
    // signedness.
    Temp k = c(expected, t);
    expectTrue(emitCompare(IrOperation::Eq, v, k, t));
  }
  void expectFloatEq(Temp v, double expected) {
    // For a short real the expected value is rounded to float first, as the program's own value
    // was. NaN can't be expected here, since Feq is false for it.
    Temp k = tempType(v) == kReal ? real(expected) : single(static_cast<float>(expected));
    expectTrue(emitCompare(IrOperation::Feq, v, k, tempType(v)));
  }
  void finishChecks() {
    // Reached only through the passing block of the last check, so 0 means that all of them held.
    emitReturn(c(0));
    end();
  }

  // GoogleTest makes a new fixture object for each test, so the numbering starts again at 1 in
  // each program.
  int checks_ = 0;
};

// Pins the range that check numbers can use: only the low byte survives, so a failing check 256
// would look like success. A program must stay below 256 checks.
TEST_F(Run, ExitCodeIsTheLow8BitsUnderWine) {
  beginProgram();
  emitReturn(c(-1));  // 0xFFFFFFFF for Windows; a Linux parent sees its low byte
  end();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 255) << r.output;
}

TEST_F(Run, IntegerArithmetic) {
  importFunction("GetTickCount64", {}, kInteger);
  beginProgram();
  // Division rounds toward zero: -7 / 2 is -3, not -4. The remainder then takes the dividend's
  // sign: -7 - (-3 * 2) = -1.
  expectEq(bin(IrOperation::Sdiv, c(-7), c(2)), -3);
  expectEq(bin(IrOperation::Srem, c(-7), c(2)), -1);
  // As unsigned, -2 is 2^64 - 2, and half of it is 2^63 - 1. A signed division would give -1
  // instead.
  expectEq(bin(IrOperation::Udiv, c(-2, kUnsignedInteger), c(2, kUnsignedInteger)), INT64_MAX);
  // 2^64 - 1 is 18446744073709551615, which ends in 5.
  expectEq(bin(IrOperation::Urem, c(-1, kUnsignedInteger), c(10, kUnsignedInteger)), 5);
  // 32-bit results wrap and stay extended by their type.
  expectEq(bin(IrOperation::Add, c(2147483647, kMidInteger), c(1, kMidInteger)), INT32_MIN);
  expectEq(bin(IrOperation::Sub, c(0, kUnsignedMid), c(1, kUnsignedMid)), 4294967295);
  // 300 is 0x12C; the low 8 bits are 0x2C, or 44.
  expectEq(bin(IrOperation::Mul, c(100, kSmallInteger), c(3, kSmallInteger)), 44);
  // The true quotient 2^31 doesn't fit in 32 bits, and a 32-bit idiv would raise a divide error.
  // The program must go on with the wrapped value.
  expectEq(bin(IrOperation::Sdiv, c(INT32_MIN, kMidInteger), c(-1, kMidInteger)), INT32_MIN);
  // The 1 is moved into the sign bit and back. An arithmetic right shift would copy the sign and
  // give -1.
  expectEq(bin(IrOperation::Lshr, bin(IrOperation::Shl, c(1), c(63)), c(63)), 1);
  expectEq(bin(IrOperation::Ashr, c(-8), c(1)), -4);
  Temp count = newTemp(kInteger);  // a shift count only known at run time
  emitCall(count, "GetTickCount64", kNoTemp, true, kNoType, {});
  // The And with 0 discards the tick count, so the value is 5 on each run although it comes from a
  // call.
  Temp five = bin(IrOperation::Add, bin(IrOperation::And, count, c(0)), c(5));
  expectEq(bin(IrOperation::Shl, c(3), five), 96);
  expectEq(bin(IrOperation::Mul, five, five), 25);
  // 5 | 8 is 13, and 13 ^ 1 is 12.
  expectEq(bin(IrOperation::Xor, bin(IrOperation::Or, five, c(8)), c(1)), 12);
  expectEq(emitNegate(kInteger, five), -5);
  // The complement of 1 in 8 bits is 0xFE, read as unsigned 254.
  expectEq(emitComplement(kUnsignedSmall, c(1, kUnsignedSmall)), 254);
  expectEq(emitLogicalNot(five, kInteger), 0);
  expectEq(emitLogicalNot(bin(IrOperation::Sub, five, c(5)), kInteger), 1);
  // 200 is 0xC8, which as a signed byte is 200 - 256 = -56.
  expectEq(emitConvert(kSmallInteger, IrOperation::Trunc, c(200)), -56);
  expectEq(emitConvert(kInteger, IrOperation::Zext, c(-1, kUnsignedMid)), 4294967295);
  expectEq(emitConvert(kInteger, IrOperation::Sext, c(-1, kMidInteger)), -1);
  // The last argument says how the operands are read: as unsigned, -1 is the largest value, so 1
  // is below it.
  expectTrue(emitCompare(IrOperation::Ult, c(1), c(-1), kUnsignedInteger));
  expectTrue(emitCompare(IrOperation::Lt, c(-1), c(1), kInteger));
  expectTrue(emitCompare(IrOperation::Uge, five, c(5), kUnsignedInteger));
  finishChecks();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 0) << "first failed check: " << r.exitCode << "\n" << r.output;
}

// Float comparisons that steer a branch take the path the comparison's value would: every
// comparison, with NaN on either side, ordered pairs and equal ones, in both block layouts
// (the true target right after the branch, or the false one).
TEST_F(Run, FloatBranchesFollowTheComparisonsValueWithNaN) {
  beginProgram();
  Temp zero = bin(IrOperation::Fsub, real(1), real(1));
  // 0 / 0 gives the NaN. It is made by the program's own operations, while qnan below serves only
  // the host's side of the comparison.
  Temp nan = bin(IrOperation::Fdiv, zero, zero);
  const double qnan = std::numeric_limits<double>::quiet_NaN();
  struct Operand {
    double value;
    bool isNaN;
  };
  // With these three values on both sides, the pairs cover unordered, less, equal and greater.
  const Operand operands[] = {{qnan, true}, {1, false}, {2, false}};
  // The host's own double comparisons supply the expected answer. With NaN on either side they are
  // false, except != which is true.
  auto truth = [](const char* name, double x, double y) {
    std::string n = name;
    if (n == "feq") return x == y;
    if (n == "fne") return x != y;
    if (n == "flt") return x < y;
    if (n == "fle") return x <= y;
    if (n == "fgt") return x > y;
    return x >= y;
  };
  // 6 comparisons, 9 operand pairs and 2 layouts make 108 checks, which still fits in the one byte
  // of the exit code.
  for (const char* name : {"feq", "fne", "flt", "fle", "fgt", "fge"}) {
    for (const Operand& x : operands) {
      for (const Operand& y : operands) {
        for (bool trueFollows : {true, false}) {
          bool expected = truth(name, x.value, y.value);
          Temp a = x.isNaN ? nan : real(x.value);
          Temp b = y.isNaN ? nan : real(y.value);
          // Numbered by hand, because expectTrue always puts the failing block first and could not
          // produce both layouts.
          checks_++;
          const char* yes = newLabel("예");
          const char* no = newLabel("아니오");
          const char* done = newLabel("다음");
          emitBranch(emitCompare(operationNamed(name), a, b, kReal), yes, no);
          // Emits both target blocks once each, and the order decides which one directly follows
          // the branch: yes then no when trueFollows is set, no then yes otherwise.
          for (bool first : {trueFollows, !trueFollows}) {
            emitLabel(first ? yes : no);
            // The block that should not be reached returns the check's number. For NaN flt 1 the
            // expected value is false, so the yes block is the failing one.
            if (first != expected)
              emitReturn(c(checks_));
            else
              emitJump(done);
          }
          emitLabel(done);
        }
      }
    }
  }
  finishChecks();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 0) << "first failed check: " << r.exitCode << "\n" << r.output;
}

TEST_F(Run, CallsRecursionAndManyLiveValues) {
  // 여섯(a..f) = a + 2b + 3c + 4d + 5e + 6f: six integer arguments, two on the stack.
  begin("여섯", {kInteger, kInteger, kInteger, kInteger, kInteger, kInteger}, kInteger);
  Temp sum = param(0);
  // Each parameter has its own weight, so two swapped arguments change the sum. For 1 to 6 it is 1
  // + 4 + 9 + 16 + 25 + 36 = 91.
  for (int i = 1; i < 6; i++)
    sum = bin(IrOperation::Add, sum, bin(IrOperation::Mul, param(i), c(i + 1)));
  emitReturn(sum);
  end();
  // 섞기(a, b, c, d, e, f) = a*b + c*d + e + f with ints and floats in alternating positions.
  TypeId mixType =
      functionType({kInteger, kReal, kInteger, kReal, kReal, kShortReal}, kReal, false);
  // In the Windows x64 convention the position picks the register, integer or SSE: here rcx, xmm1,
  // r8 and xmm3, with the last two floats on the stack. The call below gives 2 * 1.5 + 3 * 0.25 +
  // 10 + 0.5 = 14.25.
  begin("섞기", {kInteger, kReal, kInteger, kReal, kReal, kShortReal}, kReal);
  Temp ab = bin(IrOperation::Fmul, emitConvert(kReal, IrOperation::Sitofp, param(0)), param(1));
  Temp cd = bin(IrOperation::Fmul, emitConvert(kReal, IrOperation::Sitofp, param(2)), param(3));
  Temp ef = bin(IrOperation::Fadd, param(4), emitConvert(kReal, IrOperation::Fpext, param(5)));
  emitReturn(bin(IrOperation::Fadd, bin(IrOperation::Fadd, ab, cd), ef));
  end();
  // 피보(n): plain recursion.
  begin("피보", {kInteger}, kInteger);
  const char* small = newLabel("작음");
  const char* large = newLabel("큼");
  Temp n = param(0);
  emitBranch(emitCompare(IrOperation::Lt, n, c(2), kInteger), small, large);
  emitLabel(small);
  emitReturn(param(0));
  emitLabel(large);
  Temp f1 = call("피보", {bin(IrOperation::Sub, param(0), c(1))}, kInteger);
  // The first result has to survive this second call, and n is needed again after the first one.
  Temp f2 = call("피보", {bin(IrOperation::Sub, param(0), c(2))}, kInteger);
  emitReturn(bin(IrOperation::Add, f1, f2));
  end();
  // 합(count, ...): a variadic function reading its arguments with 가변인자.
  begin("합", {kInteger}, kInteger, true);
  SymbolId acc = local("acc", kInteger);
  SymbolId i = local("i", kInteger);
  storeLocal(acc, c(0));
  storeLocal(i, c(0));
  const char* head = newLabel("머리");
  const char* body = newLabel("몸");
  const char* done = newLabel("끝");
  emitLabel(head);
  Temp iv = loadLocal(i);
  emitBranch(emitCompare(IrOperation::Lt, iv, param(0), kInteger), body, done);
  emitLabel(body);
  // The index counts only the variable arguments, so 0 is the one right after count.
  Temp arg = emitVarArg(loadLocal(i));
  storeLocal(acc, bin(IrOperation::Add, loadLocal(acc), arg));
  storeLocal(i, bin(IrOperation::Add, loadLocal(i), c(1)));
  emitJump(head);
  emitLabel(done);
  emitReturn(loadLocal(acc));
  end();

  beginProgram();
  expectEq(call("여섯", {c(1), c(2), c(3), c(4), c(5), c(6)}, kInteger), 91);
  expectFloatEq(
      call("섞기", {c(2), real(1.5), c(3), real(0.25), real(10), single(0.5f)}, kReal, mixType),
      14.25);
  expectEq(call("피보", {c(20)}, kInteger), 6765);
  // Lists only the fixed parameter; the flag true marks the type as variadic.
  TypeId sumType = functionType({kInteger}, kInteger, true);
  expectEq(call("합", {c(5), c(10), c(20), c(30), c(40), c(50)}, kInteger, sumType), 150);
  // Through a function address.
  TypeId fibType = functionType({kInteger}, kInteger, false);
  Temp fib = emitFunctionAddress(fibType, "피보", false);
  Temp viaAddress = newTemp(kInteger);
  // With no name given, the call goes through the address in fib.
  emitCall(viaAddress, nullptr, fib, false, fibType, {c(10)});
  expectEq(viaAddress, 55);
  // Ten values alive across calls: more than the seven registers.
  std::vector<Temp> values;
  for (int k = 0; k < 10; k++) values.push_back(call("피보", {c(k + 1)}, kInteger));
  Temp total = c(0);
  // Adds in reverse order, so the first result made is the last one used and stays alive longest.
  // The weights differ, so mixing up two saved values shows in the total.
  for (int k = 9; k >= 0; k--)
    total = bin(IrOperation::Add, total, bin(IrOperation::Mul, values[k], c(k + 1)));
  // sum of (k+1) * fib(k+1) for k+1 = 1..10
  expectEq(total,
           1 * 1 + 2 * 1 + 3 * 2 + 4 * 3 + 5 * 5 + 6 * 8 + 7 * 13 + 8 * 21 + 9 * 34 + 10 * 55);
  finishChecks();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 0) << "first failed check: " << r.exitCode << "\n" << r.output;
}

TEST_F(Run, FloatsAndConversions) {
  beginProgram();
  // Unsigned to float: the direct path and the halving path.
  expectFloatEq(emitConvert(kReal, IrOperation::Uitofp, c(1, kUnsignedInteger)), 1.0);
  // 2^63 has its top bit set, and cvtsi2sd reads its source as signed, so a direct conversion
  // would come out negative.
  expectFloatEq(emitConvert(kReal, IrOperation::Uitofp, c(INT64_MIN, kUnsignedInteger)),
                9223372036854775808.0);
  // 2^64 - 1 has no exact double; it rounds up to 2^64.
  expectFloatEq(emitConvert(kReal, IrOperation::Uitofp, c(-1, kUnsignedInteger)),
                18446744073709551616.0);
  expectFloatEq(emitConvert(kShortReal, IrOperation::Uitofp, c(INT64_MIN, kUnsignedInteger)),
                9223372036854775808.0);
  expectFloatEq(emitConvert(kReal, IrOperation::Sitofp, c(-3)), -3.0);
  // The conversion cuts toward zero: -2.75 becomes -2, not -3.
  expectEq(emitConvert(kInteger, IrOperation::Fptosi, real(-2.75)), -2);
  expectEq(emitConvert(kMidInteger, IrOperation::Fptosi, single(7.9f)), 7);
  expectFloatEq(emitConvert(kReal, IrOperation::Fpext, single(1.5f)), 1.5);
  expectFloatEq(emitConvert(kShortReal, IrOperation::Fptrunc, real(0.25)), 0.25);
  expectFloatEq(emitNegate(kReal, real(1.5)), -1.5);
  expectFloatEq(emitNegate(kShortReal, single(2.5f)), -2.5);
  expectFloatEq(bin(IrOperation::Fdiv, real(1), real(4)), 0.25);
  expectFloatEq(bin(IrOperation::Fsub, single(1), single(4)), -3);
  // A NaN makes every ordered comparison false and fne true.
  Temp zero = bin(IrOperation::Fsub, real(1), real(1));
  Temp nan = bin(IrOperation::Fdiv, zero, zero);
  for (const char* name : {"feq", "flt", "fle", "fgt", "fge"})
    expectTrue(emitLogicalNot(emitCompare(operationNamed(name), nan, real(1), kReal), kBool));
  expectTrue(emitCompare(IrOperation::Fne, nan, nan, kReal));
  expectTrue(emitCompare(IrOperation::Flt, real(1), real(2), kReal));
  expectTrue(emitCompare(IrOperation::Fge, single(2), single(2), kShortReal));
  expectTrue(
      emitLogicalNot(emitCompare(IrOperation::Fgt, single(2), single(2), kShortReal), kBool));
  finishChecks();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 0) << "first failed check: " << r.exitCode << "\n" << r.output;
}

TEST_F(Run, MemoryGlobalsAndCopies) {
  SymbolId counter = variable("세기", kInteger, StorageClass::Global);
  symbolAt(counter).initKind = kInitInteger;
  symbolAt(counter).initValue = -2;
  SymbolId half = variable("반", kShortReal, StorageClass::Global);
  symbolAt(half).initKind = kInitFloat;
  // The global is a short real, yet its initial value is given as the bits of a double, unlike the
  // constants made by single(). The four-byte load below must still read 1.5.
  symbolAt(half).initValue = std::bit_cast<int64_t>(1.5);
  SymbolId greeting = variable("인사", kString, StorageClass::Global);
  symbolAt(greeting).initKind = kInitString;
  symbolAt(greeting).initValue = internString("AB");
  irModule().globals = {counter, half, greeting};
  importFunction("GetTickCount64", {}, kInteger);

  beginProgram();
  TypeId intRef = referenceTo(kInteger);
  expectEq(emitLoad(kInteger, emitGlobalAddress(intRef, counter)), -2);
  expectFloatEq(emitLoad(kShortReal, emitGlobalAddress(referenceTo(kShortReal), half)), 1.5);
  // The global holds a pointer to the text, so one load fetches the pointer and a second one reads
  // a character through it.
  Temp text = emitLoad(kString, emitGlobalAddress(referenceTo(kString), greeting));
  expectEq(emitLoad(kChar, emitOffset(kString, text, 1)), 'B');
  expectEq(emitLoad(kChar, emitString(internString("xyz"))), 'x');
  // Globals are writable.
  emitStore(emitGlobalAddress(intRef, counter), c(40), kInteger);
  Temp g = emitLoad(kInteger, emitGlobalAddress(intRef, counter));
  expectEq(g, 40);

  // Two 17-word arrays: fill one, copy it (a loop) and a 13-byte piece (unrolled).
  TypeId words = arrayOf(kInteger, 17);
  SymbolId a = local("a", words);
  SymbolId b = local("b", words);
  SymbolId i = local("i", kInteger);
  storeLocal(i, c(0));
  const char* head = newLabel("머리");
  const char* body = newLabel("몸");
  const char* done = newLabel("끝");
  emitLabel(head);
  emitBranch(emitCompare(IrOperation::Lt, loadLocal(i), c(17), kInteger), body, done);
  emitLabel(body);
  Temp iv = loadLocal(i);
  Temp slot = emitElementAddress(intRef, emitLocalAddress(intRef, a), iv, 8);
  Temp iv2 = loadLocal(i);
  // Element k holds 3 * k, so a value read back tells which element it came from.
  emitStore(slot, bin(IrOperation::Mul, iv2, c(3)), kInteger);
  storeLocal(i, bin(IrOperation::Add, loadLocal(i), c(1)));
  emitJump(head);
  emitLabel(done);
  // 17 words of 8 bytes are 136 bytes. Reading element 16 afterwards, 16 * 3 = 48, shows that the
  // copy reached the last word.
  emitCopyMemory(emitLocalAddress(intRef, b), emitLocalAddress(intRef, a), 136);
  Temp last = emitLoad(kInteger, emitElementAddress(intRef, emitLocalAddress(intRef, b), c(16), 8));
  expectEq(last, 48);
  // Element sizes the SIB byte cannot scale.
  Temp seven = loadLocal(i);  // 17
  // (17 - 15) * 24 is byte 48. A SIB byte scales only by 1, 2, 4 or 8, so 24 has to be multiplied
  // out.
  Temp third = emitElementAddress(intRef, emitLocalAddress(intRef, b),
                                  bin(IrOperation::Sub, seven, c(15)), 24);
  expectEq(emitLoad(kInteger, third), 18);  // element 6 of 8 bytes = byte 48
  // 13 bytes over a zeroed array: words 0 and 1 change only in the low 5 bytes of word 1.
  SymbolId z = local("z", words);
  // Fills the two words with -1, so bytes that the copy must leave alone stand out as FF.
  for (int k = 0; k < 2; k++)
    emitStore(emitElementAddress(intRef, emitLocalAddress(intRef, z), c(k), 8), c(-1), kInteger);
  emitCopyMemory(emitLocalAddress(intRef, z), emitLocalAddress(intRef, b), 13);
  expectEq(emitLoad(kInteger, emitElementAddress(intRef, emitLocalAddress(intRef, z), c(0), 8)), 0);
  // 13 bytes are word 0 and five bytes of word 1. Those five become 03 00 00 00 00, and the upper
  // three keep their FF.
  expectEq(emitLoad(kInteger, emitElementAddress(intRef, emitLocalAddress(intRef, z), c(1), 8)),
           static_cast<int64_t>(0xFFFFFF0000000003ull));
  // Narrow stores and loads.
  SymbolId small = local("작은", kSmallInteger);
  emitStore(emitLocalAddress(referenceTo(kSmallInteger), small), c(200, kSmallInteger),
            kSmallInteger);
  emitCall(kNoTemp, "GetTickCount64", kNoTemp, true, kNoType,
           {emitLocalAddress(referenceTo(kSmallInteger), small)});  // keeps it in memory
  expectEq(emitLoad(kSmallInteger, emitLocalAddress(referenceTo(kSmallInteger), small)), -56);
  // The same stored byte 0xC8 is read twice: sign-extended it is -56, zero-extended 200.
  expectEq(emitLoad(kUnsignedSmall, emitLocalAddress(referenceTo(kUnsignedSmall), small)), 200);
  finishChecks();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 0) << "first failed check: " << r.exitCode << "\n" << r.output;
}

// The command line arrives as UTF-8 argv with a null after the last entry; 시작하기 may take
// its count as 중간정수.
TEST_F(Run, CommandLineArguments) {
  importFunction("GetStdHandle", {kUnsignedMid}, kVoidRef);
  importFunction("WriteFile", {kVoidRef, kVoidRef, kUnsignedMid, kVoidRef, kVoidRef}, kMidInteger);
  importFunction("strlen", {kString}, kInteger);
  TypeId argvType = referenceTo(kString);
  beginProgram(kInteger, {kMidInteger, argvType});
  Temp argv = param(1);
  Temp second = emitLoad(kString, emitElementAddress(argvType, argv, c(1), 8));
  Temp length = newTemp(kInteger);
  emitCall(length, "strlen", kNoTemp, true, kNoType, {second});
  Temp out = newTemp(kVoidRef);
  emitCall(out, "GetStdHandle", kNoTemp, true, kNoType, {c(-11, kUnsignedMid)});
  // WriteFile needs a place for the number of bytes written, because the overlapped pointer passed
  // last is null.
  SymbolId written = local("written", kMidInteger);
  emitCall(
      kNoTemp, "WriteFile", kNoTemp, true, kNoType,
      {out, second, length, emitLocalAddress(referenceTo(kMidInteger), written), c(0, kVoidRef)});
  Temp argc = param(0);
  // Reads argv[argc], one past the last argument, which must be null. The 32-bit count is widened
  // first because it serves as a 64-bit index.
  Temp beyond = emitLoad(
      kString,
      emitElementAddress(argvType, argv, emitConvert(kInteger, IrOperation::Sext, argc), 8));
  const char* fine = newLabel("좋음");
  const char* wrong = newLabel("나쁨");
  emitBranch(emitCompare(IrOperation::Eq, beyond, c(0, kString), kString), fine, wrong);
  emitLabel(wrong);
  emitReturn(c(99));
  emitLabel(fine);
  // The count includes the program's name, so two arguments give 3, distinct from the 99 of the
  // failing path.
  emitReturn(emitConvert(kInteger, IrOperation::Sext, param(0)));
  end();
  RunResult r = buildAndRun("한글-인수 둘째");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "한글-인수");
}

// With hot swap every call goes through the function table, and 교체 redirects later calls.
TEST_F(Run, HotSwapRedirectsCalls) {
  // Set before the first function is emitted, so that the whole program is built with calls
  // through the table.
  hotSwap = true;
  begin("하나", {}, kInteger);
  emitReturn(c(1));
  end();
  begin("둘", {}, kInteger);
  emitReturn(c(2));
  end();
  beginProgram();
  expectEq(call("하나", {}, kInteger), 1);
  // From here on calls of 하나 reach 둘. The same call is made before and after, so only the swap can
  // explain the change from 1 to 2.
  emitSwap("하나", emitFunctionAddress(functionType({}, kInteger, false), "둘", false));
  expectEq(call("하나", {}, kInteger), 2);
  finishChecks();
  RunResult r = buildAndRun();
  // The flag is global, so it is put back before the check, ready for the tests that follow in
  // this process.
  hotSwap = false;
  EXPECT_EQ(r.exitCode, 0) << "first failed check: " << r.exitCode << "\n" << r.output;
}

}  // namespace
}  // namespace sop::testing
