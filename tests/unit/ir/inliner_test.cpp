// The inliner: which functions qualify, what an expanded call looks like, fresh locals and
// temps per call site, and no inlining in a hot-swap build.
#include "ir/lower_harness.h"

namespace sop::test {
namespace {

constexpr const char* kSum = R"([정수 a 정수 b 더하기]는 -> 정수 { 반환 a + b. }
[시작하기]는 -> 정수 { 반환 더하기(1, 2). }
)";

TEST(Inliner, SumIsExpandedAtItsCall) {
  ASSERT_EQ(lowerSource(kSum), "");
  EXPECT_EQ(functionDump("시작하기"), R"(함수 시작하기() -> 정수
  지역 더하기.a.1: 정수
  지역 더하기.b.2: 정수
    %0: 정수 = 상수 1
    %1: 정수 = 상수 2
    %3: 정수 참조 = 지역주소 더하기.a.1
    저장 %3 <- %0 : 정수
    %4: 정수 참조 = 지역주소 더하기.b.2
    저장 %4 <- %1 : 정수
    %5: 정수 참조 = 지역주소 더하기.a.1
    %6: 정수 = 적재 %5
    %7: 정수 참조 = 지역주소 더하기.b.2
    %8: 정수 = 적재 %7
    %9: 정수 = 이항 add %6 %8
    %2: 정수 = 복사 %9
    반환 %2
    반환
)");
  // The callee itself stays as it was lowered.
  EXPECT_EQ(functionDump("더하기"), R"(함수 더하기(a: 정수, b: 정수) -> 정수
    %0: 정수 참조 = 지역주소 a
    %1: 정수 = 적재 %0
    %2: 정수 참조 = 지역주소 b
    %3: 정수 = 적재 %2
    %4: 정수 = 이항 add %1 %3
    반환 %4
    반환
)");
}

TEST(Inliner, HotSwapBuildKeepsEveryCall) {
  ASSERT_EQ(lowerSource(kSum, "", true), "");
  EXPECT_EQ(functionDump("시작하기"), R"(함수 시작하기() -> 정수
    %0: 정수 = 상수 1
    %1: 정수 = 상수 2
    %2: 정수 = 호출 더하기(%0, %1)
    반환 %2
    반환
)");
}

// Every call site gets its own locals and temps; a function without a result leaves nothing
// but the parameter stores.
TEST(Inliner, EachCallSiteHasItsOwnLocals) {
  const char* program = R"([정수 a 아무것]는 { }
[정수 a 복제]는 -> 정수 { 정수 t = a. 반환 t. }
[시작하기]는 -> 정수 { 아무것(5). 반환 복제(7) + 복제(8). }
)";
  ASSERT_EQ(lowerSource(program), "");
  EXPECT_EQ(functionDump("시작하기"), R"(함수 시작하기() -> 정수
  지역 아무것.a.1: 정수
  지역 복제.a.2: 정수
  지역 복제.t.3: 정수
  지역 복제.a.4: 정수
  지역 복제.t.5: 정수
    %0: 정수 = 상수 5
    %6: 정수 참조 = 지역주소 아무것.a.1
    저장 %6 <- %0 : 정수
    %1: 정수 = 상수 7
    %7: 정수 참조 = 지역주소 복제.a.2
    저장 %7 <- %1 : 정수
    %8: 정수 참조 = 지역주소 복제.a.2
    %9: 정수 = 적재 %8
    %10: 정수 참조 = 지역주소 복제.t.3
    저장 %10 <- %9 : 정수
    %11: 정수 참조 = 지역주소 복제.t.3
    %12: 정수 = 적재 %11
    %2: 정수 = 복사 %12
    %3: 정수 = 상수 8
    %13: 정수 참조 = 지역주소 복제.a.4
    저장 %13 <- %3 : 정수
    %14: 정수 참조 = 지역주소 복제.a.4
    %15: 정수 = 적재 %14
    %16: 정수 참조 = 지역주소 복제.t.5
    저장 %16 <- %15 : 정수
    %17: 정수 참조 = 지역주소 복제.t.5
    %18: 정수 = 적재 %17
    %4: 정수 = 복사 %18
    %5: 정수 = 이항 add %2 %4
    반환 %5
    반환
)");
}

constexpr const char* kCandidates = R"(묶음 점은 정수 x, 정수 y.
[정수 a 정수 b 정수 c 열둘]는 -> 정수 { 반환 a + b + c + 1. }
[정수 a 정수 b 정수 c 정수 d 열셋]는 -> 정수 { 반환 a + b + c + d. }
[정수 a 두번]는 -> 정수 { 반환 a. 반환 2. }
[정수 a 갈림]는 -> 정수 { a > 0 이면 { 반환 1. } 반환 0. }
[정수 a 부름]는 -> 정수 { 반환 열둘(a, a, a). }
[정수 n ... 가변]는 -> 정수 { 반환 n. }
[점 참조 p 참조받기]는 -> 정수 { 반환 p->x. }
[점 p 값받기]는 -> 정수 { 반환 1. }
[만들기]는 -> 점 { 점 p. 반환 p. }
[정수[] s 첫째]는 -> 정수 { 반환 s의 길이. }
[시작하기]는 -> 정수 {
  점 p.
  반환 열둘(1, 2, 3) + 열셋(1, 2, 3, 4) + 두번(5) + 갈림(6) + 부름(7) + 가변(8) + 참조받기(&p) + 값받기(p).
}
)";

struct EligibilityCase {
  const char* function;
  bool inlinable;
};

void PrintTo(const EligibilityCase& c, std::ostream* os) { *os << c.function; }

class InlinerEligibility : public ::testing::TestWithParam<EligibilityCase> {};

// Decided on the bodies as lowered, so the module is lowered without inlining here.
TEST_P(InlinerEligibility, Decision) {
  ASSERT_EQ(lowerSource(kCandidates, "", true), "");
  const IrFunction* f = findFunction(GetParam().function);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(isInlinable(*f), GetParam().inlinable);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, InlinerEligibility,
    ::testing::Values(
        // Twelve instructions with the trailing 반환 are allowed, thirteen not.
        EligibilityCase{"열둘", true}, EligibilityCase{"열셋", false},
        // The first 반환 must be one of the last two instructions.
        EligibilityCase{"두번", false}, EligibilityCase{"갈림", false},  // labels and branches
        EligibilityCase{"부름", false},                                  // a call
        EligibilityCase{"가변", false},
        EligibilityCase{"참조받기", true},  // a reference is no aggregate
        EligibilityCase{"값받기", false},
        EligibilityCase{"만들기", false},  // returns through "__결과"
        EligibilityCase{"첫째", false}, EligibilityCase{"시작하기", false}));

TEST(Inliner, OnlyEligibleCallsAreExpanded) {
  ASSERT_EQ(lowerSource(kCandidates), "");
  std::vector<std::string> calls;
  for (const IrInstr& in : findFunction("시작하기")->instrs)
    if (in.op == IrOp::호출) calls.push_back(in.name);
  EXPECT_EQ(calls, (std::vector<std::string>{"열셋", "두번", "갈림", "부름", "가변", "값받기"}));
  // A function that was not inlinable keeps its own calls, and an inlinable callee inside
  // it is expanded there.
  for (const IrInstr& in : findFunction("부름")->instrs) EXPECT_NE(in.op, IrOp::호출);
}

}  // namespace
}  // namespace sop::test
