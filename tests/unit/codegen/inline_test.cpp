// Which calls the code generator copies a callee into, and what the copy keeps: lowered from
// source, then expanded as generateProgram does before a function is generated.
#include <string>

#include "codegen/codegen.h"
#include "ir/lower_harness.h"

namespace sop::test {
namespace {

struct Expanded {
  IrFunction storage;
  const IrFunction* fn = nullptr;
  int64_t calls(const char* callee) const {
    int64_t n = 0;
    for (const IrInstr& in : fn->instrs)
      if (in.op == IrOp::호출 && in.name && std::string(in.name) == callee) n++;
    return n;
  }
  int64_t count(IrOp op) const {
    int64_t n = 0;
    for (const IrInstr& in : fn->instrs) n += in.op == op;
    return n;
  }
  int64_t labelsWith(const char* part) const {
    int64_t n = 0;
    for (const IrInstr& in : fn->instrs)
      if (in.op == IrOp::라벨 && std::string(in.name).find(part) != std::string::npos) n++;
    return n;
  }
};

void expand(const char* program, const char* caller, Expanded& e, bool hotSwapBuild = false,
            const char* stdlib = "") {
  ASSERT_EQ(lowerSource(program, stdlib, hotSwapBuild), "");
  const IrFunction* f = findFunction(caller);
  ASSERT_NE(f, nullptr);
  e.fn = &withInlinedCalls(*f, e.storage);
}

constexpr const char* kCallees = R"(
[정수 a 정수 b 최대]는 -> 정수 {
    a > b 이면 { 반환 a. }
    반환 b.
}
[정수 n 피보]는 -> 정수 {
    n < 2 이면 { 반환 n. }
    반환 피보(n - 1) + 피보(n - 2).
}
[문자열 p 읽기]는 -> 정수 {
    p[0] == 0 이면 { 반환 -1. }
    반환 p[0] 로 정수.
}
[정수 n 세기]는 -> 정수 {
    정수 s = 0.
    반복 (정수 i = 0 : i < n : i += 1) { s += i. }
    반환 s.
}
[정수 a 정수 b 나누기]는 -> 정수 {
    a < 0 이면 { 반환 0. }
    반환 a / b.
}
정수 전역값 = 5.
[시작하기]는 -> 정수 {
    정수 x = 전역값.
    정수 k = 3.
    반환 최대(x, 1) + 피보(x) + 읽기("가") + 세기(x) + 나누기(x, 2) + 나누기(x, k).
}
)";

// A callee with branches and nothing that can stop the program is copied whole; a recursive
// one keeps its call where it recurses (its base case is copied); one that starts with a
// load through a reference and one with a loop are not copied; one that divides by a
// parameter keeps the call on the path that divides.
TEST(Inline, CopiesBodiesThatCannotStopTheProgram) {
  Expanded e;
  expand(kCallees, "시작하기", e);
  EXPECT_EQ(e.calls("최대"), 0);
  EXPECT_EQ(e.calls("피보"), 1);
  EXPECT_EQ(e.calls("읽기"), 1);
  EXPECT_EQ(e.calls("세기"), 1);
  EXPECT_EQ(e.calls("나누기"), 2);       // on the path that divides by the parameter
  EXPECT_EQ(e.labelsWith("느린길"), 3);  // 피보 and the two of 나누기
  EXPECT_NE(e.fn, findFunction("시작하기"));
  std::string fault = verifyFunction(*e.fn);
  EXPECT_EQ(fault, "");
}

TEST(Inline, RecursiveFunctionGetsItsBaseCaseOnce) {
  Expanded e;
  expand(kCallees, "피보", e);
  // Each recursive call keeps its call on the recursing path, and nothing is copied twice.
  EXPECT_EQ(e.calls("피보"), 2);
  EXPECT_EQ(e.labelsWith("느린길"), 2);
  EXPECT_EQ(verifyFunction(*e.fn), "");
}

// A struct argument and result arrive as addresses of the caller's copies, which the copy of
// the body reads and writes as the callee would; a body that writes them and can also reach
// other memory keeps its call (running the callee again after the writes would see them).
TEST(Inline, StructArgumentsAndResultsAreTheCallersCopies) {
  Expanded e;
  expand(R"(
묶음 점은 정수 x, 정수 y.
[점 p 밀기]는 -> 점 {
    p의 x += 1.
    p의 x > 9 이면 { p의 y = 0. }
    반환 p.
}
정수 넘친수 = 0.
[점 p 밀고알리기]는 -> 점 {
    p의 x += 1.
    p의 x > 9 이면 { 넘친수 += 1. }
    반환 p.
}
[시작하기]는 -> 정수 {
    점 a.
    a의 x = 3.
    점 b = 밀기(a).
    점 c = 밀고알리기(a).
    반환 b의 x + c의 x.
}
)",
         "시작하기", e);
  EXPECT_EQ(e.calls("밀기"), 0);
  EXPECT_EQ(e.calls("밀고알리기"), 1);
  EXPECT_EQ(e.labelsWith("느린길"), 0);
  // 밀기: the argument's copy, and the body's result copied straight into b (not into the
  // result local and then on); 밀고알리기: its argument's copy and the copy of its result.
  EXPECT_EQ(e.count(IrOp::복사메모리), 4);
  EXPECT_EQ(verifyFunction(*e.fn), "");
}

// A caller whose locals are already large gets no more; sizes near the largest a type can
// have are compared without overflowing.
TEST(Inline, CallerWithHugeLocalsGetsNoCopies) {
  Expanded e;
  expand(R"(
[정수 a 정수 b 최대]는 -> 정수 {
    a > b 이면 { 반환 a. }
    반환 b.
}
[시작하기]는 -> 정수 {
    정수[200000000] 앞.
    작은정수[9223372036854775807] 큰.
    앞[0] = 최대(1, 2).
    반환 앞[0].
}
)",
         "시작하기", e);
  EXPECT_EQ(e.fn, findFunction("시작하기"));
}

// Every executable carries the library's functions: they keep their calls, while a program's
// own function gets copies of the library's small ones.
TEST(Inline, LibraryFunctionsKeepTheirCalls) {
  const char* library = R"(
[정수 a 정수 b 작은쪽]는 -> 정수 {
    a < b 이면 { 반환 a. }
    반환 b.
}
[정수 a 정수 b 세값작은쪽]는 -> 정수 { 반환 작은쪽(작은쪽(a, b), 0). }
)";
  Expanded own, library_;
  expand("[시작하기]는 -> 정수 { 반환 작은쪽(3, 4) + 세값작은쪽(1, 2). }", "시작하기", own, false,
         library);
  EXPECT_EQ(own.calls("작은쪽"), 0);
  expand("[시작하기]는 -> 정수 { 반환 세값작은쪽(1, 2). }", "세값작은쪽", library_, false, library);
  EXPECT_EQ(library_.calls("작은쪽"), 2);
}

TEST(Inline, NothingIsCopiedWhenFunctionsCanBeSwapped) {
  Expanded e;
  expand(kCallees, "시작하기", e, true);
  EXPECT_EQ(e.fn, findFunction("시작하기"));
}

}  // namespace
}  // namespace sop::test
