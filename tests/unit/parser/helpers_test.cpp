// The word, particle and verb-ending rules, literal values, and the token scanners.
#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace sop {
namespace {

// The match is purely textual, with no dictionary behind it: the noun 사과 still yields 과. 집으로
// yields 으로, not the shorter 로, and a word that is nothing but a particle yields the empty string.
TEST(TrailingParticle, FirstTableEntryThatIsShorterThanTheWord) {
  struct Case {
    const char* word;
    const char* particle;
  } cases[] = {
      {"집에서", "에서"}, {"값에서", "에서"}, {"학교로", "로"}, {"집으로", "으로"},
      {"사과", "과"},     {"길이", "이"},     {"값을", "을"},   {"x를", "를"},
      {"점의", "의"},     {"0보다", "보다"},  {"값", ""},       {"에서", ""},
      {"을", ""},         {"abc", ""},        {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trailingParticle(c.word), c.particle) << c.word;
}

// 에 and 에서 map to different roles, so the particle split off a word decides the role, while 로 and
// 으로 share one.
TEST(RoleOf, ParticlesMapToRoleWords) {
  struct Case {
    const char* particle;
    const char* role;
  } cases[] = {
      {"을", "대상"},   {"를", "대상"}, {"에", "목적지"}, {"에서", "출처"}, {"로", "수단"},
      {"으로", "수단"}, {"와", "동반"}, {"과", "동반"},   {"보다", "비교"}, {"이", "주어"},
      {"가", "주어"},   {"은", "주제"}, {"는", "주제"},   {"의", "의"},
  };
  for (const Case& c : cases) EXPECT_STREQ(roleOf(c.particle), c.role) << c.particle;
  for (const char* role : {"주제", "주어", "의", "비교"}) EXPECT_TRUE(isNonArgumentRole(role));
  for (const char* role : {"대상", "목적지", "출처", "수단", "동반"}) {
    EXPECT_FALSE(isNonArgumentRole(role));
  }
}

// The last syllable decides: 값 ends in a consonant and takes 을, while 값의 ends in the open syllable
// 의 and takes 를. ASCII and empty text fall back to 를.
TEST(ObjectParticleFor, FinalConsonantDecides) {
  EXPECT_STREQ(objectParticleFor("값"), "을");
  EXPECT_STREQ(objectParticleFor("사과"), "를");
  EXPECT_STREQ(objectParticleFor("나이"), "를");
  EXPECT_STREQ(objectParticleFor("값의"), "를");
  EXPECT_STREQ(objectParticleFor("x"), "를");
  EXPECT_STREQ(objectParticleFor("abc"), "를");
  EXPECT_STREQ(objectParticleFor("ㄱ"), "를");  // compatibility jamo, not a syllable
  EXPECT_STREQ(objectParticleFor(""), "를");
}

// The minimum is measured in bytes: a Hangul syllable takes three in UTF-8, so two syllables make
// six. That is why abc다 (3 + 3) passes and ab다 (2 + 3) does not. 다 is an ending but not a
// connective one.
TEST(VerbEnding, TwoSyllablesAtLeast) {
  EXPECT_EQ(verbEnding("하다"), "다");
  EXPECT_EQ(verbEnding("읽고"), "고");
  EXPECT_EQ(verbEnding("읽어서"), "서");
  EXPECT_EQ(verbEnding("다"), "");
  EXPECT_EQ(verbEnding("값을"), "");
  EXPECT_EQ(verbEnding("ab다"), "");  // 5 bytes
  EXPECT_EQ(verbEnding("abc다"), "다");
  EXPECT_TRUE(isConnective("읽고"));
  EXPECT_TRUE(isConnective("읽어서"));
  EXPECT_FALSE(isConnective("집에서"));  // the particle 에서, not a verb
  EXPECT_FALSE(isConnective("하다"));
  EXPECT_FALSE(isConnective("고"));
}

// One final 하 is removed, unless that would leave nothing; 하기 merely starts with it and stays
// whole.
TEST(StripHa, KeepsALoneHa) {
  EXPECT_EQ(stripHa("증가하"), "증가");
  EXPECT_EQ(stripHa("출력하"), "출력");
  EXPECT_EQ(stripHa("하"), "하");
  EXPECT_EQ(stripHa("읽"), "읽");
  EXPECT_EQ(stripHa("하기"), "하기");
}

TEST(RetypeWord, AsciiKeywordOrWord) {
  EXPECT_EQ(retypeWord("x"), TokenKind::Identifier);
  EXPECT_EQ(retypeWord("참"), TokenKind::Keyword);
  EXPECT_EQ(retypeWord("준비됨"), TokenKind::Word);
  EXPECT_TRUE(hasNonAscii("x값"));
  EXPECT_FALSE(hasNonAscii("x_1"));
}

// Values past INT64_MAX wrap in two's complement: 9223372036854775810 is 2^63 + 2 and becomes
// INT64_MIN + 2. For decimals the digit count matters too, so twenty digits set the flag even when
// the value is 1.
TEST(IntLiteralValue, FlagMarksValuesAboveInt64Max) {
  struct Case {
    const char* text;
    int64_t value;
    bool overflow;
  } cases[] = {
      {"0", 0, false},
      {"42", 42, false},
      {"1_000", 1000, false},
      {"9223372036854775807", INT64_MAX, false},
      {"9223372036854775808", INT64_MIN, true},
      {"9223372036854775810", INT64_MIN + 2, true},
      {"18446744073709551615", -1, true},
      {"00000000000000000001", 1, true},  // twenty digits
      {"0000000000000000001", 1, false},  // nineteen
      {"0x10", 16, false},
      {"0XfF", 255, false},
      {"0x7FFFFFFFFFFFFFFF", INT64_MAX, false},
      {"0x8000000000000000", INT64_MIN, true},
      {"0x1FFFFFFFFFFFFFFFF", -1, true},  // seventeen digits keep the low 64 bits
  };
  for (const Case& c : cases) {
    IntLiteralValue v = intLiteralValue(c.text);
    EXPECT_EQ(v.value, c.value) << c.text;
    EXPECT_EQ(v.overflow, c.overflow) << c.text;
  }
}

// The text passed in keeps its quotes, and the doubled backslashes are C++ escaping: the first
// escape case is quote, backslash, n, quote.
TEST(CharLiteralValue, EscapesAndPlainBytes) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"'a'", 97},    {"'\\n'", 10}, {"'\\t'", 9},   {"'\\r'", 13},  {"'\\0'", 0},
      {"'\\\\'", 92}, {"'\\''", 39}, {"'\\\"'", 34}, {"'\\{'", 123}, {"' '", 32},
  };
  for (const Case& c : cases) EXPECT_EQ(charLiteralValue(c.text), c.value) << c.text;
}

// Lexes `text` and points the parser at its tokens, as parseFile does.
void useTokens(const std::string& text) {
  initParser();
  startLexer(test::kTestPath, text);
  runLexer();
  currentPath = test::kTestPath;
  // The limit is the whole list, which includes a closing token from the lexer: four written
  // tokens give a limit of 5.
  switchTokens(&lexedTokens, static_cast<int64_t>(lexedTokens.size()));
}

// Takes a plain function pointer, so the lambdas passed in cannot capture locals; they work on the
// global parser state that useTokens sets up.
std::string errorText(void (*scan)()) {
  try {
    scan();
  } catch (const FatalExit& fatal) {
    return fatal.text;
  }
  return "no error";
}

TEST(Adjacent, SameLineAndNoGap) {
  useTokens("f(x) f (x) 값을(\n(");
  EXPECT_TRUE(adjacent(0, 1));    // f(
  EXPECT_TRUE(adjacent(1, 2));    // (x
  EXPECT_FALSE(adjacent(4, 5));   // f (
  EXPECT_TRUE(adjacent(8, 9));    // 값을( counts characters, not bytes
  EXPECT_FALSE(adjacent(9, 10));  // next line
}

// The '.' at index 3 and the '{' at index 5 sit inside the parentheses, so the end is the '.' at
// 10. `block` tells a '{' ending from a '.' ending.
TEST(Scanners, StatementEndSkipsBrackets) {
  useTokens("a(b. c{) [x]. 다음");
  StatementEnd end = findStatementEnd();
  EXPECT_EQ(end.index, 10);
  EXPECT_FALSE(end.block);
  useTokens("조건 [a] {");
  end = findStatementEnd();
  EXPECT_EQ(end.index, 4);
  EXPECT_TRUE(end.block);
}

// A stray closer is reported at itself, a missing period at the statement's first token. In the
// last snippet the '.' lies inside an unclosed '(' and does not count.
TEST(Scanners, StatementEndErrors) {
  useTokens("a b) c.");
  EXPECT_EQ(errorText([] { findStatementEnd(); }), test::at(1, 4, "짝이 맞지 않는 ')'"));
  useTokens("값을 출력하다 }");
  EXPECT_EQ(errorText([] { findStatementEnd(); }), test::at(1, 1, "문장 끝에 '.'이 없습니다"));
  useTokens("값을 (출력하다.");
  EXPECT_EQ(errorText([] { findStatementEnd(); }), test::at(1, 1, "문장 끝에 '.'이 없습니다"));
}

// The colons at 3 and 7 are inside brackets, which leaves the one at 9.
TEST(Scanners, FindAtDepth0) {
  useTokens("a [b : c] ( : ) : d.");
  EXPECT_EQ(findAtDepth0(":"), 9);
  EXPECT_EQ(findAtDepth0OrNone("]"), -1);  // the `]` closes a bracket opened after the cursor
  parser.cursor = 2;                       // inside [ … ]: its closer counts at depth 0
  EXPECT_EQ(findAtDepth0OrNone("]"), 5);
  parser.cursor = 0;
  EXPECT_EQ(findAtDepth0OrNone("?"), -1);  // stops at the full stop
  EXPECT_EQ(errorText([] { findAtDepth0("?"); }), test::at(1, 1, "'?' 필요"));
}

// One depth counter serves all bracket kinds. From index 0 the depth goes 1, 2 at `[`, 1 at `)`,
// and reaches 0 at the `]` at 5.
TEST(Scanners, MatchingCloseIgnoresBracketKinds) {
  useTokens("( a [ b ) ] c )");
  EXPECT_EQ(matchingClose(2), 4);  // `[` closed by `)`
  EXPECT_EQ(matchingClose(0), 5);
  useTokens("x ( a ( b )");
  EXPECT_EQ(errorText([] { matchingClose(1); }), test::at(1, 3, "괄호가 닫히지 않았습니다"));
}

TEST(SubRanges, TokenListsReportAtTheirOwnPositions) {
  useTokens("  a b");
  parser.cursor = 1;
  EXPECT_EQ(errorText([] {
              TokenList none;
              parseTokenList(none);
            }),
            test::at(1, 5, "식이 비어 있습니다"));  // at the outer list's cursor
  TokenList run = {lexedTokens[0], lexedTokens[1]};
  // errorText does not fit here, since a lambda capturing `run` is no plain function pointer.
  // FAIL() catches the case where nothing is thrown.
  try {
    parseTokenList(run);
    FAIL();
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.text, test::at(1, 5, "식 뒤에 'b'이(가) 남았습니다"));
  }
  // The outer list, cursor and limit are back.
  EXPECT_EQ(parser.tokens, &lexedTokens);
  EXPECT_EQ(parser.cursor, 1);
  EXPECT_EQ(describeToken(0), "'a'");
}

// The end index is exclusive. An empty range is reported at the token where it starts, and success
// leaves the cursor at the range's end.
TEST(SubRanges, ExprRangeNeedsTokensAndUsesThemAll) {
  useTokens("a + b c");
  EXPECT_EQ(errorText([] { parseExprRange(2, 2); }), test::at(1, 5, "식이 필요합니다"));
  EXPECT_EQ(errorText([] { parseExprRange(0, 4); }),
            test::at(1, 7, "식 뒤에 'c'이(가) 남았습니다"));
  NodeId sum = parseExprRange(0, 3);
  EXPECT_EQ(node(sum).kind, NodeKind::Binary);
  EXPECT_EQ(parser.cursor, 3);
  EXPECT_EQ(parser.limit, 5);  // restored
}

}  // namespace
}  // namespace sop
