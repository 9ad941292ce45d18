// UTF-8 character access and the character classes of source text.
//
// Decoding does not validate code points: a sequence's length comes from its first byte, and
// bytes past the end read as 0. A sequence is only ever cut short, at the first byte that is no
// continuation byte (see sequenceLength), so broken UTF-8 never swallows a line break, a quote
// or the next character. The lexer and the parser (which cuts particles and verb endings off
// words and counts columns) must agree on these rules, so both use this header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sop {

// The byte at `i` as 0..255, or 0 at or past the end.
inline uint32_t byteAt(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

// Length of the UTF-8 sequence that starts with `firstByte`; a stray continuation byte is 1.
inline int charLength(uint32_t firstByte) {
  if (firstByte < 0x80) return 1;
  if (firstByte >= 0xF0) return 4;
  if (firstByte >= 0xE0) return 3;
  if (firstByte >= 0xC0) return 2;
  return 1;
}
inline int charLength(std::string_view text, size_t i) { return charLength(byteAt(text, i)); }

// Bytes of the character at `p` as the scanners pass it: the length its first byte claims, cut
// short before the first byte that is no continuation byte. `p` must be readable up to that
// byte (a NUL after the text ends every sequence). Below charLength(*p): broken UTF-8.
inline int sequenceLength(const unsigned char* p) {
  int length = charLength(p[0]), passed = 1;
  while (passed < length && (p[passed] & 0xC0u) == 0x80u) ++passed;
  return passed;
}
inline int sequenceLength(std::string_view text, size_t i) {
  int length = charLength(byteAt(text, i)), passed = 1;
  while (passed < length && (byteAt(text, i + passed) & 0xC0u) == 0x80u) ++passed;
  return passed;
}

// Decodes `length` bytes at `p` (the caller guarantees they can be read).
inline uint32_t decodeChar(const unsigned char* p, int length) {
  switch (length) {
    case 1: return p[0] & 0x7Fu;
    case 2: return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    case 3: return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    default:
      return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
  }
}

inline uint32_t codePointAt(std::string_view text, size_t i) {
  unsigned char bytes[4] = {static_cast<unsigned char>(byteAt(text, i)),
                            static_cast<unsigned char>(byteAt(text, i + 1)),
                            static_cast<unsigned char>(byteAt(text, i + 2)),
                            static_cast<unsigned char>(byteAt(text, i + 3))};
  return decodeChar(bytes, charLength(bytes[0]));
}

// Byte test.
constexpr bool isDigit(uint32_t byte) { return byte - '0' < 10u; }
inline bool isHexDigit(uint32_t byte) { return isDigit(byte) || (byte | 0x20u) - 'a' < 6u; }
inline bool isSpaceByte(uint32_t byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// The remaining classes take a code point.
constexpr bool isLatinStart(uint32_t c) { return (c | 0x20u) - 'a' < 26u || c == '_'; }

// Precomposed syllables and compatibility jamo (ㄱ, ㅏ, ...).
inline bool isHangul(uint32_t c) {
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3130 && c <= 0x318F);
}

// Conjoining jamo: Hangul in decomposed (non-NFC) form.
inline bool isCombiningJamo(uint32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xD7B0 && c <= 0xD7FF);
}

inline bool isWordChar(uint32_t c) { return isHangul(c) || isLatinStart(c) || isDigit(c); }

// Number of characters in `text` as the lexer counts columns.
inline int64_t charCount(std::string_view text) {
  int64_t count = 0;
  for (size_t i = 0; i < text.size(); i += sequenceLength(text, i)) ++count;
  return count;
}

// The object particle a word takes: "을" after a Hangul syllable with a final consonant,
// otherwise "를" (also after anything that is not a syllable).
inline const char* objectParticleFor(std::string_view word) {
  if (word.size() < 3 || charLength(byteAt(word, word.size() - 3)) != 3) return "를";
  auto b1 = byteAt(word, word.size() - 2), b2 = byteAt(word, word.size() - 1);
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return "를";
  uint32_t c = codePointAt(word, word.size() - 3);
  bool syllable = c >= 0xAC00 && c <= 0xD7A3;
  return syllable && (c - 0xAC00) % 28 != 0 ? "을" : "를";
}

}  // namespace sop
