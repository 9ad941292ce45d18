// Statements: dispatch, simple statements, if/while with Korean conditions, loops, switch.
#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace sop {
namespace {

// `source` is one or more statements that the helpers wrap in a function body. `dump` is the exact
// tree text, two spaces per level and a newline after each node, so a change to the dump format
// breaks these cases as surely as a change to the grammar.
struct DumpCase {
  const char* source;
  const char* dump;
};

// Covers which node each kind of opening leads to. 교체(a, b) becomes a Swap node rather than a
// Call, a leading `[` can open a function type in a declaration, and outer parentheses around a
// call leave no node of their own. In f를 읽다 the particle 를 turns into the role 대상 and the verb
// loses its ending 다.
TEST(Statements, SimpleStatements) {
  DumpCase cases[] = {
      {"값 += 1.",
       "Assign \"+=\"\n"
       "  target: Name \"값\"\n"
       "  value: IntLit \"1\" value=1\n"},
      {"a[i] <<= 2.",
       "Assign \"<<=\"\n"
       "  target: Index\n"
       "    base: Name \"a\"\n"
       "    index: Name \"i\"\n"
       "  value: IntLit \"2\" value=2\n"},
      {"x = y로 정수.",  // a type word after 로 is a conversion, not a new sentence
       "Assign \"=\"\n"
       "  target: Name \"x\"\n"
       "  value: Cast\n"
       "    operand: Name \"y\"\n"
       "    type: BuiltinType \"정수\"\n"},
      {"x = y 로 부호없는 정수.",
       "Assign \"=\"\n"
       "  target: Name \"x\"\n"
       "  value: Cast\n"
       "    operand: Name \"y\"\n"
       "    type: BuiltinType \"정수\" 부호없는\n"},
      {"교체(a, b).",
       "ExprStmt\n"
       "  expr: Swap\n"
       "    first: Name \"a\"\n"
       "    second: Name \"b\"\n"},
      {"(더하기(1, 2)).",
       "ExprStmt\n"
       "  expr: Call\n"
       "    callee: Name \"더하기\"\n"
       "    arg: IntLit \"1\" value=1\n"
       "    arg: IntLit \"2\" value=2\n"},
      {"시도 (f를 읽다).",
       "ExprStmt\n"
       "  expr: Try\n"
       "    operand: VerbCall \"읽\"\n"
       "      arg: Item \"대상\"\n"
       "        item: Name \"f\"\n"},
      {"반환.", "Return\n"},
      {"반환 a + 1.",
       "Return\n"
       "  value: Binary \"+\"\n"
       "    left: Name \"a\"\n"
       "    right: IntLit \"1\" value=1\n"},
      {"탈출. 계속.", "Break\nContinue\n"},
      {"{ 정적 정수 n. }",
       "Block\n"
       "  stmt: VarDecl \"n\" 정적\n"
       "    type: BuiltinType \"정수\"\n"},
      {"점 p.",
       "VarDecl \"p\"\n"
       "  type: NamedType \"점\"\n"},
      {"[정수 -> 정수] f = g.",
       "VarDecl \"f\"\n"
       "  type: FuncType\n"
       "    param: BuiltinType \"정수\"\n"
       "    returns: BuiltinType \"정수\"\n"
       "  init: Name \"g\"\n"},
  };
  // The struct placed in front makes 점 a known type name, which the `점 p.` case relies on. It does
  // not show up in the dumps, because dumpStatements prints just the body of the last function.
  for (const DumpCase& c : cases) {
    EXPECT_EQ(test::dumpStatements(c.source, "묶음 점은 정수 x.\n"), c.dump) << c.source;
  }
}

// An 아니면 followed by a condition adds an elseIf item to the same If node instead of nesting a
// second If, so a chain of any length stays flat. The closing words 이면 and 동안 may be glued to the
// last word or stand apart: 준비됨이면 and 준비됨 이면 must give the same tree.
TEST(Statements, IfAndWhile) {
  DumpCase cases[] = {
      {"값이 0보다 크면 { } 아니면 값이 0보다 작으면 { 탈출. } 아니면 { }",
       "If\n"
       "  cond: Binary \">\"\n"
       "    left: Name \"값\"\n"
       "    right: IntLit \"0\" value=0\n"
       "  then: Block\n"
       "  elseIf: Item\n"
       "    item: Binary \"<\"\n"
       "      left: Name \"값\"\n"
       "      right: IntLit \"0\" value=0\n"
       "    block: Block\n"
       "      stmt: Break\n"
       "  else: Block\n"},
      {"a 그리고 b 이면 { } 아니면 c이면 { }",
       "If\n"
       "  cond: Binary \"그리고\"\n"
       "    left: Name \"a\"\n"
       "    right: Name \"b\"\n"
       "  then: Block\n"
       "  elseIf: Item\n"
       "    item: Name \"c\"\n"
       "    block: Block\n"},
      {"준비됨이면 { }", "If\n  cond: Name \"준비됨\"\n  then: Block\n"},
      {"준비됨 이면 { }", "If\n  cond: Name \"준비됨\"\n  then: Block\n"},
      {"참이면 { }", "If\n  cond: BoolLit value=1\n  then: Block\n"},  // retyped to the keyword
      {"i < 10 동안 { }",
       "While\n"
       "  cond: Binary \"<\"\n"
       "    left: Name \"i\"\n"
       "    right: IntLit \"10\" value=10\n"
       "  body: Block\n"},
      {"준비됨동안 { }", "While\n  cond: Name \"준비됨\"\n  body: Block\n"},
  };
  for (const DumpCase& c : cases) EXPECT_EQ(test::dumpStatements(c.source), c.dump) << c.source;
}

// The subject carries 이 or 가, the bound stands before 보다, and the last word picks the operator, so
// 값이 0보다 크면 becomes 값 > 0. Subject and bound keep that order as left and right. A member subject
// such as 점의 x is accepted here with its particle standing apart; the glued form 점의 x가 is among
// the error cases.
TEST(Statements, ComparisonConditions) {
  struct Case {
    const char* condition;
    const char* dump;
  } cases[] = {
      {"값이 0보다 크면", "Binary \">\"\n  left: Name \"값\"\n  right: IntLit \"0\" value=0\n"},
      {"값이 0보다 작으면", "Binary \"<\"\n  left: Name \"값\"\n  right: IntLit \"0\" value=0\n"},
      {"값이 0보다 같으면", "Binary \"==\"\n  left: Name \"값\"\n  right: IntLit \"0\" value=0\n"},
      {"값이 0보다 다르면", "Binary \"!=\"\n  left: Name \"값\"\n  right: IntLit \"0\" value=0\n"},
      {"값이 0보다 크거나같으면",
       "Binary \">=\"\n  left: Name \"값\"\n  right: IntLit \"0\" value=0\n"},
      {"값이 0보다 작거나같으면",
       "Binary \"<=\"\n  left: Name \"값\"\n  right: IntLit \"0\" value=0\n"},
      {"x가 최대 보다 크면", "Binary \">\"\n  left: Name \"x\"\n  right: Name \"최대\"\n"},
      {"점의 x 가 (n)보다 크면",
       "Binary \">\"\n"
       "  left: Member \"x\"\n"
       "    base: Name \"점\"\n"
       "  right: Name \"n\"\n"},
      // What stands between 보다 and the comparison word is not read.
      {"a 가 b 보다 아주 많이 크면",
       "Binary \">\"\n"
       "  left: Name \"a\"\n"
       "  right: Name \"b\"\n"},
  };
  for (const Case& c : cases) {
    std::string dump = test::dumpStatements(std::string(c.condition) + " { }");
    // The expected condition, indented under "cond:".
    std::string indented = "If\n  cond: ";
    // The table holds each condition as if it were a root node. Inside the If it sits one level
    // deeper, so every line after its first needs two more spaces: "  left:" becomes "    left:".
    for (const char* p = c.dump; *p; ++p) {
      indented += *p;
      // Looking at p[1] skips the newline that ends the dump. Without it two stray spaces would
      // land before "  then:" and every comparison below would fail.
      if (*p == '\n' && p[1]) indented += "  ";
    }
    EXPECT_EQ(dump, indented + "  then: Block\n") << c.condition;
  }
}

// A range loop has no node of its own: it is rewritten into the same For as the three-part form.
// 정수 i는 1부터 n까지 becomes i = 1, i <= n, i += 1, and 전까지 gives < instead of <=. The bound may be a
// whole expression, as in b + 1 전까지. In the three-part form an omitted init or step is left out of
// the dump, and the parts carry no period. The do-while form, in contrast, ends with one.
TEST(Statements, Loops) {
  DumpCase cases[] = {
      {"반복 (정수 i = 0 : i < n : i += 1) { }",
       "For\n"
       "  init: VarDecl \"i\"\n"
       "    type: BuiltinType \"정수\"\n"
       "    init: IntLit \"0\" value=0\n"
       "  cond: Binary \"<\"\n"
       "    left: Name \"i\"\n"
       "    right: Name \"n\"\n"
       "  step: Assign \"+=\"\n"
       "    target: Name \"i\"\n"
       "    value: IntLit \"1\" value=1\n"
       "  body: Block\n"},
      {"반복 (: 참 :) { }", "For\n  cond: BoolLit value=1\n  body: Block\n"},
      {"반복 (i = 0 : 참 : i를 증가하다) { }",
       "For\n"
       "  init: Assign \"=\"\n"
       "    target: Name \"i\"\n"
       "    value: IntLit \"0\" value=0\n"
       "  cond: BoolLit value=1\n"
       "  step: IncDec step=1\n"
       "    target: Name \"i\"\n"
       "  body: Block\n"},
      {"반복 (상수 정수 i = 0 : 참 : i와 1을 더하다) { }",
       "For\n"
       "  init: VarDecl \"i\" 상수\n"
       "    type: BuiltinType \"정수\"\n"
       "    init: IntLit \"0\" value=0\n"
       "  cond: BoolLit value=1\n"
       "  step: ExprStmt\n"
       "    expr: VerbCall \"더하\"\n"
       "      arg: Item \"동반\"\n"
       "        item: Name \"i\"\n"
       "      arg: Item \"대상\"\n"
       "        item: IntLit \"1\" value=1\n"
       "  body: Block\n"},
      {"반복 (정수 i는 1부터 n까지) { }",
       "For\n"
       "  init: VarDecl \"i\"\n"
       "    type: BuiltinType \"정수\"\n"
       "    init: IntLit \"1\" value=1\n"
       "  cond: Binary \"<=\"\n"
       "    left: Name \"i\"\n"
       "    right: Name \"n\"\n"
       "  step: Assign \"+=\"\n"
       "    target: Name \"i\"\n"
       "    value: IntLit \"1\" value=1\n"
       "  body: Block\n"},
      {"반복 (짧은정수 값은 a부터 b + 1 전까지) { }",
       "For\n"
       "  init: VarDecl \"값\"\n"
       "    type: BuiltinType \"짧은정수\"\n"
       "    init: Name \"a\"\n"
       "  cond: Binary \"<\"\n"
       "    left: Name \"값\"\n"
       "    right: Binary \"+\"\n"
       "      left: Name \"b\"\n"
       "      right: IntLit \"1\" value=1\n"
       "  step: Assign \"+=\"\n"
       "    target: Name \"값\"\n"
       "    value: IntLit \"1\" value=1\n"
       "  body: Block\n"},
      {"반복 (정수 i는 f(0) 부터 n전까지) { }",
       "For\n"
       "  init: VarDecl \"i\"\n"
       "    type: BuiltinType \"정수\"\n"
       "    init: Call\n"
       "      callee: Name \"f\"\n"
       "      arg: IntLit \"0\" value=0\n"
       "  cond: Binary \"<\"\n"
       "    left: Name \"i\"\n"
       "    right: Name \"n\"\n"
       "  step: Assign \"+=\"\n"
       "    target: Name \"i\"\n"
       "    value: IntLit \"1\" value=1\n"
       "  body: Block\n"},
      {"반복하기 { 탈출. } (i < 10) 동안.",
       "DoWhile\n"
       "  body: Block\n"
       "    stmt: Break\n"
       "  cond: Binary \"<\"\n"
       "    left: Name \"i\"\n"
       "    right: IntLit \"10\" value=10\n"},
      {"갈래 (x) { 경우 1: { } 경우 2 + 3: { 탈출. } 기본: { } }",
       "Switch\n"
       "  subject: Name \"x\"\n"
       "  case: Item\n"
       "    item: IntLit \"1\" value=1\n"
       "    block: Block\n"
       "  case: Item\n"
       "    item: Binary \"+\"\n"
       "      left: IntLit \"2\" value=2\n"
       "      right: IntLit \"3\" value=3\n"
       "    block: Block\n"
       "      stmt: Break\n"
       "  default: Block\n"},
      {"갈래 (x) { }", "Switch\n  subject: Name \"x\"\n"},
  };
  for (const DumpCase& c : cases) EXPECT_EQ(test::dumpStatements(c.source), c.dump) << c.source;
}

// Nodes that a range loop makes up, such as the comparison, the += step and its literal 1, have no
// token of their own and take the position of the declaration, 2:5. Parts that were written keep
// their own place.
TEST(Statements, Positions) {
  EXPECT_EQ(test::dumpStatements("반복 (정수 i는 0부터 n까지) { }", "", true),
            "For @2:1\n"
            "  init: VarDecl \"i\" @2:5\n"
            "    type: BuiltinType \"정수\" @2:5\n"
            "    init: IntLit \"0\" value=0 @2:11\n"
            "  cond: Binary \"<=\" @2:5\n"
            "    left: Name \"i\" @2:5\n"
            "    right: Name \"n\" @2:15\n"
            "  step: Assign \"+=\" @2:5\n"
            "    target: Name \"i\" @2:5\n"
            "    value: IntLit \"1\" value=1 @2:5\n"
            "  body: Block @2:20\n");
  // The comparison takes the condition's first token, the subject its word.
  EXPECT_EQ(test::dumpStatements("  값이 0보다 크면 { }", "", true),
            "If @2:3\n"
            "  cond: Binary \">\" @2:3\n"
            "    left: Name \"값\" @2:3\n"
            "    right: IntLit \"0\" value=0 @2:6\n"
            "  then: Block @2:13\n");
}

TEST(Statements, Errors) {
  struct Case {
    const char* source;
    // Held as std::string because at2 builds its text at run time; a const char* taken from that
    // temporary would dangle by the time the loop reads it.
    std::string error;
  } cases[] = {
      {"아니면 { }", test::at2(1, "'아니면' 앞에 조건문이 없습니다")},
      {"묶음 점은 정수 x.", test::at2(1, "'묶음' 선언은 함수 밖에서만 할 수 있습니다")},
      {"포함 \"a.sop\"", test::at2(1, "'포함' 선언은 함수 밖에서만 할 수 있습니다")},
      {"만약정의 X.",
       test::at2(1, "'만약정의'는 지원하지 않습니다 (조건부 컴파일과 매크로는 없습니다)")},
      {"정의 X.", test::at2(1, "'정의'는 지원하지 않습니다 (조건부 컴파일과 매크로는 없습니다)")},
      {".", test::at2(1, "'.'만 있는 빈 문장은 허용되지 않습니다")},
      {"[f]는 { }", test::at2(1, "함수 정의는 함수 안에 둘 수 없습니다")},
      {"값을 출력하다 반환 0.",
       test::at2(9, "문장 끝에 '.' 필요 — '반환' 앞에서 문장이 끝나야 합니다")},
      {"x = 3 정수 y = 4.",
       test::at2(7, "문장 끝에 '.' 필요 — '정수' 앞에서 문장이 끝나야 합니다")},
      {"x = y로 문자 z로 정수 반복.",
       test::at2(17, "문장 끝에 '.' 필요 — '반복' 앞에서 문장이 끝나야 합니다")},
      {"a + b.", test::at2(1, "문장이 아닙니다 — 'a'(으)로 시작해서 'b'(으)로 끝납니다")},
      {"더하기(1, 2) + 3.",
       test::at2(1, "문장이 아닙니다 — '더하기'(으)로 시작해서 '3'(으)로 끝납니다")},
      {"(a + b).", test::at2(1, "호출이 아닌 식은 문장이 될 수 없습니다")},
      {"시도 값(1)[0].",
       test::at2(1, "문장이 아닙니다 — '시도'(으)로 시작해서 ']'(으)로 끝납니다")},
      {"시도 (a).", test::at2(1, "호출이 아닌 식은 문장이 될 수 없습니다")},
      {"a b) c.", test::at2(4, "짝이 맞지 않는 ')'")},
      {"값을 출력하다\n}", test::at2(1, "문장 끝에 '.'이 없습니다")},
      {"x이면.", test::at2(1, "문장이 아닙니다 — 'x이면'(으)로 시작해서 'x이면'(으)로 끝납니다")},
      {"x 이면.", test::at2(3, "조건문 뒤에는 '{' 블록이 와야 합니다")},
      // Conditions.
      {"이면 { }", test::at2(1, "조건식이 비어 있습니다")},
      {"동안 { }", test::at2(1, "조건식이 비어 있습니다")},
      {"x 좋다 { }", test::at2(3, "조건문의 끝에 '이면'이 필요합니다 — '좋다'이(가) 있습니다")},
      {"x < 1 { }", test::at2(5, "조건문의 끝에 '이면'이 필요합니다 — '1'이(가) 있습니다")},
      {"값이 0보다 좋으면 { }",
       test::at2(8, "조건문의 끝에 '이면'이 필요합니다 — '좋으면'이(가) 있습니다")},
      {"값 0보다 크면 { }",
       test::at2(1, "비교 조건: '이/가' 주어가 필요합니다 (예: 값이 0보다 크면)")},
      {"값이 최대보다 크면 { }", test::at2(1, "비교 조건: '보다'가 필요합니다")},
      {"점의 x가 0보다 크면 { }", test::at2(4, "비교 조건의 주어는 하나의 이름이어야 합니다")},
      {"가 0보다 크면 { }", test::at2(1, "식이 필요합니다")},
      {"x 이면 { } 아니면 .", test::at2(14, "'아니면' 뒤에는 '{' 또는 조건이 와야 합니다")},
      {"x 이면 { } 아니면 y { }",
       test::at2(14, "조건문의 끝에 '이면'이 필요합니다 — 'y'이(가) 있습니다")},
      // Loops.
      {"반복 (정수 i = 0 : i < n : i를 읽고 쓰다) { }",
       test::at2(30, "반복문 증감 단계에는 문장 하나만 올 수 있습니다")},
      {"반복 (i < n : 참 :) { }", test::at2(5, "대입이 필요합니다")},
      {"반복 (: 참 : f(i)) { }", test::at2(11, "대입이 필요합니다")},
      {"반복 (: : ) { }", test::at2(7, "식이 필요합니다")},
      {"반복 (정수 i = 0) { }", test::at2(13, "':' 필요 — ')'이(가) 있습니다")},
      {"반복 정수 i = 0 : 참 :) { }", test::at2(4, "'(' 필요 — '정수'이(가) 있습니다")},
      {"반복 (i는 0부터 n까지) { }",
       test::at2(5, "범위 반복에는 '정수 i는' 처럼 변수 선언이 필요합니다 — 'i는'이(가) 있습니다")},
      {"반복 (정수 i 는 1부터 n까지) { }",
       test::at2(8, "범위 반복의 변수 뒤에는 '는' 이 필요합니다 — 'i'이(가) 있습니다")},
      {"반복 (정수 i는 1부터 n) { }",
       test::at2(15, "범위 반복의 끝에는 '까지' 또는 '전까지' 가 필요합니다 — 'n'이(가) 있습니다")},
      {"반복 (정수 i는 1부터) { }",
       test::at2(12,
                 "범위 반복의 끝에는 '까지' 또는 '전까지' 가 필요합니다 — '부터'이(가) 있습니다")},
      {"반복 (정수 i는 부터 n까지) { }", test::at2(11, "식이 필요합니다")},
      {"반복하기 { } (참).", test::at2(13, "'동안' 필요 — '.'이(가) 있습니다")},
      {"반복하기 { } 참 동안.", test::at2(10, "'(' 필요 — '참'이(가) 있습니다")},
      {"반복하기 { } (참) 동안", test::at(3, 1, "문장 끝에 '.' 필요 — '}'이(가) 있습니다")},
      // Switch.
      {"갈래 (x) { 경우 1: { } 기본: { } 기본: { } }",
       test::at2(1, "'기본'은 하나만 둘 수 있습니다")},
      {"갈래 (x) { x = 1. }", test::at2(10, "'경우' 또는 '기본' 필요 — 'x'이(가) 있습니다")},
      {"갈래 (x) { 경우 1 { } }", test::at2(13, "':' 필요")},
      {"갈래 (x) { 경우 1: 탈출. }", test::at2(16, "'{' 필요 — '탈출'이(가) 있습니다")},
      {"갈래 x { }", test::at2(4, "'(' 필요 — 'x'이(가) 있습니다")},
  };
  // Parsing stops at the first diagnostic, so a case with several mistakes shows just the earliest
  // one detected. The whole line is compared, including path, position and final newline.
  for (const Case& c : cases) EXPECT_EQ(test::statementError(c.source), c.error) << c.source;
}

// The missing-period guard counts brackets from the statement's first token: a type word
// inside 크기(…) is not the start of a new sentence even when the statement opens with `(`,
// and one at depth 0 after a leading bracket still is.
TEST(Statements, MissingPeriodGuardCountsFromTheFirstBracket) {
  // Traced on the first entry: the leading `(` raises the depth to 1, its `)` brings it back to 0,
  // and 크기( raises it to 1 again, so 부호없는 is skipped. Were the leading bracket left out of the
  // count, the depth would be -1 after `)` and 0 inside 크기(…), and the type word would look like a
  // new sentence.
  const char* accepted[] = {
      "(a * 2) != 크기(부호없는 긴정수) 이면 { }",
      "(p) 에 크기(긴정수) 를 t_더하다.",
      "(p >= 1) 그리고 크기(실수[2]) 이면 { }",
      "(a) 동안 { }",
  };
  // This checks acceptance alone; the shape of the resulting trees is not compared.
  for (const char* source : accepted) EXPECT_EQ(test::statementError(source), "no error") << source;
  // Here the starting word follows at depth 0. In the last entry 정수 is two brackets deep and
  // passes, while 문자 at column 17 stands outside them and is reported.
  struct Case {
    const char* source;
    std::string error;
  } rejected[] = {
      {"(a * 2) != 4 이면 정수 b = 1 { }",
       test::at2(17, "문장 끝에 '.' 필요 — '정수' 앞에서 문장이 끝나야 합니다")},
      {"(p) 에 1 를 더하다 반환 0.",
       test::at2(15, "문장 끝에 '.' 필요 — '반환' 앞에서 문장이 끝나야 합니다")},
      {"(f(x)) 동안 계속 { }",
       test::at2(11, "문장 끝에 '.' 필요 — '계속' 앞에서 문장이 끝나야 합니다")},
      {"(a)[크기(정수)] = 1 문자 c = 2.",
       test::at2(17, "문장 끝에 '.' 필요 — '문자' 앞에서 문장이 끝나야 합니다")},
  };
  for (const Case& c : rejected) EXPECT_EQ(test::statementError(c.source), c.error) << c.source;
}

// Spacing decides between a declaration and a verb sentence when a word matches a type name.
TEST(Statements, TypeNameStartsADeclaration) {
  EXPECT_EQ(test::statementError("점 을 출력하다.", "묶음 점은 정수 x.\n"),
            test::at(3, 3, "변수 이름이 필요합니다 — '을'이(가) 있습니다"));
  // Glued together, 점을 is a single word that is not the type's name, so the statement is read as a
  // verb call. The particle is then split off, leaving 점 as an ordinary name in the 대상 role.
  EXPECT_EQ(test::dumpStatements("점을 출력하다.", "묶음 점은 정수 x.\n"),
            "ExprStmt\n"
            "  expr: VerbCall \"출력하\"\n"
            "    arg: Item \"대상\"\n"
            "      item: Name \"점\"\n");
}

}  // namespace
}  // namespace sop
