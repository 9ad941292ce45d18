#include "lexer/token.h"

#include <cstring>

#include "lexer/diagnostics.h"

namespace sop {

bool isBuiltinTypeWord(std::string_view text) {
  for (std::string_view word : kBuiltinTypeWords) {
    if (word == text) return true;
  }
  return false;
}

bool isIntegerTypeWord(std::string_view text) {
  for (size_t i = 0; i < kIntegerTypeWordCount; ++i) {
    if (kBuiltinTypeWords[i] == text) return true;
  }
  return false;
}

namespace {

constexpr const char* kKindNames[] = {
    "단어",       "식별자",       "키워드", "접사", "정수리터럴", "실수리터럴",
    "문자리터럴", "문자열리터럴", "기호",   "종결", "끝",
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] ==
              static_cast<size_t>(TokenKind::EndOfFile) + 1);

// Keywords and particles share one open-addressing table of 256 slots (58 entries), so most
// words that are neither end their probe at an empty slot without a comparison.
constexpr size_t kWordSlots = 256;
constexpr size_t kMinWordLength = 3;  // every entry is Hangul: at least one 3-byte syllable
constexpr size_t kMaxPunctuatorCandidates = 5;  // most entries sharing a first byte, plus -1

struct WordSlot {
  const char* text;  // null: empty slot
  uint32_t length;
  TokenKind kind;
  int64_t index;
};

struct Tables {
  WordSlot words[kWordSlots];
  size_t maxWordLength;
  int8_t punctuatorsByFirstByte[256][kMaxPunctuatorCandidates];  // table order, ends with -1
};

Tables tables;
bool tablesBuilt = false;

// A cheap hash over what tells the entries apart: the length and the last two bytes of the
// first and the last syllable (a syllable's first byte varies little). Needs n >= 3.
inline uint32_t hashWord(const unsigned char* p, size_t n) {
  uint32_t key =
      (uint32_t{p[1]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[n - 2]} << 8 | uint32_t{p[n - 1]}) +
      static_cast<uint32_t>(n) * 0x9E3779B9u;
  return (key * 0x85EBCA6Bu) >> 24;
}

void insertWord(std::string_view text, TokenKind kind, int64_t index) {
  if (text.size() < kMinWordLength)
    internalError("단어 표의 항목이 너무 짧습니다: %s", text.data());
  uint32_t slot = hashWord(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  while (tables.words[slot % kWordSlots].text) ++slot;
  tables.words[slot % kWordSlots] = {text.data(), static_cast<uint32_t>(text.size()), kind, index};
  if (text.size() > tables.maxWordLength) tables.maxWordLength = text.size();
}

void buildPunctuatorIndex() {
  std::memset(tables.punctuatorsByFirstByte, -1, sizeof tables.punctuatorsByFirstByte);
  for (int8_t i = 0; i < int8_t{kPunctuatorCount}; ++i) {
    auto first = static_cast<unsigned char>(punctuatorTable[i][0]);
    int8_t* list = tables.punctuatorsByFirstByte[first];
    size_t n = 0;
    while (list[n] >= 0) ++n;
    if (n + 1 >= kMaxPunctuatorCandidates) internalError("기호 표의 첫 바이트 색인이 넘칩니다");
    list[n] = i;
  }
}

}  // namespace

void tokenTextAddressTooHigh(const char* text) {
  internalError("토큰 글자의 주소 %p에 종류를 담을 자리가 없습니다",
                static_cast<const void*>(text));
}

const char* tokenKindName(TokenKind kind) {
  auto i = static_cast<size_t>(kind);
  return i < sizeof kKindNames / sizeof kKindNames[0] ? kKindNames[i] : "?";
}

void initTables() {
  // The tables are constant, so what was built once is what a rebuild would give; the lexer
  // starts for every interpolated string, which should not pay for the rebuild.
  if (tablesBuilt) return;
  tables = Tables{};
  for (int64_t i = 0; i < int64_t{kKeywordCount}; ++i)
    insertWord(keywordTable[i], TokenKind::Keyword, i);
  for (int64_t i = 0; i < int64_t{kParticleCount}; ++i)
    insertWord(particleTable[i], TokenKind::Particle, i);
  buildPunctuatorIndex();
  tablesBuilt = true;
}

WordMatch matchWord(std::string_view text) {
  if (!tablesBuilt) initTables();
  if (text.size() > tables.maxWordLength || text.size() < kMinWordLength)
    return {TokenKind::Word, -1};
  uint32_t slot = hashWord(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  for (;; ++slot) {
    const WordSlot& s = tables.words[slot % kWordSlots];
    if (!s.text) return {TokenKind::Word, -1};
    if (s.length == text.size() && std::memcmp(s.text, text.data(), text.size()) == 0)
      return {s.kind, s.index};
  }
}

int64_t keywordIndex(std::string_view text) {
  WordMatch m = matchWord(text);
  return m.kind == TokenKind::Keyword ? m.index : -1;
}

int64_t particleIndex(std::string_view text) {
  WordMatch m = matchWord(text);
  return m.kind == TokenKind::Particle ? m.index : -1;
}

bool isKeyword(std::string_view text) { return keywordIndex(text) >= 0; }
bool isParticle(std::string_view text) { return particleIndex(text) >= 0; }

int64_t matchPunctuator(const char* p) {
  if (!tablesBuilt) initTables();
  const int8_t* list = tables.punctuatorsByFirstByte[static_cast<unsigned char>(p[0])];
  for (; *list >= 0; ++list) {
    std::string_view entry = punctuatorTable[*list];
    size_t k = 1;
    while (k < entry.size() && p[k] == entry[k]) ++k;
    if (k == entry.size()) return *list;
  }
  return -1;
}

}  // namespace sop
