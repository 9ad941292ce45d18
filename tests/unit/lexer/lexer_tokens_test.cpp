// Tokens that the lexer produces from valid text: kinds, texts and positions.
#include <string>
#include <vector>

#include "lex_helpers.h"
#include "lexer/token.h"

namespace sop::test {
namespace {

using K = TokenKind;

// The source is a C string, so it ends at its first NUL; texts with an embedded NUL go to
// lexTokens directly, as a std::string with an explicit length.
struct Case {
  const char* source;
  // The closing EndOfFile token is not listed here, because lexTokens leaves it out; tests that
  // need it read lexedTokens itself.
  std::vector<Lexed> tokens;
};

// EXPECT_EQ does not stop the test, so one run reports each failing row, and the streamed source
// tells which one it was.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(lexTokens(c.source), c.tokens) << "source: " << c.source;
}

TEST(LexerTokens, WordClassification) {
  expectCases({
      {"abc", {{K::Identifier, "abc", 1, 1}}},
      {"_x1", {{K::Identifier, "_x1", 1, 1}}},
      {"x2y", {{K::Identifier, "x2y", 1, 1}}},
      {"값", {{K::Word, "값", 1, 1}}},
      {"값1", {{K::Word, "값1", 1, 1}}},
      {"x값", {{K::Word, "x값", 1, 1}}},
      {"ㄱ", {{K::Word, "ㄱ", 1, 1}}},
      {"정수", {{K::Keyword, "정수", 1, 1}}},
      {"를", {{K::Particle, "를", 1, 1}}},
      {"정수들", {{K::Word, "정수들", 1, 1}}},
      {"값을", {{K::Word, "값을", 1, 1}}},  // particles are never split off here
      {"시작하기", {{K::Keyword, "시작하기", 1, 1}}},
      {"반복하기는", {{K::Word, "반복하기는", 1, 1}}},
      {"a_b_값_c", {{K::Word, "a_b_값_c", 1, 1}}},
      // An overlong sequence for a letter (C1 8C is 'L') starts and continues a word like the
      // letter, one character wide.
      {"\xC1\x8C", {{K::Identifier, "\xC1\x8C", 1, 1}}},
      {"a\xC1\x8C값 b", {{K::Word, "a\xC1\x8C값", 1, 1}, {K::Identifier, "b", 1, 5}}},
  });
}

// Walking the real tables means a new entry is covered without touching this test.
TEST(LexerTokens, EveryKeywordAndParticleStandingAlone) {
  // The blank on each side moves the keyword to column 2 and must not become part of its text.
  for (const auto& keyword : keywordTable)
    EXPECT_EQ(lexTokens(" " + std::string(keyword) + " "),
              (std::vector<Lexed>{{K::Keyword, std::string(keyword), 1, 2}}));
  // Particles get no padding, so here the word begins at the start of the text and is ended by the
  // end of the text.
  for (const auto& particle : particleTable)
    EXPECT_EQ(lexTokens(std::string(particle)),
              (std::vector<Lexed>{{K::Particle, std::string(particle), 1, 1}}));
}

// A particle is a token of its own after anything that is not a word character.
TEST(LexerTokens, ParticlesAfterNonWordTokens) {
  expectCases({
      {"값은 0보다 크면",
       {{K::Word, "값은", 1, 1},
        {K::IntLiteral, "0", 1, 4},
        {K::Particle, "보다", 1, 5},
        {K::Word, "크면", 1, 8}}},
      {"(x)를",
       {{K::Punctuator, "(", 1, 1},
        {K::Identifier, "x", 1, 2},
        {K::Punctuator, ")", 1, 3},
        {K::Particle, "를", 1, 4}}},
      {"a[0]의 값",
       {{K::Identifier, "a", 1, 1},
        {K::Punctuator, "[", 1, 2},
        {K::IntLiteral, "0", 1, 3},
        {K::Punctuator, "]", 1, 4},
        {K::Particle, "의", 1, 5},
        {K::Word, "값", 1, 7}}},
      {"\"글\"을", {{K::StringLiteral, "\"글\"", 1, 1}, {K::Particle, "을", 1, 4}}},
      {"값(* 설명 *)를", {{K::Word, "값", 1, 1}, {K::Particle, "를", 1, 10}}},
  });
}

TEST(LexerTokens, NumberLiterals) {
  expectCases({
      {"0", {{K::IntLiteral, "0", 1, 1}}},
      {"1_000", {{K::IntLiteral, "1_000", 1, 1}}},
      {"1_2_3", {{K::IntLiteral, "1_2_3", 1, 1}}},
      {"0xFF", {{K::IntLiteral, "0xFF", 1, 1}}},
      {"0XaB09", {{K::IntLiteral, "0XaB09", 1, 1}}},
      {"0xFF_FF", {{K::IntLiteral, "0xFF", 1, 1}, {K::Identifier, "_FF", 1, 5}}},
      {"0x1g", {{K::IntLiteral, "0x1", 1, 1}, {K::Identifier, "g", 1, 4}}},
      {"3.14", {{K::RealLiteral, "3.14", 1, 1}}},
      {"1e9", {{K::RealLiteral, "1e9", 1, 1}}},
      {"2.5E-3", {{K::RealLiteral, "2.5E-3", 1, 1}}},
      {"1_0e+12", {{K::RealLiteral, "1_0e+12", 1, 1}}},
      {"1ex", {{K::IntLiteral, "1", 1, 1}, {K::Identifier, "ex", 1, 2}}},
      {"1e", {{K::IntLiteral, "1", 1, 1}, {K::Identifier, "e", 1, 2}}},
      {"1e+", {{K::IntLiteral, "1", 1, 1}, {K::Identifier, "e", 1, 2}, {K::Punctuator, "+", 1, 3}}},
      {"1e-x",
       {{K::IntLiteral, "1", 1, 1},
        {K::Identifier, "e", 1, 2},
        {K::Punctuator, "-", 1, 3},
        {K::Identifier, "x", 1, 4}}},
      {"1.5_0", {{K::RealLiteral, "1.5", 1, 1}, {K::Identifier, "_0", 1, 4}}},
      {"1.5e3_", {{K::RealLiteral, "1.5e3", 1, 1}, {K::Identifier, "_", 1, 6}}},
      {"12abc", {{K::IntLiteral, "12", 1, 1}, {K::Identifier, "abc", 1, 3}}},
      {"3개", {{K::IntLiteral, "3", 1, 1}, {K::Word, "개", 1, 2}}},
      {"1.", {{K::IntLiteral, "1", 1, 1}, {K::SentenceEnd, ".", 1, 2}}},
      {"1.5.", {{K::RealLiteral, "1.5", 1, 1}, {K::SentenceEnd, ".", 1, 4}}},
  });
}

TEST(LexerTokens, StringAndCharacterLiteralsKeepTheirSpelling) {
  expectCases({
      {R"("")", {{K::StringLiteral, R"("")", 1, 1}}},
      {R"("a\n\t\r\0\\\"\{\}\'b")", {{K::StringLiteral, R"("a\n\t\r\0\\\"\{\}\'b")", 1, 1}}},
      {R"("값은 {x}입니다" x)",
       {{K::StringLiteral, R"("값은 {x}입니다")", 1, 1}, {K::Identifier, "x", 1, 13}}},
      {"\"(* 주석 아님 *)\"", {{K::StringLiteral, "\"(* 주석 아님 *)\"", 1, 1}}},
      {"\"a\rb\"", {{K::StringLiteral, "\"a\rb\"", 1, 1}}},
      {"'a'", {{K::CharLiteral, "'a'", 1, 1}}},
      {"'\"'", {{K::CharLiteral, "'\"'", 1, 1}}},
      {R"('\'' '\n' '\0' '\{')",
       {{K::CharLiteral, R"('\'')", 1, 1},
        {K::CharLiteral, R"('\n')", 1, 6},
        {K::CharLiteral, R"('\0')", 1, 11},
        {K::CharLiteral, R"('\{')", 1, 16}}},
      {"' ''\x7F'", {{K::CharLiteral, "' '", 1, 1}, {K::CharLiteral, "'\x7F'", 1, 4}}},
  });
}

TEST(LexerTokens, Punctuators) {
  // Each entry alone; `...` comes from the sentence-end rule, `→` is stored as "->".
  for (size_t i = 0; i < 40; ++i) {
    std::string text(punctuatorTable[i]);
    std::string expected = i == 39 ? "->" : text;
    EXPECT_EQ(lexTokens(text), (std::vector<Lexed>{{K::Punctuator, expected, 1, 1}})) << text;
  }
  expectCases({
      {"<<=", {{K::Punctuator, "<<=", 1, 1}}},
      {"<< =", {{K::Punctuator, "<<", 1, 1}, {K::Punctuator, "=", 1, 4}}},
      {"<<<=", {{K::Punctuator, "<<", 1, 1}, {K::Punctuator, "<=", 1, 3}}},
      {"a→b",
       {{K::Identifier, "a", 1, 1}, {K::Punctuator, "->", 1, 2}, {K::Identifier, "b", 1, 3}}},
      {"a->b",
       {{K::Identifier, "a", 1, 1}, {K::Punctuator, "->", 1, 2}, {K::Identifier, "b", 1, 4}}},
      {"--=", {{K::Punctuator, "-", 1, 1}, {K::Punctuator, "-=", 1, 2}}},
      {"[a ...]",
       {{K::Punctuator, "[", 1, 1},
        {K::Identifier, "a", 1, 2},
        {K::Punctuator, "...", 1, 4},
        {K::Punctuator, "]", 1, 7}}},
      {"a...b",
       {{K::Identifier, "a", 1, 1}, {K::Punctuator, "...", 1, 2}, {K::Identifier, "b", 1, 5}}},
      {"*)", {{K::Punctuator, "*", 1, 1}, {K::Punctuator, ")", 1, 2}}},
  });
}

TEST(LexerTokens, SentenceEnd) {
  expectCases({
      {"a.", {{K::Identifier, "a", 1, 1}, {K::SentenceEnd, ".", 1, 2}}},
      {"a. b",
       {{K::Identifier, "a", 1, 1}, {K::SentenceEnd, ".", 1, 2}, {K::Identifier, "b", 1, 4}}},
      {"{a.}",
       {{K::Punctuator, "{", 1, 1},
        {K::Identifier, "a", 1, 2},
        {K::SentenceEnd, ".", 1, 3},
        {K::Punctuator, "}", 1, 4}}},
      {"(a.)",
       {{K::Punctuator, "(", 1, 1},
        {K::Identifier, "a", 1, 2},
        {K::SentenceEnd, ".", 1, 3},
        {K::Punctuator, ")", 1, 4}}},
      {".\t.\r.\n.",
       {{K::SentenceEnd, ".", 1, 1},
        {K::SentenceEnd, ".", 1, 3},
        {K::SentenceEnd, ".", 1, 5},
        {K::SentenceEnd, ".", 2, 1}}},
      {"....", {{K::Punctuator, "...", 1, 1}, {K::SentenceEnd, ".", 1, 4}}},
  });
}

TEST(LexerTokens, Comments) {
  expectCases({
      {"(* a (* b *) c *) 값", {{K::Word, "값", 1, 19}}},
      {"(**)x", {{K::Identifier, "x", 1, 5}}},
      {"(* 줄\n바꿈 *)\n  y", {{K::Identifier, "y", 3, 3}}},
      {"a(*b*)c", {{K::Identifier, "a", 1, 1}, {K::Identifier, "c", 1, 7}}},
      {"(* \"*)\"y\"", {{K::StringLiteral, "\"y\"", 1, 7}}},  // a quote means nothing inside
      {"( *)",
       {{K::Punctuator, "(", 1, 1}, {K::Punctuator, "*", 1, 3}, {K::Punctuator, ")", 1, 4}}},
      // Broken UTF-8 inside a comment takes neither the comment's end nor a line break.
      {"(* \xEA*) x", {{K::Identifier, "x", 1, 8}}},
      {"(* \xEC\x95\n*)\ny", {{K::Identifier, "y", 3, 1}}},
  });
}

// 0xEA announces a sequence of three bytes. Taking them unchecked would swallow the closing quote
// and the blank, leaving the string open. Instead the stray byte counts as one column, which puts
// the quote at 3 and x at 5.
TEST(LexerTokens, BrokenUtf8InAStringKeepsTheClosingQuote) {
  expectCases({
      {"\"\xEA\" x", {{K::StringLiteral, "\"\xEA\"", 1, 1}, {K::Identifier, "x", 1, 5}}},
      {"\"\xF0\x9F\"", {{K::StringLiteral, "\"\xF0\x9F\"", 1, 1}}},
  });
}

TEST(LexerTokens, PositionsCountCharacters) {
  expectCases({
      // A token after `값은 ` starts at column 4 although it is byte 8.
      {"값은 x", {{K::Word, "값은", 1, 1}, {K::Identifier, "x", 1, 4}}},
      {"a\n  값\n\tb",
       {{K::Identifier, "a", 1, 1}, {K::Word, "값", 2, 3}, {K::Identifier, "b", 3, 2}}},
      {"\"😀é\" x", {{K::StringLiteral, "\"😀é\"", 1, 1}, {K::Identifier, "x", 1, 6}}},
      {"a\rb", {{K::Identifier, "a", 1, 1}, {K::Identifier, "b", 1, 3}}},  // a lone CR is a column
  });
  // The end-of-file token stands just after the last character.
  struct EndCase {
    const char* source;
    int64_t line, column;
  } ends[] = {{"", 1, 1}, {"a", 1, 2}, {"a\n", 2, 1}, {"  \n 값 ", 2, 4}, {"(* x *)", 1, 8}};
  for (const EndCase& c : ends) {
    resetLexer();
    startLexer("t.sop", c.source);
    runLexer();
    ASSERT_FALSE(lexedTokens.empty());
    const Token& last = lexedTokens.back();
    EXPECT_EQ(last.kind(), K::EndOfFile) << c.source;
    EXPECT_EQ(last.line, c.line) << c.source;
    EXPECT_EQ(last.column, c.column) << c.source;
  }
  EXPECT_EQ(lexTokens(""), std::vector<Lexed>{});
}

// Blank runs are skipped several bytes at a time: every length around the step, spaces mixed
// with tabs and lone CRs, and runs that reach the end of the text.
TEST(LexerTokens, BlankRunsOfEveryLength) {
  for (int n = 0; n <= 25; ++n) {
    std::string spaces(static_cast<size_t>(n), ' ');
    EXPECT_EQ(
        lexTokens(spaces + "x " + spaces + "y"),
        (std::vector<Lexed>{{K::Identifier, "x", 1, n + 1}, {K::Identifier, "y", 1, 2 * n + 3}}))
        << n;
    std::string mixed = spaces + "\t" + spaces + "\r" + spaces;
    EXPECT_EQ(lexTokens(mixed + "값"), (std::vector<Lexed>{{K::Word, "값", 1, 3 * n + 3}})) << n;
    resetLexer();
    startLexer("t.sop", "a" + spaces);
    runLexer();
    EXPECT_EQ(lexedTokens.back().column, n + 2) << n;
  }
}

TEST(LexerTokens, CleaningByteOrderMarkCarriageReturnsAndNul) {
  expectCases({
      {"\xEF\xBB\xBF값", {{K::Word, "값", 1, 1}}},
      {"\xEF\xBB\xBF", {}},
      {"a\r\nb\r\n\r\nc",
       {{K::Identifier, "a", 1, 1}, {K::Identifier, "b", 2, 1}, {K::Identifier, "c", 4, 1}}},
      {"a\r\r\nb", {{K::Identifier, "a", 1, 1}, {K::Identifier, "b", 2, 1}}},
      {"\"a\r\"", {{K::StringLiteral, "\"a\r\"", 1, 1}}},  // a CR not before LF stays
      {"\xEF\xBB\xBF\r\nx", {{K::Identifier, "x", 2, 1}}},
  });
  // CR LF and LF give the same positions.
  EXPECT_EQ(lexTokens("정수 a = 1.\r\n  a를 b에 더하다.\r\n"),
            lexTokens("정수 a = 1.\n  a를 b에 더하다.\n"));
  // A NUL byte ends the text: what follows it is never looked at.
  EXPECT_EQ(lexTokens(std::string("a\0!\"", 4)), (std::vector<Lexed>{{K::Identifier, "a", 1, 1}}));
  EXPECT_EQ(lexTokens(std::string("\0abc", 4)), std::vector<Lexed>{});
  EXPECT_EQ(lexTokens(std::string("\xEF\xBB\xBF\0x", 5)), std::vector<Lexed>{});
  // A mark after a NUL is not at the start of the cleaned text.
  EXPECT_EQ(lexError(std::string("\xEF\xBB", 2)), diagnostic(1, 1, "알 수 없는 문자 '\xEF\xBB'"));
}

TEST(LexerTokens, TokenTextsOutliveTheSourceAndTheList) {
  resetLexer();
  startLexer("t.sop", "묶음 점은 정수 x, 정수 y. \"글\" 3.5");
  runLexer();
  TokenList first = lexedTokens;
  startLexer("u.sop", "다른 글자들로 덮어쓰기 \"xxxxxxxx\" 9.9");
  runLexer();
  resetLexer();
  std::vector<std::string> texts;
  for (const Token& t : first) texts.push_back(t.text());
  EXPECT_EQ(texts, (std::vector<std::string>{"묶음", "점은", "정수", "x", ",", "정수", "y", ".",
                                             "\"글\"", "3.5", ""}));
}

// The kind and the text's address share a word: changing one must leave the other, for every
// kind, with texts from the fixed tables, from the arena and from the stack, and with the
// largest line and column a file of 1 GiB can reach.
TEST(LexerTokens, KindTextAndPositionStayApartInTheCompactToken) {
  char local[] = "지역";
  const char* texts[] = {keywordTable[0].data(), punctuatorTable[39].data(), "", local};
  constexpr int64_t kLast = (int64_t{1} << 30) + 1;
  for (int k = 0; k <= static_cast<int>(K::EndOfFile); ++k) {
    auto kind = static_cast<K>(k);
    for (const char* text : texts) {
      Token t(kind, text, kLast, kLast - 1);
      EXPECT_EQ(t.kind(), kind);
      EXPECT_EQ(t.text(), text);
      EXPECT_EQ(t.line, kLast);
      EXPECT_EQ(t.column, kLast - 1);
      auto other = static_cast<K>((k + 5) % (static_cast<int>(K::EndOfFile) + 1));
      t.setKind(other);
      EXPECT_EQ(t.text(), text);
      t.setText(texts[0]);
      EXPECT_EQ(t.kind(), other);
      EXPECT_EQ(t.text(), texts[0]);
    }
  }
}

// There is deliberately no resetLexer between the two starts: startLexer alone has to clear the
// old tokens, before runLexer is called, and set line and column back to 1. toLexed keeps the
// EndOfFile token, so the list ends with it at 1:2.
TEST(LexerTokens, StartLexerResetsStateAndSetsPath) {
  resetLexer();
  startLexer("첫.sop", "a b c");
  runLexer();
  startLexer("둘/두번째.sop", "x");
  EXPECT_TRUE(lexedTokens.empty());
  EXPECT_EQ(currentPath, "둘/두번째.sop");
  runLexer();
  EXPECT_EQ(toLexed(lexedTokens),
            (std::vector<Lexed>{{K::Identifier, "x", 1, 1}, {K::EndOfFile, "", 1, 2}}));
}

// A program-sized text: every kind of token, many lines, enough tokens to grow the list.
TEST(LexerTokens, LongTextKeepsCountingLines) {
  std::string line =
      "[정수 a와 정수 b를 더하기]는 -> 정수 { 반환 a + b. } (* 주석 *) \"값: {a}\"\n";
  std::string text;
  for (int i = 0; i < 5000; ++i) text += line;
  std::vector<Lexed> tokens = lexTokens(text);
  ASSERT_EQ(tokens.size(), 5000u * 18);
  const Lexed& last = tokens.back();
  EXPECT_EQ(last.kind, K::StringLiteral);
  EXPECT_EQ(last.line, 5000);
  EXPECT_EQ(last.column, 49);
}

}  // namespace
}  // namespace sop::test
