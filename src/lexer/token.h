// Tokens, their kinds and the three fixed word tables (keywords, particles, punctuators).
#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace sop {

enum class TokenKind : uint8_t {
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

[[noreturn]] void tokenTextAddressTooHigh(const char* text);

// One token in 16 bytes: a large program has millions of them, all held until its file is
// parsed. The text's address and the kind share one word: user-space addresses on the 64-bit
// hosts sopc runs on have at most 56 significant bits (x86-64 and AArch64, Linux and Windows),
// so the top byte is free for the kind; the constructor checks that it is. Lines and columns
// fit 32 bits because a source file is at most 1 GiB.
class Token {
 public:
  Token() = default;
  Token(TokenKind kind, const char* text, int64_t line, int64_t column)
      : line(static_cast<int32_t>(line)), column(static_cast<int32_t>(column)) {
    setText(text);
    setKind(kind);
  }

  TokenKind kind() const { return static_cast<TokenKind>(bits_ >> kKindShift); }
  // NUL-terminated, lives as long as the compilation (text arena or a fixed table)
  const char* text() const { return reinterpret_cast<const char*>(bits_ & kAddressMask); }
  void setKind(TokenKind kind) {
    bits_ = (bits_ & kAddressMask) | uint64_t{static_cast<uint8_t>(kind)} << kKindShift;
  }
  void setText(const char* text) {
    auto address = reinterpret_cast<uintptr_t>(text);
    if (address > kAddressMask) tokenTextAddressTooHigh(text);
    bits_ = (bits_ & ~kAddressMask) | address;
  }

  int32_t line = 0;    // from 1
  int32_t column = 0;  // from 1, in characters

 private:
  static constexpr int kKindShift = 56;
  static constexpr uint64_t kAddressMask = (uint64_t{1} << kKindShift) - 1;
  static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "tokens keep a 64-bit address");
  uint64_t bits_ = 0;
};
static_assert(sizeof(Token) == 16, "a token stays 16 bytes");

using TokenList = std::vector<Token>;

// The fixed tables, in their defined order (first match wins where order matters).
inline constexpr std::string_view keywordTable[] = {
    "정수", "긴정수", "중간정수", "짧은정수", "작은정수", "부호없는", "실수", "짧은실수",
    "문자", "문자열", "참거짓",   "공허",     "참조",     "참",       "거짓", "없음",
    "포함", "외부",   "정적",     "상수",     "별칭",     "묶음",     "나열", "합침",
    "반환", "이면",   "아니면",   "동안",     "반복",     "반복하기", "갈래", "경우",
    "기본", "탈출",   "계속",     "그리고",   "또는",     "아닌",     "크기", "시작하기",
    "결과", "시도",   "혹은",     "교체",
};

// Order matters to the parser: the first entry found at the end of a word wins, so the
// two-syllable particles come before their one-syllable tails (에서 before 에, 으로 before 로).
inline constexpr std::string_view particleTable[] = {
    "에서", "으로", "보다", "을", "를", "에", "로", "와", "과", "이", "가", "은", "는", "의",
};

// Longer entries first, so trying them in order is longest match.
inline constexpr std::string_view punctuatorTable[] = {
    "<<=", ">>=", "...", "->", "<=", ">=", "==", "!=", "<<", ">>", "+=", "-=", "*=", "/=",
    "%=",  "&=",  "|=",  "^=", "(",  ")",  "[",  "]",  "{",  "}",  ",",  ":",  "&",  "+",
    "-",   "*",   "/",   "%",  "<",  ">",  "^",  "|",  "~",  "?",  "=",  "→",
};

// The keywords that name a builtin type on their own (부호없는 and 참조 only modify one); the
// integer words come first.
inline constexpr std::string_view kBuiltinTypeWords[] = {
    "정수",     "긴정수", "중간정수", "짧은정수", "작은정수", "실수",
    "짧은실수", "문자",   "문자열",   "참거짓",   "공허",
};
inline constexpr size_t kIntegerTypeWordCount = 5;

inline constexpr size_t kKeywordCount = std::size(keywordTable);
inline constexpr size_t kParticleCount = std::size(particleTable);
inline constexpr size_t kPunctuatorCount = std::size(punctuatorTable);
static_assert(kKeywordCount == 44 && kParticleCount == 14 && kPunctuatorCount == 40,
              "the token tables are fixed: a new entry changes the language");

// Index of `text` in a fixed table, for the places that name one entry; used in constant
// expressions, so a misspelt entry fails to compile instead of indexing the wrong row.
template <size_t N>
constexpr bool tableHas(const std::string_view (&table)[N], std::string_view text) {
  for (std::string_view entry : table)
    if (entry == text) return true;
  return false;
}
template <size_t N>
consteval int64_t tableIndex(const std::string_view (&table)[N], std::string_view text) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == text) return static_cast<int64_t>(i);
  throw "not in the table";
}
static_assert(
    [] {
      for (std::string_view word : kBuiltinTypeWords)
        if (!tableHas(keywordTable, word)) return false;
      return true;
    }(),
    "every builtin type word is a keyword");

// One of kBuiltinTypeWords; the first kIntegerTypeWordCount of them for isIntegerTypeWord.
bool isBuiltinTypeWord(std::string_view text);
bool isIntegerTypeWord(std::string_view text);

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
