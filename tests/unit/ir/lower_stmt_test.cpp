// Lowering of statements: the label names, their numbering order, and where 탈출 and 계속
// jump (compared as the function's whole control flow), and the instructions of assignments.
#include "ir/lower_harness.h"

namespace sop::test {
namespace {

class LowerControlFlow : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LowerControlFlow, LabelsAndJumps) { expectControlFlow(GetParam()); }

const ShapeCase kControlFlowCases[] = {
    {"empty function", "[비었음]는 { }", "비었음", "반환\n"},

    // The end label is made first, so it has the lowest number.
    {"if without else", R"([정수 x 검사]는 -> 정수 {
  x > 0 이면 { 반환 1. }
  반환 0.
})",
     "검사",
     R"(비교 gt % % : 정수
분기 % ? .검사.이면3 : .검사.아니면2
.검사.이면3:
반환 %
점프 .검사.끝1
.검사.아니면2:
.검사.끝1:
반환 %
반환
)"},

    {"if, else-if, else", R"([정수 x 부호]는 -> 정수 {
  x > 0 이면 { 반환 1. } 아니면 x < 0 이면 { 반환 -1. } 아니면 { 반환 0. }
})",
     "부호",
     R"(비교 gt % % : 정수
분기 % ? .부호.이면3 : .부호.아니면2
.부호.이면3:
반환 %
점프 .부호.끝1
.부호.아니면2:
비교 lt % % : 정수
분기 % ? .부호.이면5 : .부호.아니면4
.부호.이면5:
반환 %
점프 .부호.끝1
.부호.아니면4:
반환 %
.부호.끝1:
반환
)"},

    // 계속 re-evaluates the condition; 탈출 leaves the loop.
    {"while with continue and break", R"([정수 n 세기]는 -> 정수 {
  정수 i = 0.
  i < n 동안 {
    i += 1.
    i == 3 이면 { 계속. }
    i == 5 이면 { 탈출. }
  }
  반환 i.
})",
     "세기",
     R"(.세기.동안1:
비교 lt % % : 정수
분기 % ? .세기.몸2 : .세기.끝3
.세기.몸2:
비교 eq % % : 정수
분기 % ? .세기.이면6 : .세기.아니면5
.세기.이면6:
점프 .세기.동안1
점프 .세기.끝4
.세기.아니면5:
.세기.끝4:
비교 eq % % : 정수
분기 % ? .세기.이면9 : .세기.아니면8
.세기.이면9:
점프 .세기.끝3
점프 .세기.끝7
.세기.아니면8:
.세기.끝7:
점프 .세기.동안1
.세기.끝3:
반환 %
반환
)"},

    // In a 반복 loop 계속 goes to the step; in 반복하기 to the condition after the body.
    {"counted loop and do-while", R"([정수 n 합]는 -> 정수 {
  정수 s = 0.
  반복 (정수 i = 0 : i < n : i += 1) {
    i == 2 이면 { 계속. }
    s += i.
  }
  반복하기 { s -= 1. 계속. } (s > 100) 동안.
  반환 s.
})",
     "합",
     R"(.합.반복1:
비교 lt % % : 정수
분기 % ? .합.몸2 : .합.끝4
.합.몸2:
비교 eq % % : 정수
분기 % ? .합.이면7 : .합.아니면6
.합.이면7:
점프 .합.증감3
점프 .합.끝5
.합.아니면6:
.합.끝5:
.합.증감3:
점프 .합.반복1
.합.끝4:
.합.반복8:
점프 .합.조건9
.합.조건9:
비교 gt % % : 정수
분기 % ? .합.반복8 : .합.끝10
.합.끝10:
반환 %
반환
)"},

    // Inside a 갈래 in a loop, 탈출 leaves the 갈래 and 계속 continues the loop; every case
    // jumps to the end; without a matching case the 기본 body runs.
    {"switch inside a loop", R"([정수 x 고르기]는 -> 정수 {
  정수 r = 0.
  x < 10 동안 {
    갈래 (x) {
      경우 1: { r = 10. 탈출. }
      경우 2: { 계속. }
      기본: { r = 30. }
    }
    탈출.
  }
  반환 r.
})",
     "고르기",
     R"(.고르기.동안1:
비교 lt % % : 정수
분기 % ? .고르기.몸2 : .고르기.끝3
.고르기.몸2:
비교 eq % % : 정수
분기 % ? .고르기.경우5 : .고르기.다음6
.고르기.다음6:
비교 eq % % : 정수
분기 % ? .고르기.경우7 : .고르기.다음8
.고르기.다음8:
점프 .고르기.기본9
.고르기.경우5:
점프 .고르기.갈래끝4
점프 .고르기.갈래끝4
.고르기.경우7:
점프 .고르기.동안1
점프 .고르기.갈래끝4
.고르기.기본9:
.고르기.갈래끝4:
점프 .고르기.끝3
점프 .고르기.동안1
.고르기.끝3:
반환 %
반환
)"},

    // A 갈래 on a narrow type compares in that type; no 기본 falls through to the end.
    {"switch without default", R"([작은정수 c 분류]는 -> 정수 {
  갈래 (c) { 경우 7: { 반환 1. } }
  반환 0.
})",
     "분류",
     R"(비교 eq % % : 작은정수
분기 % ? .분류.경우2 : .분류.다음3
.분류.다음3:
점프 .분류.기본4
.분류.경우2:
반환 %
점프 .분류.갈래끝1
.분류.기본4:
.분류.갈래끝1:
반환 %
반환
)"},

};

INSTANTIATE_TEST_SUITE_P(Cases, LowerControlFlow, ::testing::ValuesIn(kControlFlowCases));

class LowerAssignment : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LowerAssignment, Instructions) { expectLines(GetParam()); }

const ShapeCase kAssignmentCases[] = {
    // Each one stores back through the address it loaded from.
    {"increment, decrement and compound assignment", R"([정수 x 바꾸기]는 {
  x를 증가하다.
  x를 감소하다.
  x <<= 2.
  x %= 3.
})",
     "바꾸기",
     R"(%0: 정수 참조 = 지역주소 x
%1: 정수 = 적재 %0
%2: 정수 = 상수 1
%3: 정수 = 이항 add %1 %2
저장 %0 <- %3 : 정수
%4: 정수 참조 = 지역주소 x
%5: 정수 = 적재 %4
%6: 정수 = 상수 1
%7: 정수 = 이항 sub %5 %6
저장 %4 <- %7 : 정수
%8: 정수 참조 = 지역주소 x
%9: 정수 = 적재 %8
%10: 정수 = 상수 2
%11: 정수 = 이항 shl %9 %10
저장 %8 <- %11 : 정수
%12: 정수 참조 = 지역주소 x
%13: 정수 = 적재 %12
%14: 정수 = 상수 3
%15: 정수 = 이항 srem %13 %14
저장 %12 <- %15 : 정수
)"},

    // A reference moves by whole elements: the integer is scaled by the element size.
    {"compound assignment on a reference", R"([정수 참조 p 넘기기]는 {
  p += 2.
  p -= 1.
})",
     "넘기기",
     R"(%0: 정수 참조 참조 = 지역주소 p
%1: 정수 참조 = 적재 %0
%2: 정수 = 상수 2
%3: 정수 참조 = 원소주소 %1 + %2 * 8
저장 %0 <- %3 : 정수 참조
%5: 정수 참조 = 적재 %4
%6: 정수 = 상수 1
%7: 정수 = 부호반전 %6
%8: 정수 참조 = 원소주소 %5 + %7 * 8
저장 %4 <- %8 : 정수 참조
)"},

    // Aggregate assignment copies the whole value.
    {"slice and result assignment", R"([정수[] a 정수[] b 정수 결과 r 옮기기]는 {
  정수 결과 q = r.
  a = b.
})",
     "옮기기",
     R"(%2: 정수 결과 참조 = 지역주소 q
복사메모리 %2 <- %1 : 16
%3: 정수[] 참조 참조 = 지역주소 a
%5: 정수[] 참조 참조 = 지역주소 b
복사메모리 %4 <- %6 : 16
)"},

    // A bare 반환 in a function returning a result signals success through "__결과".
    {"bare return with a hidden result", R"([정수 x 확인]는 -> 공허 결과 {
  x > 0 이면 { 반환. }
  반환 오류(2).
})",
     "확인",
     R"(함수 확인(__결과: 공허 결과 참조, x: 정수) -> 공허
.확인.이면3:
%4: 공허 결과 참조 참조 = 지역주소 __결과
%5: 공허 결과 참조 = 적재 %4
%6: 정수 = 상수 0
저장 %5 <- %6 : 정수
반환
점프 .확인.끝1
)"},

    // A static local is a global named after its function.
    {"static local", R"([세기]는 -> 정수 {
  정적 정수 n = 5.
  n += 1.
  반환 n.
})",
     "세기",
     R"(%0: 정수 참조 = 전역주소 세기.n.1
저장 %0 <- %3 : 정수
%4: 정수 참조 = 전역주소 세기.n.1
)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LowerAssignment, ::testing::ValuesIn(kAssignmentCases));

}  // namespace
}  // namespace sop::test
