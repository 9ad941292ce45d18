// Tokens, their kinds and the three fixed word tables (keywords, particles, punctuators).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace sop {

enum class TokenKind : int64_t {
  Word = 0,           // 단어: a word with Hangul that is neither keyword nor particle
  Identifier = 1,     // 식별자: ASCII letter or _ first, no Hangul
  Keyword = 2,        // 키워드
  Particle = 3,       // 접사: a particle written as a separate word
  IntLiteral = 4,     // 정수리터럴
  RealLiteral = 5,    // 실수리터럴
  CharLiteral = 6,    // 문자리터럴
  StringLiteral = 7,  // 문자열리터럴
  Punctuator = 8,     // 기호
  SentenceEnd = 9,    // 종결
  EndOfFile = 10,     // 끝
};

// Korean name of a token kind ("단어", "식별자", ...).
const char* tokenKindName(TokenKind kind);

struct Token {
  TokenKind kind;
  const char* text;  // NUL-terminated, lives as long as the compilation (text arena)
  int64_t line;      // from 1
  int64_t column;    // from 1, in characters
};

using TokenList = std::vector<Token>;

// The fixed tables, in their defined order (first match wins where order matters).
extern const std::string_view keywordTable[44];
extern const std::string_view particleTable[14];
extern const std::string_view punctuatorTable[40];

// Rebuilds the lookup structures behind the tables; running it again changes nothing.
void initTables();
bool isKeyword(std::string_view text);
bool isParticle(std::string_view text);

// Index of `text` in the keyword or the particle table, or -1.
int64_t keywordIndex(std::string_view text);
int64_t particleIndex(std::string_view text);

// The keyword or particle equal to `text`: kind Keyword or Particle and the table index, or
// kind Word and index -1. One hash probe; the lexer calls it for every word with Hangul.
struct WordMatch {
  TokenKind kind;
  int64_t index;
};
WordMatch matchWord(std::string_view text);

// Index of the first punctuator-table entry that the text at `p` starts with, or -1. `p` must
// be readable for three bytes (a NUL byte matches no entry, so a padded text end is safe).
int64_t matchPunctuator(const char* p);

}  // namespace sop
