// The dump format, on IR built by hand with the construction operations.
#include <gtest/gtest.h>

#include <cstring>

#include "checker/symbols.h"
#include "checker/types.h"
#include "ir/ir.h"
#include "platform/fresh_start.h"

namespace sop {
namespace {

// Ignores the import's name, so dumpIr, which takes this function as its library lookup, prints
// the one extern of these tests under kernel32.dll.
const char* kernel32(const char*) { return "kernel32.dll"; }

// Copies the bytes instead of converting the number: 1.5 gives 0x3FF8000000000000, where a cast
// would give 1.
uint64_t bitsOf(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

class IrDump : public ::testing::Test {
 protected:
  // The tables are global, so without the reset string numbers and `functions[0]` would depend on
  // which tests ran before.
  void SetUp() override { resetCompilerState(); }

  SymbolId variable(const char* name, TypeId type, StorageClass storage) {
    SymbolId s = newSymbol(SymbolKind::Variable, name, type);
    symbolAt(s).storage = storage;
    return s;
  }

  SymbolId function(const char* name, TypeId type) {
    return newSymbol(SymbolKind::Function, name, type);
  }
};

TEST_F(IrDump, EmptyFunctionHeadAndTrailingReturn) {
  SymbolId f = function("비었음", functionType({}, kNoType, false));
  beginFunction(f, "비었음");
  // kNoTemp means a return without a value, printed as a bare 반환.
  emitReturn(kNoTemp);
  endFunction();
  EXPECT_EQ(dumpIr(kernel32), "함수 비었음() -> 공허\n    반환\n");
}

// Every opcode's line, the sections before the functions and their order.
TEST_F(IrDump, EveryOpcodeAndSection) {
  IrModule& m = irModule();
  TypeId tick = functionType({}, kInteger, false);
  SymbolId ext = function("틱수", tick);
  // The dump shows this import name; the symbol's own name 틱수 does not appear in it.
  symbolAt(ext).importName = "GetTickCount";
  symbolAt(ext).isExternal = 1;
  m.externs.push_back(ext);

  SymbolId g1 = variable("g1", kInteger, StorageClass::Global);
  symbolAt(g1).initKind = kInitInteger;
  symbolAt(g1).initValue = -7;
  SymbolId g2 = variable("g2", kShortReal, StorageClass::Global);
  symbolAt(g2).initKind = kInitFloat;
  // The initial value holds the bits of a double even for a short real; narrowing to 32 bits
  // happens on the way to the dump.
  symbolAt(g2).initValue = static_cast<int64_t>(bitsOf(0.1));  // rounds to 0x3DCCCCCD
  SymbolId g3 = variable("g3", kReal, StorageClass::Static);
  symbolAt(g3).initKind = kInitFloat;
  symbolAt(g3).initValue = static_cast<int64_t>(bitsOf(1.5));
  SymbolId g4 = variable("g4", kString, StorageClass::Global);
  symbolAt(g4).initKind = kInitString;
  // internString returns the string's number, here 0 as the first one after the reset, and the
  // global keeps that number rather than the text.
  symbolAt(g4).initValue = internString("따옴표\"와 역빗금\\ 줄\n탭\t복귀\r");
  // No initKind is set, which the dump prints as 없음.
  SymbolId g5 = variable("g5", kInteger, StorageClass::Global);
  m.globals = {g1, g2, g3, g4, g5};
  // The explicit length carries the zero byte in the middle; a plain `const char*` would end at
  // it. The `- 1` drops the literal's terminator.
  EXPECT_EQ(internString(std::string_view("영\0바이트", sizeof("영\0바이트") - 1)), 1);
  EXPECT_EQ(internString("따옴표\"와 역빗금\\ 줄\n탭\t복귀\r"), 0);  // shared

  m.entrySymbol = function("시작하기", functionType({}, kNoType, false));

  TypeId fnType = functionType({kInteger}, kInteger, false);
  SymbolId f = function("모두", fnType);
  SymbolId x = variable("x", kInteger, StorageClass::Param);
  SymbolId y = variable("y", kInteger, StorageClass::Local);
  beginFunction(f, "모두");
  // Parameters come first in `locals` and paramCount says how many there are: with 1, x goes into
  // the head and y gets a 지역 line. Swapping the two would make y the parameter.
  currentFunction().locals = {x, y};
  currentFunction().paramCount = 1;
  currentFunction().returnType = kInteger;
  TypeId intRef = referenceTo(kInteger);
  // Temps are numbered in order of creation, and the variable names follow the expected %n.
  // Instructions without a result use up no number, so the offset after the store is %11.
  Temp t0 = emitConst(kInteger, -1);
  // The same -1 under an unsigned type prints as 2^64 - 1.
  emitConst(kUnsignedInteger, -1);
  // Unlike a global's initial value, this constant already is the 32-bit pattern, here of 1.5.
  emitFloatConst(kShortReal, 0x3FC00000);
  emitFloatConst(kReal, bitsOf(1.5));
  emitString(0);
  Temp t5 = emitLocalAddress(intRef, y);
  Temp t6 = emitGlobalAddress(intRef, g1);
  // The last argument selects 외부함수주소 over 함수주소.
  emitFunctionAddress(tick, "GetTickCount", true);
  Temp t8 = emitFunctionAddress(fnType, "모두", false);
  // A copy writes to a temp that already exists, so its target is made first.
  Temp t9 = newTemp(kInteger);
  emitCopy(t9, t0);
  Temp t10 = emitLoad(kInteger, t5);
  emitStore(t5, t10, kInteger);
  emitOffset(intRef, t5, 8);
  emitElementAddress(intRef, t5, t0, 8);
  emitBinary(kInteger, IrOperation::Add, t0, t9);
  // kInteger is the operands' type, printed after the colon; the result itself is 참거짓. The logical
  // not below works the same way.
  Temp t14 = emitCompare(IrOperation::Ult, t0, t9, kInteger);
  emitNegate(kInteger, t0);
  emitComplement(kInteger, t0);
  emitLogicalNot(t0, kInteger);
  emitConvert(kReal, IrOperation::Sitofp, t0);
  emitCall(newTemp(kInteger), "모두", kNoTemp, false, fnType, {t0});
  emitCall(newTemp(kInteger), "GetTickCount", kNoTemp, true, tick, {});
  // A null name with a temp in its place is an indirect call, printed as `호출 %8`. Its two
  // arguments are the most of the three calls here.
  emitCall(kNoTemp, nullptr, t8, false, fnType, {t0, t9});
  const char* label = newLabel("끝");
  emitLabel(label);
  emitJump(label);
  emitBranch(t14, label, label);
  emitVarArg(t0);
  emitCopyMemory(t5, t6, 8);
  emitSwap("모두", t8);
  emitReturn(t0);
  // The verifier wants a function to end in a return without a value, so the one with t0 cannot be
  // the last.
  emitReturn(kNoTemp);
  endFunction();

  // The largest argument count of the calls, which pass one, none and two, not their sum.
  EXPECT_EQ(m.functions[0].maxCallArgs, 2);
  // Quotes, backslashes and control characters such as a newline come out escaped, but the zero
  // byte is written raw. It is joined in as a std::string because a literal would be cut off
  // there.
  EXPECT_EQ(dumpIr(kernel32),
            "외부 kernel32.dll GetTickCount: [ -> 정수]\n"
            "전역 g1: 정수 = -7\n"
            "전역 g2: 짧은실수 = 실수상수 0x3DCCCCCD\n"
            "전역 g3: 실수 = 실수상수 0x3FF8000000000000\n"
            "전역 g4: 문자열 = 문자열 #0\n"
            "전역 g5: 정수 = 없음\n"
            "문자열 #0 \"따옴표\\\"와 역빗금\\\\ 줄\\n탭\\t복귀\\r\"\n"
            "문자열 #1 \"영" +
                std::string(1, '\0') +
                "바이트\"\n"
                "진입 시작하기\n"
                "함수 모두(x: 정수) -> 정수\n"
                "  지역 y: 정수\n"
                "    %0: 정수 = 상수 -1\n"
                "    %1: 부호없는 정수 = 상수 18446744073709551615\n"
                "    %2: 짧은실수 = 실수상수 0x3FC00000\n"
                "    %3: 실수 = 실수상수 0x3FF8000000000000\n"
                "    %4: 문자열 = 문자열 #0\n"
                "    %5: 정수 참조 = 지역주소 y\n"
                "    %6: 정수 참조 = 전역주소 g1\n"
                "    %7: [ -> 정수] = 외부함수주소 GetTickCount\n"
                "    %8: [정수 -> 정수] = 함수주소 모두\n"
                "    %9: 정수 = 복사 %0\n"
                "    %10: 정수 = 적재 %5\n"
                "    저장 %5 <- %10 : 정수\n"
                "    %11: 정수 참조 = 오프셋 %5 + 8\n"
                "    %12: 정수 참조 = 원소주소 %5 + %0 * 8\n"
                "    %13: 정수 = 이항 add %0 %9\n"
                "    %14: 참거짓 = 비교 ult %0 %9 : 정수\n"
                "    %15: 정수 = 부호반전 %0\n"
                "    %16: 정수 = 비트반전 %0\n"
                "    %17: 참거짓 = 논리부정 %0 : 정수\n"
                "    %18: 실수 = 변환 sitofp %0\n"
                "    %19: 정수 = 호출 모두(%0)\n"
                "    %20: 정수 = 외부호출 GetTickCount()\n"
                "    호출 %8(%0, %9)\n"
                "  .모두.끝1:\n"
                "    점프 .모두.끝1\n"
                "    분기 %14 ? .모두.끝1 : .모두.끝1\n"
                "    %21: 정수 = 가변인자 %0\n"
                "    복사메모리 %5 <- %6 : 8\n"
                "    교체 모두 <- %8\n"
                "    반환 %0\n"
                "    반환\n");
  // Beyond its text, the hand-built module must also be sound IR.
  EXPECT_EQ(verifyModule(), "");
}

TEST_F(IrDump, LabelsAreNumberedPerFunction) {
  beginFunction(function("가", functionType({}, kNoType, false)), "가");
  // One counter serves all label names of a function, so 이면 gets 2 after 끝1; beginFunction starts
  // it again at 1. The function's name in the label keeps labels of different functions apart.
  EXPECT_STREQ(newLabel("끝"), ".가.끝1");
  EXPECT_STREQ(newLabel("이면"), ".가.이면2");
  endFunction();
  beginFunction(function("나", functionType({}, kNoType, false)), "나");
  EXPECT_STREQ(newLabel("동안"), ".나.동안1");
  endFunction();
}

// Aggregates are copied whole; every other value is stored with its type.
TEST_F(IrDump, StoreValueByKind) {
  TypeId slice = sliceOf(kInteger);
  TypeId result = resultOf(kShortInteger);
  beginFunction(function("f", functionType({}, kNoType, false)), "f");
  Temp p = newTemp(referenceTo(slice));
  Temp q = newTemp(referenceTo(slice));
  Temp r = newTemp(referenceTo(result));
  Temp v = newTemp(kShortReal);
  // For an aggregate the second temp is the address to copy from; for the short real below it is
  // the value itself. The type argument decides which, and gives the 16 bytes.
  storeValue(p, q, slice);
  storeValue(r, q, result);
  storeValue(p, v, kShortReal);
  emitReturn(kNoTemp);
  // Dumped while the function is still open. No instruction defines the four temps, so this IR is
  // fit for dumping but would not pass the verifier.
  EXPECT_EQ(dumpFunction(currentFunction()),
            "함수 f() -> 공허\n"
            "    복사메모리 %0 <- %1 : 16\n"
            "    복사메모리 %2 <- %1 : 16\n"
            "    저장 %0 <- %3 : 짧은실수\n"
            "    반환\n");
  endFunction();
}

}  // namespace
}  // namespace sop
