// Calls: the callee, argument counts and conversions, variadic promotion, interpolated
// format strings, role particles, the call index and the swap-risk test.
#include "check_harness.h"

namespace sop::test {
namespace {

const char* kWrite = "[문자열 형식 ... 쓰기]는 { }\n";

// Cuts the position and the error mark off a diagnostic. The mark is 10 bytes long in UTF-8 (2 + 6
// + 2), and the 11 also drops the last byte, the line end. Text without the mark comes back whole,
// so the empty result of a correct program stays empty.
std::string messageOf(const std::string& diagnostic) {
  std::string::size_type at = diagnostic.find(": 오류: ");
  return at == std::string::npos ? diagnostic
                                 : diagnostic.substr(at + 10, diagnostic.size() - at - 11);
}

// The body is a run of statements placed inside the main function. An empty message means that the
// program must check without an error.
struct MessageCase {
  const char* body;
  const char* message;
};

// Checks each case as a program of its own, with the declarations before a main function that
// holds the body. A mismatch is recorded without stopping, so one run shows all the failing rows.
void expectMessages(const std::string& decls, const std::vector<MessageCase>& cases,
                    const CheckOptions& options = {}) {
  for (const MessageCase& c : cases) {
    std::string got =
        checkSource(decls + "\n[시작하기]는 -> 정수 { " + c.body + " 반환 0. }", options);
    if (messageOf(got) != c.message) {
      ADD_FAILURE() << c.body << "\n   got: " << got << "\n  want: " << c.message;
    }
  }
}

TEST(Calls, CountsCalleesAndConversions) {
  std::string decls =
      std::string(kWrite) +
      "묶음 점은 정수 x.\n[정수 a를 하나]는 -> 정수 { 반환 a. }\n"
      "[정수 참조 p를 참조받기]는 { }\n[정수[] s를 조각받기]는 { }\n[문자 참조 c를 글받기]는 { }\n"
      "[문자열 m을 알리기]는 { }\n";
  // A call through a function value is reported under a general name, not the variable's. An array
  // of ten integers fits both the reference and the slice parameter, but not the character
  // reference, which the message calls by the string type's name.
  expectMessages(
      decls,
      {
          {"쓰기(\"a\").", ""},
          {"쓰기().", "'쓰기' 호출의 인자 개수가 다릅니다: 1개 필요, 0개 있음"},
          {"하나(1, 2).", "'하나' 호출의 인자 개수가 다릅니다: 1개 필요, 2개 있음"},
          {"없다(1).", "선언되지 않은 함수입니다: '없다'"},
          {"정수 v = 1. v(1).", "'v'은(는) 함수가 아닙니다"},
          {"[정수 -> 정수] g = 하나. g(1, 2).",
           "'함수' 호출의 인자 개수가 다릅니다: 1개 필요, 2개 있음"},
          {"[정수 -> 정수] g = 하나. 정수 r = g(1).", ""},
          {"정수 r = 하나(1)(2).", "호출할 수 없는 타입입니다: '정수'"},
          {"정수 r = 하나(1.5).",
           "인자 1: '실수' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입"},
          {"정수[10] a. 참조받기(a). 조각받기(a).", ""},
          {"정수[10] a. 글받기(a).",
           "인자 1: '정수[10]' 타입을 '문자열'에 넣을 수 없습니다 — 호환되지 않는 타입"},
          {"점 p. 쓰기(\"%d\", p).", "'점' 타입은 가변 인자로 넘길 수 없습니다"},
          {"짧은정수 a = 1. 쓰기(\"%d\", a * a).",
           "'*'의 결과는 '짧은정수'(16비트)에서 넘친 자리가 잘린 뒤 '정수'(으)로 넓혀집니다 — "
           "넓혀서 "
           "계산하려면 피연산자를 먼저 '으로 정수'로 바꾸고, 잘린 값이 맞으면 '(…) 으로 정수'로 "
           "밝히세요"},
          {"정수 x = 1. 쓰기(\"{x}\", x).", "보간 문자열에는 추가 서식 인자를 섞을 수 없습니다"},
          {"정수 x = 1. 알리기(\"{x}\").",
           "보간 문자열은 '쓰기' 같은 가변 인자 함수의 서식 자리에서만 쓸 수 있습니다"},
          {"점 p. 쓰기(\"값 { p }\").", "'p'의 타입 '점'은(는) 보간할 수 없습니다"},
          {"정수 x = 가변인자(0).", "'가변인자'는 가변 인자 함수(...) 안에서만 쓸 수 있습니다"},
      });
}

// The checked argument list of the first call of `callee`, as type texts.
std::vector<std::string> checkedArgumentTypes(const std::string& callee) {
  // Reads the tree of the program checked last, so checkSource has to run first. The second list
  // holds the arguments after conversion, in parameter order; the first holds them as written.
  std::vector<std::string> out;
  NodeId call = findCall(callee);
  // A missing call gives a marker text, so the comparison fails readably and no node is read for
  // it.
  if (call == kNoNode) return {"(호출 없음)"};
  for (int64_t i = 0; i < node(call).list2Count; ++i) {
    out.push_back(typeName(node(childAt(node(call).list2Start, i)).checkedType));
  }
  return out;
}

// The expected types include the format string itself as the first entry, followed by one for each
// interpolated value.
struct FormatCase {
  const char* literal;
  const char* format;
  std::vector<std::string> argTypes;
};

TEST(Calls, InterpolationBecomesAFormat) {
  const char* locals =
      "정수 x = 1. 문자 c = 'a'. 부호없는 정수 u = 1. 부호없는 작은정수 b = 1. 실수 d = 1. "
      "짧은실수 h = 1. 문자열 s = \"s\". 문자[4] arr.";
  // The types show the promotion: a character becomes an integer, the small unsigned type the wide
  // unsigned one, and the short real a real, while a character array keeps its type. In the last
  // row a plain percent sign is doubled so that printf prints it, and an escaped brace stays text.
  const FormatCase cases[] = {
      {"\"값은 {x}입니다\"", "값은 %lld입니다", {"문자열", "정수"}},
      {"\"{c}\"", "%c", {"문자열", "정수"}},
      {"\"{u}\"", "%llu", {"문자열", "부호없는 정수"}},
      {"\"{b}\"", "%lld", {"문자열", "부호없는 정수"}},
      {"\"{d} {h}\"", "%f %f", {"문자열", "실수", "실수"}},
      {"\"{s}|{arr}\"", "%s|%s", {"문자열", "문자열", "문자[4]"}},
      {"\"100% {x + 1}\\t\\{x}\"", "100%% %lld\t{x}", {"문자열", "정수"}},
  };
  for (const FormatCase& c : cases) {
    std::string program = std::string(kWrite) + "[시작하기]는 -> 정수 { " + locals + " 쓰기(" +
                          c.literal + "). 반환 0. }";
    // Fatal on failure, because the lines below read nodes that only a checked program has.
    ASSERT_EQ(checkSource(program), "") << c.literal;
    NodeId call = findCall("쓰기");
    NodeId literal = childAt(node(call).listStart, 0);
    EXPECT_STREQ(node(literal).text2, c.format) << c.literal;
    // Only the bit that marks an interpolated literal is compared, so other flags may be set too.
    EXPECT_EQ(node(literal).checkFlags & 8, 8);
    EXPECT_EQ(checkedArgumentTypes("쓰기"), c.argTypes) << c.literal;
  }
}

TEST(Calls, VariadicAccessInsideAVariadicFunction) {
  // The index variable has a small integer type on purpose: the checked argument below must come
  // out widened to the full integer.
  ASSERT_EQ(checkSource("[정수 n ... 합]는 -> 정수 { 작은정수 i = 0. 반환 가변인자(i). }\n"
                        "[시작하기]는 -> 정수 { 반환 합(1, 2, 3). }"),
            "");
  NodeId call = findCall("가변인자");
  EXPECT_EQ(node(call).checkFlags & 16, 16);
  // The variadic access is built in, so the call is marked by a flag and refers to no declared
  // symbol.
  EXPECT_EQ(node(call).symbol, kNoSymbol);
  EXPECT_EQ(checkedArgumentTypes("가변인자"), std::vector<std::string>{"정수"});
  // The named parameter and the variadic extras stand in one list: 1 for n, then 2 and 3.
  EXPECT_EQ(checkedArgumentTypes("합"), (std::vector<std::string>{"정수", "정수", "정수"}));
  // Here the error sits in the declarations, so the body of the case is empty.
  expectMessages("[... 합]는 { 정수 a = 가변인자(1, 2). }",
                 {{"", "'가변인자'에는 색인 하나가 필요합니다"}});
  expectMessages("[... 합]는 { 정수 a = 가변인자(1.5). }",
                 {{"", "'가변인자'의 색인은 정수여야 합니다 (현재 '실수')"}});
}

TEST(Calls, CallIndexRecords) {
  std::string program = std::string(kWrite) +
                        "[정수 a를 f]는 -> 정수 { 반환 a. }\n"
                        "[정수 a를 g]는 -> 정수 { 반환 a. }\n"
                        "[시작하기]는 -> 정수 { [정수 -> 정수] h = f. 정수 x = f(g(1)). x = h(2). "
                        "x = (참 ? f : g)(3). 반환 (1을 g하다). }";
  ASSERT_EQ(checkSource(program), "");
  // Definitions come first, then calls, an outer call before the one in its argument. Columns
  // count characters, not bytes, and point at the opening parenthesis: f( is at 43 and the inner
  // g( at 45. A verb call points at the verb, 88. Storing f in h records nothing, and calls
  // through h or the conditional are listed as indirect.
  EXPECT_EQ(programLines(callIndex()), (std::vector<std::string>{
                                           "정의 t.sop:1:1 쓰기",
                                           "정의 t.sop:2:1 f",
                                           "정의 t.sop:3:1 g",
                                           "정의 t.sop:4:1 시작하기",
                                           "호출 t.sop:4:43 이름 f -> f",
                                           "호출 t.sop:4:45 이름 g -> g",
                                           "호출 t.sop:4:56 이름 h -> (간접)",
                                           "호출 t.sop:4:76 이름 (식) -> (간접)",
                                           "호출 t.sop:4:88 동사 g하 -> g",
                                       }));
}

TEST(Calls, SwapRisk) {
  // Both parameters have the same type, so either order of arguments would pass the type check.
  const char* decls = "[문자열 a에서 문자열 b를 복사]는 { }\n";
  // One particle is enough to settle both arguments, since the bare one takes the parameter left
  // over. The particle must be the declared one: in the fifth row a similar one leaves a without
  // an argument.
  expectMessages(
      decls,
      {
          {"복사(\"x\", \"y\").",
           "'복사' 호출에서 두 인자를 바꿔 써도 컴파일됩니다: 'a'(에서), 'b'(을/를) — 둘 중 하나에 "
           "역할 "
           "조사를 붙여 구별하세요"},
          {"복사(\"x\" 에서, \"y\").", ""},
          {"복사(\"y\" 를, \"x\").", ""},
          {"\"x\"에서 \"y\"를 복사하다.", ""},
          {"\"y\"를 \"x\"에 복사하다.", "'복사' 호출에 'a'(에서) 인자가 없습니다"},
          // A count that cannot match is reported as such, not as a risk of swapping.
          {"복사(\"x\").", "'복사' 호출의 인자 개수가 다릅니다: 2개 필요, 1개 있음"},
          {"복사(\"x\", \"y\", \"z\").", "'복사' 호출의 인자 개수가 다릅니다: 2개 필요, 3개 있음"},
          {"복사().", "'복사' 호출의 인자 개수가 다릅니다: 2개 필요, 0개 있음"},
      });
  // With this option an ambiguous call is no error but goes to the risk list, so the program below
  // checks without a message.
  CheckOptions risky;
  risky.dumpRisky = true;
  ASSERT_EQ(checkSource(std::string(decls) +
                            "[정수 a를 정수 b를 둘]는 { }\n"
                            "[시작하기]는 -> 정수 { 복사(\"x\", \"y\"). 복사(\"x\" 에서, \"y\"). "
                            "둘(1, 2). 반환 0. }",
                        risky),
            "");
  // The first record is the bare call; the one with a particle leaves none. The second names a
  // declaration whose two parameters share both particle and type, so particles could not tell
  // them apart. It comes after the call's record although its line is earlier.
  EXPECT_EQ(programLines(riskList()),
            (std::vector<std::string>{"위험 t.sop:3:19 복사 a(에서) b(을/를)",
                                      "주의 t.sop:2:1 둘 a, b (을/를 정수)"}));
}

TEST(Calls, RoleParticleCalls) {
  const char* decls =
      "[정수 x를 정수 y에 놓기]는 -> 정수 { 반환 x - y. }\n[정수 n ... 모으기]는 { }\n";
  // In the second row no parameter has the particle of 1, and the bare 2 goes to x, so y is
  // missing. In the third, 3 fills y, and 1 is left over. A function value is refused because
  // particles need a function called by name, while a variadic function accepts extras with an
  // undeclared particle.
  expectMessages(
      decls, {
                 {"정수 r = 놓기(1 에, 2).", ""},
                 {"정수 r = 놓기(1 와, 2).", "'놓기' 호출에 'y'(에) 인자가 없습니다"},
                 {"정수 r = 놓기(1 와, 2, 3 에).", "'놓기' 호출에 남는 인자가 있습니다 (와/과)"},
                 {"정수 r = 놓기(1 에).", "'놓기' 호출에 'x'(을/를) 인자가 없습니다"},
                 {"[정수, 정수 -> 정수] g = 놓기. 정수 r = g(1 에, 2).",
                  "역할 조사를 쓴 호출은 이름으로 부르는 함수여야 합니다"},
                 {"모으기(1, 2 와, 3, 4 와).", ""},
             });
  ASSERT_EQ(checkSource(std::string(decls) + "[시작하기]는 -> 정수 { 반환 놓기(7 에, 8). }"), "");
  NodeId call = findCall("놓기");
  // Both parameters must be filled before the two children below are read.
  ASSERT_EQ(node(call).list2Count, 2);
  // x takes the bare 8 (written second), y takes 7 through its particle.
  NodeId x = childAt(node(call).list2Start, 0), y = childAt(node(call).list2Start, 1);
  EXPECT_EQ(node(x).intValue, 8);
  // The checked list is in parameter order, so this field keeps the place, counted from 0, where
  // the argument was written.
  EXPECT_EQ(node(x).argPosition, 1);
  EXPECT_EQ(node(y).intValue, 7);
  EXPECT_EQ(node(y).argPosition, 0);
  // Extra arguments are grouped by role in the order each role first occurs.
  ASSERT_EQ(checkSource(std::string(decls) +
                        "[시작하기]는 -> 정수 { 모으기(1, 2 와, 3, 4 와). 반환 0. }"),
            "");
  // The check above built a new program, so the call has to be looked up again.
  call = findCall("모으기");
  std::vector<int64_t> values;
  for (int64_t i = 0; i < node(call).list2Count; ++i) {
    values.push_back(node(childAt(node(call).list2Start, i)).intValue);
  }
  // Having no particle counts as a role and occurs first, with 1. So 3 moves up beside it, and 2
  // and 4 follow in their written order.
  EXPECT_EQ(values, (std::vector<int64_t>{1, 3, 2, 4}));
}

}  // namespace
}  // namespace sop::test
