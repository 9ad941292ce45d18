// lexText: interpolated text lexed at a place inside a file, with the file's state kept.
#include <string>
#include <vector>

#include "lex_helpers.h"

namespace sop::test {
namespace {

using K = TokenKind;

std::string lexTextError(const std::string& text, int64_t line, int64_t column) {
  try {
    lexText(text, line, column);
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.exitCode, 1);
    return e.text;
  }
  return "";
}

TEST(LexText, TokensMoveIntoFileCoordinates) {
  resetLexer();
  startLexer("t.sop", "");
  EXPECT_EQ(toLexed(lexText("x + 값", 3, 7)), (std::vector<Lexed>{{K::Identifier, "x", 3, 7},
                                                                  {K::Punctuator, "+", 3, 9},
                                                                  {K::Word, "값", 3, 11},
                                                                  {K::EndOfFile, "", 3, 12}}));
  // Every token takes the given line, whatever line it had inside the text.
  EXPECT_EQ(toLexed(lexText("a\n  b", 2, 5)),
            (std::vector<Lexed>{
                {K::Identifier, "a", 2, 5}, {K::Identifier, "b", 2, 7}, {K::EndOfFile, "", 2, 8}}));
  EXPECT_EQ(toLexed(lexText("", 8, 3)), (std::vector<Lexed>{{K::EndOfFile, "", 8, 3}}));
}

TEST(LexText, OuterStateIsRestored) {
  resetLexer();
  startLexer("바깥.sop", "정수 a = 1.\n  a를 출력하다.");
  runLexer();
  std::vector<Lexed> outer = toLexed(lexedTokens);
  const Token* outerData = lexedTokens.data();
  lexText("a + b", 2, 9);
  EXPECT_EQ(currentPath, "바깥.sop");
  EXPECT_EQ(toLexed(lexedTokens), outer);
  EXPECT_EQ(lexedTokens.data(), outerData);  // the parser may hold pointers into the list
}

// The interpolation can be lexed before the outer text has been scanned at all.
TEST(LexText, OuterScanContinuesAfterwards) {
  resetLexer();
  startLexer("t.sop", "a\n b");
  lexText("zz yy", 1, 1);
  runLexer();
  EXPECT_EQ(toLexed(lexedTokens),
            (std::vector<Lexed>{
                {K::Identifier, "a", 1, 1}, {K::Identifier, "b", 2, 2}, {K::EndOfFile, "", 2, 3}}));
}

TEST(LexText, ErrorsAreReportedAtFilePositions) {
  resetLexer();
  startLexer("예제.sop", "");
  struct Case {
    const char* text;
    int64_t line, column;
    const char* expected;
  } cases[] = {
      {"a !", 5, 10, "예제.sop:5:12: 오류: 알 수 없는 문자 '!'\n"},
      {"a\n  !", 5, 10, "예제.sop:5:12: 오류: 알 수 없는 문자 '!'\n"},
      {"x (* ", 2, 4, "예제.sop:2:6: 오류: 주석이 닫히지 않았습니다\n"},
      {"값.x", 1, 20, "예제.sop:1:21: 오류: '.' 뒤에는 공백, 줄바꿈, '}' 또는 ')'가 와야 합니다\n"},
      {"\"a\\q\"", 7, 1, "예제.sop:7:3: 오류: 알 수 없는 이스케이프 '\\q'\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lexTextError(c.text, c.line, c.column), c.expected) << c.text;
}

TEST(LexText, StateIsRestoredAfterAnError) {
  resetLexer();
  startLexer("t.sop", "a\n !");
  EXPECT_NE(lexTextError("!", 9, 9), "");
  EXPECT_EQ(currentPath, "t.sop");
  // The outer text still reports at its own, unmoved positions.
  EXPECT_EQ(lexError("a\n !"), diagnostic(2, 2, "알 수 없는 문자 '!'"));
  resetLexer();
  startLexer("t.sop", "a\n !");
  lexTextError("!", 9, 9);
  try {
    runLexer();
    FAIL() << "no error";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.text, diagnostic(2, 2, "알 수 없는 문자 '!'"));
  }
  EXPECT_EQ(toLexed(lexedTokens), (std::vector<Lexed>{{K::Identifier, "a", 1, 1}}));
}

}  // namespace
}  // namespace sop::test
