/*
 * Pins the contents and order of the keyword, particle and punctuator tables, then checks the
 * lookups built on them. Order matters because the punctuator and particle searches take the first
 * entry that fits, so the two order tests look for a shorter entry that would hide a longer one
 * behind it. The tests that only read the tables or the kind names use them directly, while the
 * tests of lookups call initTables() first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lexer/token.h"

namespace sop {
namespace {

TEST(TokenTables, SizesAndAnchorEntries) {
  // These counts come back as the literal loop bounds 44, 14 and 40 in the tests below. A table
  // that grows needs those bounds raised too, or its new entries go unchecked.
  EXPECT_EQ(std::size(keywordTable), 44u);
  EXPECT_EQ(std::size(particleTable), 14u);
  EXPECT_EQ(std::size(punctuatorTable), 40u);
  // Entries whose index other stages rely on.
  EXPECT_EQ(keywordTable[0], "정수");
  EXPECT_EQ(keywordTable[5], "부호없는");
  EXPECT_EQ(keywordTable[29], "반복하기");
  EXPECT_EQ(keywordTable[39], "시작하기");
  EXPECT_EQ(keywordTable[43], "교체");
  EXPECT_EQ(punctuatorTable[0], "<<=");
  EXPECT_EQ(punctuatorTable[2], "...");
  EXPECT_EQ(punctuatorTable[3], "->");
  EXPECT_EQ(punctuatorTable[38], "=");
  EXPECT_EQ(punctuatorTable[39], "→");
  const char* particles[] = {"에서", "으로", "보다", "을", "를", "에", "로",
                             "와",   "과",   "이",   "가", "은", "는", "의"};
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(particleTable[i], particles[i]) << i;
}

TEST(TokenTables, EntriesAreDistinctAndTextsAreTerminated) {
  for (size_t i = 0; i < 44; ++i) {
    // strlen stops at the first zero byte, so equality means that the view's data() can be used as
    // a C string.
    EXPECT_EQ(std::strlen(keywordTable[i].data()), keywordTable[i].size());
    for (size_t j = i + 1; j < 44; ++j) EXPECT_NE(keywordTable[i], keywordTable[j]);
    // A word found in both tables would have two possible kinds, so the two sets must not overlap.
    for (const auto& p : particleTable) EXPECT_NE(keywordTable[i], p);
  }
  for (size_t i = 0; i < 40; ++i)
    for (size_t j = i + 1; j < 40; ++j) EXPECT_NE(punctuatorTable[i], punctuatorTable[j]);
}

// Trying the punctuators in table order must give the longest match.
TEST(TokenTables, PunctuatorOrderIsLongestMatch) {
  // For example "<" at 32 is a prefix of "<<=" at 0, "<=" at 4 and "<<" at 8, so it has to come
  // after all three.
  for (size_t i = 0; i < 40; ++i)
    for (size_t j = i + 1; j < 40; ++j)
      EXPECT_FALSE(punctuatorTable[i].size() < punctuatorTable[j].size() &&
                   punctuatorTable[j].starts_with(punctuatorTable[i]))
          << punctuatorTable[i] << " shadows " << punctuatorTable[j];
}

// Finding a particle at the end of a word takes the first entry: a longer particle whose
// tail is another particle (으로, 로) must come first.
TEST(TokenTables, ParticleOrderPrefersLongerTails) {
  // With 로 ahead of 으로, a word such as 집으로 would be cut into 집으 and 로.
  for (size_t i = 0; i < 14; ++i)
    for (size_t j = i + 1; j < 14; ++j)
      EXPECT_FALSE(particleTable[j].size() > particleTable[i].size() &&
                   particleTable[j].ends_with(particleTable[i]))
          << particleTable[i] << " shadows " << particleTable[j];
}

TEST(TokenTables, KindNames) {
  const char* names[] = {"단어",       "식별자",       "키워드", "접사", "정수리터럴", "실수리터럴",
                         "문자리터럴", "문자열리터럴", "기호",   "종결", "끝"};
  // The enumerator's number is the index into names, so reordering TokenKind fails here as well as
  // renaming a kind.
  for (int64_t k = 0; k <= 10; ++k)
    EXPECT_STREQ(tokenKindName(static_cast<TokenKind>(k)), names[k]) << k;
}

TEST(TokenTables, LookupsMatchWholeEntriesOnly) {
  initTables();
  for (int64_t i = 0; i < 44; ++i) {
    EXPECT_EQ(keywordIndex(keywordTable[i]), i);
    EXPECT_TRUE(isKeyword(keywordTable[i]));
    EXPECT_FALSE(isParticle(keywordTable[i]));
    EXPECT_EQ(matchWord(keywordTable[i]).kind, TokenKind::Keyword);
  }
  for (int64_t i = 0; i < 14; ++i) {
    EXPECT_EQ(particleIndex(particleTable[i]), i);
    EXPECT_TRUE(isParticle(particleTable[i]));
    EXPECT_FALSE(isKeyword(particleTable[i]));
  }
  // Near misses: entries with something added, parts of entries, the empty text, and the first two
  // of the three UTF-8 bytes of 정.
  for (const char* text :
       {"정수들", "정", "수", "반복하", "시작하기다", "", "에서서", "abc", "정수 ", "\xEC\xA0"}) {
    EXPECT_FALSE(isKeyword(text)) << text;
    EXPECT_FALSE(isParticle(text)) << text;
    WordMatch m = matchWord(text);
    EXPECT_EQ(m.kind, TokenKind::Word) << text;
    EXPECT_EQ(m.index, -1) << text;
  }
}

TEST(TokenTables, InitTablesAgainChangesNothing) {
  // The second call must not append or shift entries; the last keyword, the last particle and the
  // first punctuator keep their indexes.
  initTables();
  initTables();
  EXPECT_EQ(keywordIndex("교체"), 43);
  EXPECT_EQ(particleIndex("의"), 13);
  EXPECT_EQ(matchPunctuator("<<=x"), 0);
}

TEST(TokenTables, MatchPunctuatorTakesFirstEntryInOrder) {
  initTables();
  struct Case {
    const char* text;
    int64_t index;
  } cases[] = {
      {"<<=", 0}, {"<<", 8},  {"<=", 4},  {"<", 32}, {">>=1", 1}, {"->", 3},        {"-", 28},
      {"-=", 11}, {"...", 2}, {"..", -1}, {".", -1}, {"→", 39},   {"\xE2\x86", -1}, {"!=", 7},
      {"!", -1},  {";", -1},  {"@", -1},  {"#", -1}, {"$", -1},   {"`", -1},        {"", -1},
  };
  for (const Case& c : cases) {
    // The longest text, ">>=1", has four bytes, so at least four zero bytes follow each one and a
    // matcher that looks a few bytes ahead stays inside the array.
    char padded[8] = {};
    std::memcpy(padded, c.text, std::strlen(c.text));
    EXPECT_EQ(matchPunctuator(padded), c.index) << c.text;
  }
  // Every entry matches itself.
  for (int64_t i = 0; i < 40; ++i) {
    char padded[8] = {};
    std::memcpy(padded, punctuatorTable[i].data(), punctuatorTable[i].size());
    EXPECT_EQ(matchPunctuator(padded), i) << punctuatorTable[i];
  }
}

}  // namespace
}  // namespace sop
