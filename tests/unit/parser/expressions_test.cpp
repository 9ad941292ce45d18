// Expressions: precedence and associativity, prefix operators and folded negative literals,
// conversions, postfix chains, calls with role particles, literals and interpolation.
#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace sop {
namespace {

struct ExprCase {
  const char* expr;
  const char* dump;
};

// The text in before is source placed ahead of the expression, for cases that parse differently
// once a type or a generic function has been declared. The range is half open, and the dumps made
// here carry no positions.
void expectDumps(const ExprCase* begin, const ExprCase* end, const std::string& before = "") {
  for (const ExprCase* c = begin; c != end; ++c) {
    // EXPECT lets the remaining cases run after a mismatch, and the streamed expression tells
    // which one failed.
    EXPECT_EQ(test::dumpExpr(c->expr, before), c->dump) << c->expr;
  }
}

TEST(Expressions, PrecedenceAndAssociativity) {
  // The root of each dump is the operator that binds loosest. Binary operators group to the left,
  // so a - b - c is (a - b) - c: 5 - 2 - 1 gives 2 and not 4. The conditional groups to the right
  // and is looser than 혹은, which in turn is looser than 또는. Parentheses shape the tree but leave
  // no node of their own.
  ExprCase cases[] = {
      {"1 + 2 * 3",
       "Binary \"+\"\n"
       "  left: IntLit \"1\" value=1\n"
       "  right: Binary \"*\"\n"
       "    left: IntLit \"2\" value=2\n"
       "    right: IntLit \"3\" value=3\n"},
      {"a - b - c",
       "Binary \"-\"\n"
       "  left: Binary \"-\"\n"
       "    left: Name \"a\"\n"
       "    right: Name \"b\"\n"
       "  right: Name \"c\"\n"},
      {"a 또는 b 그리고 c",
       "Binary \"또는\"\n"
       "  left: Name \"a\"\n"
       "  right: Binary \"그리고\"\n"
       "    left: Name \"b\"\n"
       "    right: Name \"c\"\n"},
      {"a & b == c",
       "Binary \"&\"\n"
       "  left: Name \"a\"\n"
       "  right: Binary \"==\"\n"
       "    left: Name \"b\"\n"
       "    right: Name \"c\"\n"},
      {"a | b ^ c << 1",
       "Binary \"|\"\n"
       "  left: Name \"a\"\n"
       "  right: Binary \"^\"\n"
       "    left: Name \"b\"\n"
       "    right: Binary \"<<\"\n"
       "      left: Name \"c\"\n"
       "      right: IntLit \"1\" value=1\n"},
      {"a < b < c",
       "Binary \"<\"\n"
       "  left: Binary \"<\"\n"
       "    left: Name \"a\"\n"
       "    right: Name \"b\"\n"
       "  right: Name \"c\"\n"},
      {"a 혹은 b 또는 c",
       "Binary \"혹은\"\n"
       "  left: Name \"a\"\n"
       "  right: Binary \"또는\"\n"
       "    left: Name \"b\"\n"
       "    right: Name \"c\"\n"},
      {"a 혹은 b ? c : d",
       "Conditional\n"
       "  cond: Binary \"혹은\"\n"
       "    left: Name \"a\"\n"
       "    right: Name \"b\"\n"
       "  then: Name \"c\"\n"
       "  else: Name \"d\"\n"},
      {"a ? b : c ? d : e",
       "Conditional\n"
       "  cond: Name \"a\"\n"
       "  then: Name \"b\"\n"
       "  else: Conditional\n"
       "    cond: Name \"c\"\n"
       "    then: Name \"d\"\n"
       "    else: Name \"e\"\n"},
      {"(1 + 2) * 3",
       "Binary \"*\"\n"
       "  left: Binary \"+\"\n"
       "    left: IntLit \"1\" value=1\n"
       "    right: IntLit \"2\" value=2\n"
       "  right: IntLit \"3\" value=3\n"},
  };
  expectDumps(std::begin(cases), std::end(cases));
}

TEST(Expressions, PrefixOperators) {
  // A minus before a number is folded into the literal. An integer keeps its text and changes its
  // value, while a real number carries the sign in its text, so a second minus removes it again.
  // Other operands keep a Unary node. The magnitude 9223372036854775808 is one more than int64_t
  // can hold, so it is marked wide even though the negated value fits. Postfix operators bind
  // before the prefix: -a[0] negates the element.
  ExprCase cases[] = {
      {"-5", "IntLit \"5\" value=-5\n"},
      {"- -5", "IntLit \"5\" value=5\n"},
      {"-(5)", "IntLit \"5\" value=-5\n"},
      {"-2.5", "RealLit \"-2.5\"\n"},
      {"- -2.5", "RealLit \"2.5\"\n"},
      {"-x", "Unary \"-\"\n  operand: Name \"x\"\n"},
      {"-9223372036854775808", "IntLit \"9223372036854775808\" value=-9223372036854775808 wide\n"},
      {"~a & &b",
       "Binary \"&\"\n"
       "  left: Unary \"~\"\n"
       "    operand: Name \"a\"\n"
       "  right: Unary \"&\"\n"
       "    operand: Name \"b\"\n"},
      {"아닌 참 그리고 거짓",
       "Binary \"그리고\"\n"
       "  left: Unary \"아닌\"\n"
       "    operand: BoolLit value=1\n"
       "  right: BoolLit value=0\n"},
      {"-a[0]",
       "Unary \"-\"\n"
       "  operand: Index\n"
       "    base: Name \"a\"\n"
       "    index: IntLit \"0\" value=0\n"},
      {"시도 읽기(f)",
       "Try\n"
       "  operand: Call\n"
       "    callee: Name \"읽기\"\n"
       "    arg: Name \"f\"\n"},
      {"크기(정수[4]) + 1",
       "Binary \"+\"\n"
       "  left: SizeOf\n"
       "    type: ArrayType count=4\n"
       "      of: BuiltinType \"정수\"\n"
       "  right: IntLit \"1\" value=1\n"},
      {"교체(a[0], b)",
       "Swap\n"
       "  first: Index\n"
       "    base: Name \"a\"\n"
       "    index: IntLit \"0\" value=0\n"
       "  second: Name \"b\"\n"},
  };
  expectDumps(std::begin(cases), std::end(cases));
}

TEST(Expressions, ConversionsAndPostfix) {
  // A conversion binds tighter than a prefix minus, so -x 로 실수 converts x first and then negates.
  // 으로 is cut off as a whole, which leaves 값 and not 값으. In brackets, a conditional takes the
  // first ':' after its '?' for itself; to use one as the lower bound of a slice it is put in
  // parentheses. A bound left out of a slice has no child in the dump.
  ExprCase cases[] = {
      {"x로 정수", "Cast\n  operand: Name \"x\"\n  type: BuiltinType \"정수\"\n"},
      {"x 로 정수", "Cast\n  operand: Name \"x\"\n  type: BuiltinType \"정수\"\n"},
      {"값으로 실수", "Cast\n  operand: Name \"값\"\n  type: BuiltinType \"실수\"\n"},
      {"f(x) 으로 점 참조",
       "Cast\n"
       "  operand: Call\n"
       "    callee: Name \"f\"\n"
       "    arg: Name \"x\"\n"
       "  type: RefType\n"
       "    of: NamedType \"점\"\n"},
      {"-x 로 실수",
       "Unary \"-\"\n"
       "  operand: Cast\n"
       "    operand: Name \"x\"\n"
       "    type: BuiltinType \"실수\"\n"},
      {"x를", "Name \"x를\"\n"},  // another attached particle stays part of the name
      {"a[1:3]",
       "Slice\n"
       "  base: Name \"a\"\n"
       "  from: IntLit \"1\" value=1\n"
       "  to: IntLit \"3\" value=3\n"},
      {"a[:n]", "Slice\n  base: Name \"a\"\n  to: Name \"n\"\n"},
      {"a[1:]", "Slice\n  base: Name \"a\"\n  from: IntLit \"1\" value=1\n"},
      {"a[:]", "Slice\n  base: Name \"a\"\n"},
      {"a[c ? 1 : 2]",
       "Index\n"
       "  base: Name \"a\"\n"
       "  index: Conditional\n"
       "    cond: Name \"c\"\n"
       "    then: IntLit \"1\" value=1\n"
       "    else: IntLit \"2\" value=2\n"},
      {"a[(c ? 1 : 2):]",
       "Slice\n"
       "  base: Name \"a\"\n"
       "  from: Conditional\n"
       "    cond: Name \"c\"\n"
       "    then: IntLit \"1\" value=1\n"
       "    else: IntLit \"2\" value=2\n"},
      {"점의 x", "Member \"x\"\n  base: Name \"점\"\n"},
      {"점 의 x", "Member \"x\"\n  base: Name \"점\"\n"},
      {"p->x", "Member \"x\" ->\n  base: Name \"p\"\n"},
      {"사람의 주소의 도시",
       "Member \"도시\"\n"
       "  base: Member \"주소\"\n"
       "    base: Name \"사람\"\n"},
      {"p->다음의 값",
       "Member \"값\"\n"
       "  base: Member \"다음\" ->\n"
       "    base: Name \"p\"\n"},
      {"목록[i]의 x->y",
       "Member \"y\" ->\n"
       "  base: Member \"x\"\n"
       "    base: Index\n"
       "      base: Name \"목록\"\n"
       "      index: Name \"i\"\n"},
      {"f(1)(2)[3]",
       "Index\n"
       "  base: Call\n"
       "    callee: Call\n"
       "      callee: Name \"f\"\n"
       "      arg: IntLit \"1\" value=1\n"
       "    arg: IntLit \"2\" value=2\n"
       "  index: IntLit \"3\" value=3\n"},
      {"f()", "Call\n  callee: Name \"f\"\n"},
      {"f(1,)", "Call\n  callee: Name \"f\"\n  arg: IntLit \"1\" value=1\n"},
  };
  // The structure makes 점 a type name, which 점 참조 after 으로 needs. The cases with 점의 x show that
  // the same word still works as an ordinary name in an expression.
  expectDumps(std::begin(cases), std::end(cases), "묶음 점은 정수 x.\n");
}

TEST(Expressions, CallsWithRoles) {
  // A role needs a particle that can be told from the name. x 를 gives 대상, but the attached x를
  // stays one name and the call has no roles. After a number or a closing parenthesis the particle
  // may be attached, as in 3을 and (a)로. A sentence in parentheses becomes a VerbCall named by the
  // stem, 더하다 without its final 다.
  ExprCase cases[] = {
      {"f(x 를, y 에)",
       "Call roles\n"
       "  callee: Name \"f\"\n"
       "  arg: Item \"대상\"\n"
       "    item: Name \"x\"\n"
       "  arg: Item \"목적지\"\n"
       "    item: Name \"y\"\n"},
      {"f(1, (a)로, 3을)",  // once one argument has a role every argument is an Item
       "Call roles\n"
       "  callee: Name \"f\"\n"
       "  arg: Item\n"
       "    item: IntLit \"1\" value=1\n"
       "  arg: Item \"수단\"\n"
       "    item: Name \"a\"\n"
       "  arg: Item \"대상\"\n"
       "    item: IntLit \"3\" value=3\n"},
      {"f(x를)", "Call\n  callee: Name \"f\"\n  arg: Name \"x를\"\n"},
      {"최대(정수)(a, b)",
       "Call\n"
       "  callee: GenericFuncRef \"최대\"\n"
       "    arg: BuiltinType \"정수\"\n"
       "  arg: Name \"a\"\n"
       "  arg: Name \"b\"\n"},
      {"최대(a, b)",  // no type after `(`: an ordinary call
       "Call\n"
       "  callee: Name \"최대\"\n"
       "  arg: Name \"a\"\n"
       "  arg: Name \"b\"\n"},
      {"(a와 b를 더하다) + 1",
       "Binary \"+\"\n"
       "  left: VerbCall \"더하\"\n"
       "    arg: Item \"동반\"\n"
       "      item: Name \"a\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"b\"\n"
       "  right: IntLit \"1\" value=1\n"},
  };
  // 최대 has to be declared generic beforehand for 최대(정수) to be read as a choice of type with the
  // call's arguments in the next parentheses.
  expectDumps(std::begin(cases), std::end(cases), "[T a와 T b를 최대(T)]는 { }\n");
}

TEST(Expressions, Literals) {
  // The dump shows the literal's text as written and its decoded value side by side, so the quotes
  // of a string appear inside the dump's own. 18446744073709551616 is 2 to the 64th: its low 64
  // bits are zero, hence value=0 with the wide mark. In strings, \{ starts no interpolation, but
  // in \\{a} the backslash is itself escaped and the brace opens one.
  ExprCase cases[] = {
      {"42", "IntLit \"42\" value=42\n"},
      {"0xFF", "IntLit \"0xFF\" value=255\n"},
      {"1_000", "IntLit \"1_000\" value=1000\n"},
      {"18446744073709551616", "IntLit \"18446744073709551616\" value=0 wide\n"},
      {"3.14", "RealLit \"3.14\"\n"},
      {"'\\n'", "CharLit code=10\n"},
      {"참", "BoolLit value=1\n"},
      {"거짓", "BoolLit value=0\n"},
      {"없음", "NullLit\n"},
      {"\"합계: {a + b}개\"",
       "StringLit \"\"합계: {a + b}개\"\"\n"
       "  part: Binary \"+\"\n"
       "    left: Name \"a\"\n"
       "    right: Name \"b\"\n"},
      {"\"{a}{f(1)}\"",
       "StringLit \"\"{a}{f(1)}\"\"\n"
       "  part: Name \"a\"\n"
       "  part: Call\n"
       "    callee: Name \"f\"\n"
       "    arg: IntLit \"1\" value=1\n"},
      {"\"\\{a}\"", "StringLit \"\"\\{a}\"\"\n"},
      {"\"\\\\{a}\"", "StringLit \"\"\\\\{a}\"\"\n  part: Name \"a\"\n"},
  };
  expectDumps(std::begin(cases), std::end(cases));
}

// A node's position is not always its first character. Binary operators, calls, indexes and -> use
// the place of their own symbol, a member after 의 that of its name, and a cast the start of its
// operand. A conditional takes the position of its condition: in a + b ? 1 : 2 that is the plus at
// 2:10, not the question mark at 2:14.
TEST(Expressions, Positions) {
  // `정수 x = ` puts the expression at column 8 of line 2.
  ExprCase cases[] = {
      {"-5", "IntLit \"5\" value=-5 @2:8\n"},
      {"f(a)[0]",
       "Index @2:12\n"
       "  base: Call @2:9\n"
       "    callee: Name \"f\" @2:8\n"
       "    arg: Name \"a\" @2:10\n"
       "  index: IntLit \"0\" value=0 @2:13\n"},
      {"점의 x", "Member \"x\" @2:11\n  base: Name \"점\" @2:8\n"},
      {"p->x", "Member \"x\" -> @2:9\n  base: Name \"p\" @2:8\n"},
      {"a 로 실수", "Cast @2:8\n  operand: Name \"a\" @2:8\n  type: BuiltinType \"실수\" @2:12\n"},
      {"값으로 실수",
       "Cast @2:8\n  operand: Name \"값\" @2:8\n  type: BuiltinType \"실수\" @2:12\n"},
      {"a + b ? 1 : 2",
       "Conditional @2:10\n"
       "  cond: Binary \"+\" @2:10\n"
       "    left: Name \"a\" @2:8\n"
       "    right: Name \"b\" @2:12\n"
       "  then: IntLit \"1\" value=1 @2:16\n"
       "  else: IntLit \"2\" value=2 @2:20\n"},
      // Interpolated expressions carry their own place in the file.
      {"\"값: {a + 1}\"",
       "StringLit \"\"값: {a + 1}\"\" @2:8\n"
       "  part: Binary \"+\" @2:15\n"
       "    left: Name \"a\" @2:13\n"
       "    right: IntLit \"1\" value=1 @2:17\n"},
  };
  // Written out instead of using expectDumps, which does not ask for positions.
  for (const ExprCase& c : cases) EXPECT_EQ(test::dumpExpr(c.expr, "", true), c.dump) << c.expr;
}

TEST(Expressions, Errors) {
  // In `정수 x = <expr>.` the expression starts at column 8.
  struct Case {
    // Two neighbouring cases show how 로 is treated when no convertible type follows. Attached, as
    // in x로 y, it stays part of the name and y is left over at 11; standing apart, it is itself
    // the leftover at 10. Likewise 더하고 is not a sentence's final form, so (a와 b를 더하고) is read as a
    // plain expression that stops before b를.
    const char* expr;
    // An empty or unclosed interpolation is reported at the string's opening quote, column 8, but
    // an error inside the braces has its own column: the b of {a b} is at 12.
    int column;
    const char* message;
  } cases[] = {
      {"*p", 8, "단항 '*'는 없습니다 — 역참조는 p[0] 을 씁니다"},
      {"f (1, 2)", 10, "식 뒤에 '('이(가) 남았습니다"},
      {"a [0]", 10, "식 뒤에 '['이(가) 남았습니다"},
      {"f(x 이)", 12, "인자에 쓸 수 없는 조사 '이'"},
      {"f(x 는)", 12, "인자에 쓸 수 없는 조사 '는'"},
      {"f(1 2)", 12, "호출 인자: ',' 또는 ')' 필요"},
      {"f(1 2 를)", 12, "호출 인자: ',' 또는 ')' 필요"},
      {"f(,)", 10, "식이 필요합니다"},
      {"f(1", 8, "문장 끝에 '.'이 없습니다"},
      {"x로 y", 11, "식 뒤에 'y'이(가) 남았습니다"},
      {"x 로 [정수 -> 정수]", 10, "식 뒤에 '로'이(가) 남았습니다"},
      {"(a와 b를 더하고)", 12, "식 뒤에 'b를'이(가) 남았습니다"},
      {"(값을 증가하다)", 8, "괄호 안의 SOV 문은 값을 내는 호출 하나여야 합니다"},
      {"(a를 읽고 b를 쓰다)", 8, "괄호 안의 SOV 문은 값을 내는 호출 하나여야 합니다"},
      {"(1 + 2]", 14, "')' 필요 — ']'이(가) 있습니다"},
      {"()", 9, "식이 필요합니다"},
      {"\"{}\"", 8, "보간이 비어 있습니다"},
      {"\"a{ }\"", 8, "보간이 비어 있습니다"},
      {"\"{a\"", 8, "보간 '{'가 닫히지 않았습니다"},
      {"\"{a b}\"", 12, "식 뒤에 'b'이(가) 남았습니다"},
      {"\"{a.b}\"", 11, "'.' 뒤에는 공백, 줄바꿈, '}' 또는 ')'가 와야 합니다"},
      {"크기 정수", 11, "'(' 필요 — '정수'이(가) 있습니다"},
      {"크기(3)", 11, "타입이 필요합니다 — '3'이(가) 있습니다"},
      {"교체(a b)", 13, "',' 필요 — 'b'이(가) 있습니다"},
      {"정수", 8, "식이 필요합니다 — 타입 '정수'이(가) 있습니다"},
      {"부호없는 정수", 8, "식이 필요합니다 — 타입 '부호없는'이(가) 있습니다"},
      {"반환", 8, "식이 필요합니다 — 키워드 '반환'이(가) 있습니다"},
      {"a 그리고", 13, "식이 필요합니다"},
      {"를", 8, "식이 필요합니다 — 조사 '를'이(가) 있습니다"},
      {"]", 8, "짝이 맞지 않는 ']'"},
      {"점의", 10, "멤버 이름이 필요합니다 — '.'이(가) 있습니다"},
      {"점 의 3", 12, "멤버 이름이 필요합니다 — '3'이(가) 있습니다"},
      {"p->", 11, "멤버 이름이 필요합니다 — '.'이(가) 있습니다"},
      {"a ? b", 13, "':' 필요 — '.'이(가) 있습니다"},
      {"a[1", 8, "문장 끝에 '.'이 없습니다"},
      {"a[1 2]", 12, "식 뒤에 '2'이(가) 남았습니다"},
      {"a[1 : 2 3]", 16, "식 뒤에 '3'이(가) 남았습니다"},
  };
  for (const Case& c : cases) {
    // The added '.' is what an incomplete expression runs into, which is why several messages name
    // it: 점의 lacks its member name at column 10, just where the '.' lands. With a parenthesis or
    // bracket still open, as in f(1, the statement counts as having no final '.' and the error
    // goes to the start of the expression.
    std::string statement = std::string("정수 x = ") + c.expr + ".";
    EXPECT_EQ(test::statementError(statement), test::at2(c.column, c.message)) << c.expr;
  }
}

TEST(Expressions, DeepNestingIsAnErrorNotACrash) {
  // Each input below nests through a different construct (parentheses, prefix operators, blocks,
  // bracketed types), so a depth check missing from one of them shows up as a crash or another
  // message.
  std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  const std::string tooDeep = "식이나 블록이 너무 깊게 중첩되어 있습니다\n";
  // Only the end of the text is compared, because the place in front of it depends on the depth at
  // which parsing gives up. The strict size comparison demands that something does precede the
  // message.
  auto endsTooDeep = [&](const std::string& error) {
    return error.size() > tooDeep.size() &&
           error.compare(error.size() - tooDeep.size(), tooDeep.size(), tooDeep) == 0;
  };
  EXPECT_TRUE(endsTooDeep(test::statementError("정수 x = " + deep + ".")));
  std::string minuses;
  // The space keeps the minuses apart, giving 5000 separate prefix operators around a single
  // literal.
  for (int i = 0; i < 5000; ++i) minuses += "- ";
  EXPECT_TRUE(endsTooDeep(test::statementError("정수 x = " + minuses + "1.")));
  std::string blocks = std::string(2000, '{') + std::string(2000, '}');
  EXPECT_TRUE(endsTooDeep(test::statementError(blocks)));
  std::string types;
  for (int i = 0; i < 2000; ++i) types += "[";
  EXPECT_TRUE(endsTooDeep(test::statementError("상수 " + types + " f.")));
  // Moderate nesting is fine.
  std::string moderate = std::string(60, '(') + "1" + std::string(60, ')');
  // Together with the inputs above this brackets the limit for parentheses: 60 levels must parse
  // and 5000 must not. A lower limit has to stay above 60.
  EXPECT_EQ(test::statementError("정수 x = " + moderate + "."), "no error");
}

}  // namespace
}  // namespace sop
