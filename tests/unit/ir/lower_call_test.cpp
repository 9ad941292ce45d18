// Lowering of calls and of the result machinery: argument order, copies of aggregate
// arguments, return buffers, indirect calls, 교체, 가변인자, 오류(...), 시도 and 혹은.
#include "ir/lower_harness.h"

namespace sop::test {
namespace {

class LowerCall : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LowerCall, Instructions) { expectLines(GetParam()); }

constexpr const char* kStruct = R"(묶음 점은 정수 x, 정수 y.
[점 p 옮기기]는 -> 점 { 반환 p. }
[시작하기]는 -> 정수 {
  점 a.
  점 b = 옮기기(a).
  반환 b의 y.
})";

constexpr const char* kResults = R"([정수 x 나누기]는 -> 정수 결과 {
  x == 0 이면 { 반환 오류(7). }
  반환 100 / x.
}
[정수 x 두배]는 -> 정수 결과 {
  정수 v = 시도 나누기(x).
  반환 v * 2.
}
[정수 x 기본값]는 -> 정수 { 반환 나누기(x) 혹은 -1. }
[정수[] 결과 r 정수[] d 고르기]는 -> 정수[] { 반환 r 혹은 d. }
[정수 x 확인]는 -> 공허 결과 { 시도 나누기(x). 반환. }
)";

const ShapeCase kCallCases[] = {
    // Verb arguments run in the order written; the 호출 lists them in parameter order.
    {"verb call with reordered arguments", R"([정수 a와 정수 b를 빼기]는 -> 정수 { 반환 a - b. }
[시작하기]는 -> 정수 { 반환 (3을 5와 빼다). })",
     "시작하기",
     R"(%0: 정수 = 상수 3
%1: 정수 = 상수 5
%2: 정수 = 호출 빼기(%1, %0)
)",
     true},

    // A parenthesised call with particles is also evaluated in written order.
    {"call with role particles", R"([정수 a와 정수 b를 빼기]는 -> 정수 { 반환 a - b. }
[시작하기]는 -> 정수 { 반환 빼기(3 를, 5 와). })",
     "시작하기",
     R"(%0: 정수 = 상수 3
%1: 정수 = 상수 5
%2: 정수 = 호출 빼기(%1, %0)
)",
     true},

    // An aggregate argument travels as the address of a copy; an aggregate result comes back
    // through a buffer in front of the arguments, and the call has no result temp.
    {"struct argument and result (callee)", kStruct, "옮기기",
     R"(함수 옮기기(__결과: 점 참조, p: 점) -> 공허
%1: 점 참조 = 적재 %0
%2: 점 참조 참조 = 지역주소 __결과
%3: 점 참조 = 적재 %2
복사메모리 %3 <- %1 : 16
)"},
    {"struct argument and result (caller)", kStruct, "시작하기",
     R"(지역 __복사1: 점
지역 __반환2: 점
%0: 점 참조 = 지역주소 a
%1: 점 참조 = 지역주소 __복사1
복사메모리 %1 <- %0 : 16
%2: 점 참조 = 지역주소 __반환2
호출 옮기기(%2, %1)
%3: 점 참조 = 지역주소 b
복사메모리 %3 <- %2 : 16
)"},

    // An array passed for a slice parameter becomes a slice first, then is copied.
    {"array to slice argument", R"([정수[] s 길이재기]는 -> 정수 { 반환 s의 길이. }
[시작하기]는 -> 정수 {
  정수[4] a.
  반환 길이재기(a).
})",
     "시작하기",
     R"(%0: 정수[4] 참조 = 지역주소 a
%1: 정수 = 상수 4
%2: 정수[] 참조 = 지역주소 __조각1
저장 %2 <- %0 : 정수 참조
저장 %3 <- %1 : 정수
%4: 정수[] 참조 = 지역주소 __복사2
복사메모리 %4 <- %2 : 16
%5: 정수 = 호출 길이재기(%4)
)"},

    // The callee of an indirect call is evaluated after the arguments.
    {"indirect call", R"([정수 a 두배로]는 -> 정수 { 반환 a * 2. }
[시작하기]는 -> 정수 {
  [정수 -> 정수] f = 두배로.
  반환 f(21).
})",
     "시작하기",
     R"(%0: [정수 -> 정수] = 함수주소 두배로
%2: 정수 = 상수 21
%4: [정수 -> 정수] = 적재 %3
%5: 정수 = 호출 %4(%2)
)"},

    // Extra arguments of a variadic call follow the fixed ones, promoted to 64 bits.
    {"variadic call", R"([정수 n ... 합계]는 -> 정수 { 반환 가변인자(n - 1). }
[시작하기]는 -> 정수 { 반환 합계(2, 10, 'c'). })",
     "시작하기",
     R"(%0: 정수 = 상수 2
%1: 정수 = 상수 10
%2: 문자 = 상수 99
%3: 정수 = 변환 sext %2
%4: 정수 = 호출 합계(%0, %1, %3)
)"},
    {"variadic access", R"([정수 n ... 합계]는 -> 정수 { 반환 가변인자(n - 1). })", "합계",
     R"(함수 합계(n: 정수) -> 정수
%3: 정수 = 이항 sub %1 %2
%4: 정수 = 가변인자 %3
반환 %4
)"},

    {"swap", R"([정수 a 하나]는 -> 정수 { 반환 1. }
[정수 a 둘]는 -> 정수 { 반환 2. }
[시작하기]는 { 교체(하나, (둘로 공허 참조)). })",
     "시작하기",
     R"(%0: [정수 -> 정수] = 함수주소 둘
%1: 공허 참조 = 복사 %0
교체 하나 <- %1
)",
     true},

    // 오류(...) writes only the code; a plain value is wrapped into a successful result.
    {"error construction and wrapping", kResults, "나누기",
     R"(함수 나누기(__결과: 정수 결과 참조, x: 정수) -> 공허
지역 __결과1: 정수 결과
지역 __결과2: 정수 결과
.나누기.이면3:
%4: 정수 결과 참조 = 지역주소 __결과1
%5: 정수 = 상수 7
저장 %4 <- %5 : 정수
%7: 정수 결과 참조 = 적재 %6
복사메모리 %7 <- %4 : 16
반환
%11: 정수 = 이항 sdiv %8 %10
%12: 정수 결과 참조 = 지역주소 __결과2
%13: 정수 = 상수 0
저장 %12 <- %13 : 정수
%14: 정수 참조 = 오프셋 %12 + 8
저장 %14 <- %11 : 정수
%16: 정수 결과 참조 = 적재 %15
복사메모리 %16 <- %12 : 16
)"},

    // 시도 passes an error code on to the caller's result and returns.
    {"try", kResults, "두배",
     R"(%2: 정수 결과 참조 = 지역주소 __반환1
호출 나누기(%2, %1)
%3: 정수 = 적재 %2
%4: 정수 = 상수 0
%5: 참거짓 = 비교 eq %3 %4 : 정수
분기 %5 ? .두배.성공1 : .두배.실패2
.두배.실패2:
%6: 정수 결과 참조 참조 = 지역주소 __결과
%7: 정수 결과 참조 = 적재 %6
저장 %7 <- %3 : 정수
반환
.두배.성공1:
%8: 정수 참조 = 오프셋 %2 + 8
%9: 정수 = 적재 %8
%10: 정수 참조 = 지역주소 v
저장 %10 <- %9 : 정수
)"},

    // 시도 on a call whose value is not used: a statement; the function then succeeds.
    {"try as a statement", kResults, "확인",
     R"(분기 %5 ? .확인.성공1 : .확인.실패2
.확인.실패2:
저장 %7 <- %3 : 정수
반환
.확인.성공1:
%11: 공허 결과 참조 = 적재 %10
%12: 정수 = 상수 0
저장 %11 <- %12 : 정수
반환
)"},

    // The default of 혹은 is evaluated only on the error path.
    {"or-else on a scalar", kResults, "기본값",
     R"(%5: 참거짓 = 비교 eq %3 %4 : 정수
%6: 정수 참조 = 오프셋 %2 + 8
분기 %5 ? .기본값.혹은값1 : .기본값.혹은기본2
.기본값.혹은값1:
%8: 정수 = 적재 %6
%7: 정수 = 복사 %8
점프 .기본값.혹은끝3
.기본값.혹은기본2:
%9: 정수 = 상수 -1
%7: 정수 = 복사 %9
.기본값.혹은끝3:
반환 %7
)"},

    {"or-else on an aggregate", kResults, "고르기",
     R"(%5: 정수[] 참조 = 오프셋 %1 + 8
%6: 정수[] 참조 = 지역주소 __혹은1
분기 %4 ? .고르기.혹은값1 : .고르기.혹은기본2
.고르기.혹은값1:
복사메모리 %6 <- %5 : 16
점프 .고르기.혹은끝3
.고르기.혹은기본2:
%8: 정수[] 참조 = 적재 %7
복사메모리 %6 <- %8 : 16
.고르기.혹은끝3:
복사메모리 %10 <- %6 : 16
)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LowerCall, ::testing::ValuesIn(kCallCases));

// An interpolated string passes its finished format text, then its values, promoted.
TEST(LowerCallFacts, InterpolatedFormatAndItsArguments) {
  ASSERT_EQ(lowerSource(R"([문자열 형식 ... 찍기]는 { }
[시작하기]는 { 정수 a = 5. 문자 c = 'x'. 찍기("합: {a}원 {c} 100%"). })"),
            "");
  ASSERT_EQ(irModule().stringTable.size(), 1u);
  EXPECT_EQ(irModule().stringTable[0], "합: %lld원 %c 100%%");
  EXPECT_TRUE(hasLinesInOrder(functionDump("시작하기"), R"(%4: 문자열 = 문자열 #0
%6: 정수 = 적재 %5
%8: 문자 = 적재 %7
%9: 정수 = 변환 sext %8
호출 찍기(%4, %6, %9)
)"));
}

TEST(LowerCallFacts, MaxCallArgsCountsTheReturnBuffer) {
  ASSERT_EQ(lowerSource(kStruct), "");
  const IrFunction* f = findFunction("시작하기");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->maxCallArgs, 2);
  const IrFunction* callee = findFunction("옮기기");
  ASSERT_NE(callee, nullptr);
  EXPECT_EQ(callee->paramCount, 2);
  EXPECT_EQ(callee->returnType, -1);
  EXPECT_GE(callee->resultLocal, 0);
  EXPECT_EQ(callee->locals[0], callee->resultLocal);
}

TEST(LowerCallFacts, RuntimeErrorCallsHaveNoFunctionType) {
  ASSERT_EQ(lowerSource("[정수[] s 첫째]는 -> 정수 { 반환 s[0]. }\n[시작하기]는 { }\n"), "");
  const IrFunction* f = findFunction("첫째");
  ASSERT_NE(f, nullptr);
  int calls = 0;
  for (const IrInstr& in : f->instrs) {
    if (in.op != IrOp::호출) continue;
    calls++;
    EXPECT_STREQ(in.name, "__솝_범위오류");
    EXPECT_EQ(in.type, -1);
    EXPECT_EQ(in.isExternal, 0);
    EXPECT_EQ(in.dest, -1);
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sop::test
