// Verb sentences: splitting at connective verbs, arguments closed by particles, and the
// verbs the parser builds itself (증가, 감소, 반환).
#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace sop {
namespace {

// The particle decides the label of an argument: 을/를 gives 대상, 와/과 동반, 에 목적지, 에서 출처 and 로 수단,
// while an argument without one gets an unlabelled Item. The labels keep source order, so `x를 화면에
// 파일에서 y로 쓰다` lists them as 대상, 목적지, 출처, 수단. The verb's text is the word with only its ending cut,
// so 읽고 leaves 읽 but 읽어서 leaves 읽어, and the two are not brought to one stem.
TEST(VerbSentences, Statements) {
  struct Case {
    // One source may give several statements. In `파일에서 줄을 읽어서 쓰다` the arguments before 읽어서 belong
    // to that verb alone, so the call to 쓰 comes out with no arguments.
    const char* source;
    // The dump is compared as exact text, with two spaces for each level of nesting. Token text is
    // printed inside quotes without escaping, so a string literal, which keeps its own quotes,
    // shows two at each end.
    const char* dump;
  } cases[] = {
      {"a와 b를 더하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"더하\"\n"
       "    arg: Item \"동반\"\n"
       "      item: Name \"a\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"b\"\n"},
      {"출력하다.", "ExprStmt\n  expr: VerbCall \"출력하\"\n"},
      {"값 출력하다.",  // the last argument may go without particle
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item\n"
       "      item: Name \"값\"\n"},
      {"x를 화면에 파일에서 y로 쓰다.",
       "ExprStmt\n"
       "  expr: VerbCall \"쓰\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"x\"\n"
       "    arg: Item \"목적지\"\n"
       "      item: Name \"화면\"\n"
       "    arg: Item \"출처\"\n"
       "      item: Name \"파일\"\n"
       "    arg: Item \"수단\"\n"
       "      item: Name \"y\"\n"},
      {"값을 읽고 결과를 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"읽\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"값\"\n"
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"결과\"\n"},
      {"파일에서 줄을 읽어서 쓰다.",
       "ExprStmt\n"
       "  expr: VerbCall \"읽어\"\n"
       "    arg: Item \"출처\"\n"
       "      item: Name \"파일\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"줄\"\n"
       "ExprStmt\n"
       "  expr: VerbCall \"쓰\"\n"},
      // A word ending in 다 in the middle is no verb; it is an argument of the next one.
      {"값을 다 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"값\"\n"
       "    arg: Item\n"
       "      item: Name \"다\"\n"},
      {"점의 x를 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Member \"x\"\n"
       "        base: Name \"점\"\n"},
      {"a + b를 목록[i]에 넣다.",
       "ExprStmt\n"
       "  expr: VerbCall \"넣\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Binary \"+\"\n"
       "        left: Name \"a\"\n"
       "        right: Name \"b\"\n"
       "    arg: Item \"목적지\"\n"
       "      item: Index\n"
       "        base: Name \"목록\"\n"
       "        index: Name \"i\"\n"},
      {"더하기(1, 2)를 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Call\n"
       "        callee: Name \"더하기\"\n"
       "        arg: IntLit \"1\" value=1\n"
       "        arg: IntLit \"2\" value=2\n"},
      {"(a를 더하다)를 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: VerbCall \"더하\"\n"
       "        arg: Item \"대상\"\n"
       "          item: Name \"a\"\n"},
      {"3을 \"안녕\" 와 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: IntLit \"3\" value=3\n"
       "    arg: Item \"동반\"\n"
       "      item: StringLit \"\"안녕\"\"\n"},
      // Any ending that spells a particle is cut; a second particle keeps the word whole.
      {"사과 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"동반\"\n"
       "      item: Name \"사\"\n"},
      {"길이를 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"길이\"\n"},
      // A keyword with an attached particle is a name; written apart it is the keyword.
      {"참을 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: Name \"참\"\n"},
      {"참 을 출력하다.",
       "ExprStmt\n"
       "  expr: VerbCall \"출력하\"\n"
       "    arg: Item \"대상\"\n"
       "      item: BoolLit value=1\n"},
      {"값을 증가하다.", "IncDec step=1\n  target: Name \"값\"\n"},
      {"목록[0]을 감소하다.",
       "IncDec step=-1\n"
       "  target: Index\n"
       "    base: Name \"목록\"\n"
       "    index: IntLit \"0\" value=0\n"},
      {"0을 반환하다.", "Return\n  value: IntLit \"0\" value=0\n"},
  };
  // A mismatch does not stop the loop, and the printed source tells which case failed.
  for (const auto& c : cases) EXPECT_EQ(test::dumpStatements(c.source), c.dump) << c.source;
}

TEST(VerbSentences, Positions) {
  // The ExprStmt stands at its first argument, the VerbCall at the verb, IncDec at the verb.
  EXPECT_EQ(test::dumpStatements("  a와 b를 더하다. 출력하다. 값을 증가하다.", "", true),
            "ExprStmt @2:3\n"
            "  expr: VerbCall \"더하\" @2:9\n"
            "    arg: Item \"동반\" @2:3\n"
            "      item: Name \"a\" @2:3\n"
            "    arg: Item \"대상\" @2:6\n"
            "      item: Name \"b\" @2:6\n"
            "ExprStmt @2:14\n"
            "  expr: VerbCall \"출력하\" @2:14\n"
            "IncDec step=1 @2:23\n"
            "  target: Name \"값\" @2:20\n");
}

// The column shows which word is blamed. An attached particle is reported at the start of its
// word, so `값이` gives 1, while a separate one is reported at itself, so `값 은` gives 3. 증가하다, 감소하다
// and 반환하다 need exactly one argument, marked 을/를, and are blamed at the verb: `a를 b를 증가하다` gives
// 7. An object given to an earlier verb does not count, as `값을 읽고 반환하다` shows.
TEST(VerbSentences, Errors) {
  struct Case {
    // An argument must be one whole expression up to its particle. In `x를 1 y를 쓰다` the expression
    // ends after 1, so y is left over at column 6. In the last case the parenthesis is never
    // closed, so the '.' behind it does not end the sentence and the error goes to the start of
    // the statement.
    const char* source;
    std::string error;
  } cases[] = {
      {"를 출력하다.", test::at2(1, "조사 '를' 앞에 인자가 없습니다")},
      {"값을 를 출력하다.", test::at2(4, "조사 '를' 앞에 인자가 없습니다")},
      {"값이 출력하다.", test::at2(1, "인자에 쓸 수 없는 조사 '이'")},
      {"길이 출력하다.", test::at2(1, "인자에 쓸 수 없는 조사 '이'")},
      {"값 은 출력하다.", test::at2(3, "인자에 쓸 수 없는 조사 '은'")},
      {"값을 출력하고.", test::at2(4, "문장은 '-다'로 끝나야 합니다 — '출력하고'이(가) 있습니다")},
      {"값을 읽어서.", test::at2(4, "문장은 '-다'로 끝나야 합니다 — '읽어서'이(가) 있습니다")},
      {"값 증가하다.", test::at2(3, "'증가하다'에는 '을/를' 대상 하나가 필요합니다")},
      {"a를 b를 증가하다.", test::at2(7, "'증가하다'에는 '을/를' 대상 하나가 필요합니다")},
      {"값에 감소하다.", test::at2(4, "'감소하다'에는 '을/를' 대상 하나가 필요합니다")},
      {"반환하다.", test::at2(1, "'반환하다'에는 '을/를' 대상 하나가 필요합니다")},
      {"a와 반환하다.", test::at2(4, "'반환하다'에는 '을/를' 대상 하나가 필요합니다")},
      {"값을 읽고 반환하다.", test::at2(7, "'반환하다'에는 '을/를' 대상 하나가 필요합니다")},
      {"큰 값을 출력하다.", test::at2(3, "식 뒤에 '값'이(가) 남았습니다")},
      {"x를 1 y를 쓰다.", test::at2(6, "식 뒤에 'y'이(가) 남았습니다")},
      {"(a를 읽다 를 출력하다.", test::at2(1, "문장 끝에 '.'이 없습니다")},
  };
  // The whole message is compared, position included, so a change in wording or in the blamed word
  // fails the case.
  for (const auto& c : cases) EXPECT_EQ(test::statementError(c.source), c.error) << c.source;
}

}  // namespace
}  // namespace sop
