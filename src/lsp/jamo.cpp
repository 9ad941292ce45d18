/*
 * Turns UTF-8 text into a flat run of basic Hangul letters, so that a plain prefix test works on
 * half-composed syllables. Each character is decoded to a code point, then split by index
 * arithmetic if it is a whole syllable, by a direct table if it is a compatibility letter, and
 * copied otherwise. matchesTyped sends both of its arguments down this path before comparing.
 */
#include "lsp/jamo.h"

#include "lsp/text_positions.h"

namespace sop::lsp {

namespace {
constexpr char32_t kSyllableFirst = 0xAC00, kSyllableLast = 0xD7A3;
constexpr int kVowels = 21, kFinals = 28;

// Each letter as one or two basic compatibility letters (ㄱ..ㅎ = U+3131..314E,
// ㅏ..ㅣ = U+314F..3163); compound letters split into the letters they are typed with.
using Letters = const char32_t*;

constexpr Letters kInitials[19] = {U"ㄱ", U"ㄱㄱ", U"ㄴ", U"ㄷ",   U"ㄷㄷ", U"ㄹ", U"ㅁ",
                                   U"ㅂ", U"ㅂㅂ", U"ㅅ", U"ㅅㅅ", U"ㅇ",   U"ㅈ", U"ㅈㅈ",
                                   U"ㅊ", U"ㅋ",   U"ㅌ", U"ㅍ",   U"ㅎ"};
constexpr Letters kMedials[kVowels] = {U"ㅏ",   U"ㅐ",   U"ㅑ",   U"ㅒ",   U"ㅓ",   U"ㅔ",   U"ㅕ",
                                       U"ㅖ",   U"ㅗ",   U"ㅗㅏ", U"ㅗㅐ", U"ㅗㅣ", U"ㅛ",   U"ㅜ",
                                       U"ㅜㅓ", U"ㅜㅔ", U"ㅜㅣ", U"ㅠ",   U"ㅡ",   U"ㅡㅣ", U"ㅣ"};
// Entry 0 is empty because a remainder of 0 means the syllable has no final consonant.
constexpr Letters kFinalLetters[kFinals] = {
    U"",     U"ㄱ",   U"ㄱㄱ", U"ㄱㅅ", U"ㄴ",   U"ㄴㅈ", U"ㄴㅎ", U"ㄷ", U"ㄹ",   U"ㄹㄱ",
    U"ㄹㅁ", U"ㄹㅂ", U"ㄹㅅ", U"ㄹㅌ", U"ㄹㅍ", U"ㄹㅎ", U"ㅁ",   U"ㅂ", U"ㅂㅅ", U"ㅅ",
    U"ㅅㅅ", U"ㅇ",   U"ㅈ",   U"ㅊ",   U"ㅋ",   U"ㅌ",   U"ㅍ",   U"ㅎ"};
// The compatibility block in its own order, each as its basic letters.
constexpr char32_t kCompatFirst = 0x3131, kCompatLast = 0x3163;
constexpr Letters kCompat[kCompatLast - kCompatFirst + 1] = {
    U"ㄱ",   U"ㄱㄱ", U"ㄱㅅ", U"ㄴ",   U"ㄴㅈ", U"ㄴㅎ", U"ㄷ",   U"ㄷㄷ", U"ㄹ",
    U"ㄹㄱ", U"ㄹㅁ", U"ㄹㅂ", U"ㄹㅅ", U"ㄹㅌ", U"ㄹㅍ", U"ㄹㅎ", U"ㅁ",   U"ㅂ",
    U"ㅂㅂ", U"ㅂㅅ", U"ㅅ",   U"ㅅㅅ", U"ㅇ",   U"ㅈ",   U"ㅈㅈ", U"ㅊ",   U"ㅋ",
    U"ㅌ",   U"ㅍ",   U"ㅎ",   U"ㅏ",   U"ㅐ",   U"ㅑ",   U"ㅒ",   U"ㅓ",   U"ㅔ",
    U"ㅕ",   U"ㅖ",   U"ㅗ",   U"ㅗㅏ", U"ㅗㅐ", U"ㅗㅣ", U"ㅛ",   U"ㅜ",   U"ㅜㅓ",
    U"ㅜㅔ", U"ㅜㅣ", U"ㅠ",   U"ㅡ",   U"ㅡㅣ", U"ㅣ"};

char32_t decode(std::string_view text, size_t at, size_t n) {
  auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  // A sequence cut off by the end of the text yields its lead byte instead of reading past the
  // end.
  if (n == 1 || at + n > text.size()) return byte(at);
  // For n = 3 the mask is 0x0F, so the bytes ED 95 98 build up 0xD, 0x355 and then 0xD558 (하).
  char32_t c = byte(at) & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
  return c;
}
}  // namespace

std::u32string jamoLetters(std::string_view utf8) {
  std::u32string out;
  for (size_t at = 0; at < utf8.size();) {
    size_t n = sequenceLength(static_cast<unsigned char>(utf8[at]));
    char32_t c = decode(utf8, at, n);
    at += n;
    if (c >= kSyllableFirst && c <= kSyllableLast) {
      // 학 is U+D559, index 10585: 10585 / 588 = 18 (ㅎ), 378 % 21 = 0 (ㅏ), 10585 % 28 = 1 (ㄱ).
      int index = static_cast<int>(c - kSyllableFirst);
      out += kInitials[index / (kVowels * kFinals)];
      out += kMedials[index / kFinals % kVowels];
      out += kFinalLetters[index % kFinals];
    } else if (c >= kCompatFirst && c <= kCompatLast) {
      out += kCompat[c - kCompatFirst];
    } else {
      out += c;
    }
  }
  return out;
}

bool matchesTyped(std::string_view candidate, std::string_view typed) {
  std::u32string want = jamoLetters(typed);
  std::u32string have = jamoLetters(candidate);
  // A candidate with fewer letters than were typed compares unequal; empty typed text matches
  // every candidate.
  return have.compare(0, want.size(), want) == 0;
}

}  // namespace sop::lsp
