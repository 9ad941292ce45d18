/*
 * Checks the byte and code point helpers beneath the lexer against fixed tables. Sequence length,
 * decoding and character class are tested apart, since none of them validates UTF-8 for the
 * others. The later tests cover broken input, where a sequence must end before the first byte that
 * does not continue it, so that column counts stay right.
 */
#include "lexer/char_classes.h"

#include <gtest/gtest.h>

namespace sop {
namespace {

TEST(CharClasses, CharLengthFromFirstByteOnly) {
  struct Case {
    uint32_t byte;
    int length;
  } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2},
               {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xFF, 4}};
  // A stray continuation byte (0x80 to 0xBF) gives 1, so a scan still advances; 0xFF gives 4 like
  // any byte from 0xF0 up.
  for (const Case& c : cases) EXPECT_EQ(charLength(c.byte), c.length) << std::hex << c.byte;
}

TEST(CharClasses, CodePointAtDecodesWithoutValidation) {
  EXPECT_EQ(codePointAt("가", 0), 0xAC00u);
  EXPECT_EQ(codePointAt("a가", 1), 0xAC00u);
  EXPECT_EQ(codePointAt("→", 0), 0x2192u);
  EXPECT_EQ(codePointAt("\xC3\xA9", 0), 0xE9u);
  EXPECT_EQ(codePointAt("\xF0\x9F\x98\x80", 0), 0x1F600u);
  EXPECT_EQ(codePointAt("\xBF", 0), 0x3Fu);  // a stray continuation byte keeps its low 7 bits
  // Bytes past the end read as 0, continuation bytes are not checked.
  EXPECT_EQ(codePointAt(std::string_view("\xEA", 1), 0), 0xA000u);
  // The low six bits of each following byte are used whatever its top bits: 0xA000 + (0x41 & 0x3F)
  // * 64 + (0x42 & 0x3F) = 0xA042. The literal is split because A and B would otherwise extend the
  // hex escape.
  EXPECT_EQ(codePointAt("\xEA"
                        "AB",
                        0),
            0xA042u);
  // The index equal to the size reads as 0, and 0xFF must come back unsigned, not sign-extended.
  EXPECT_EQ(byteAt("ab", 2), 0u);
  EXPECT_EQ(byteAt("\xFF", 0), 0xFFu);
}

// Ranges are probed at both ends and one step outside. Combining jamo are neither Hangul nor word
// characters here, so a word stops before them.
TEST(CharClasses, RangeBoundaries) {
  struct Case {
    uint32_t c;
    bool hangul, combining, latin, word;
  } cases[] = {
      {0xABFF, false, false, false, false}, {0xAC00, true, false, false, true},
      {0xD7A3, true, false, false, true},   {0xD7A4, false, false, false, false},
      {0x312F, false, false, false, false}, {0x3130, true, false, false, true},
      {0x318F, true, false, false, true},   {0x3190, false, false, false, false},
      {0x10FF, false, false, false, false}, {0x1100, false, true, false, false},
      {0x11FF, false, true, false, false},  {0x1200, false, false, false, false},
      {0xA95F, false, false, false, false}, {0xA960, false, true, false, false},
      {0xA97F, false, true, false, false},  {0xA980, false, false, false, false},
      {0xD7AF, false, false, false, false}, {0xD7B0, false, true, false, false},
      {0xD7FF, false, true, false, false},  {0xD800, false, false, false, false},
      {'a', false, false, true, true},      {'z', false, false, true, true},
      {'A', false, false, true, true},      {'Z', false, false, true, true},
      {'_', false, false, true, true},      {'0', false, false, false, true},
      {'9', false, false, false, true},     {'@', false, false, false, false},
      {'[', false, false, false, false},    {'`', false, false, false, false},
      {'{', false, false, false, false},    {0xE9, false, false, false, false},
      {0x4E00, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isHangul(c.c), c.hangul) << std::hex << c.c;
    EXPECT_EQ(isCombiningJamo(c.c), c.combining) << std::hex << c.c;
    EXPECT_EQ(isLatinStart(c.c), c.latin) << std::hex << c.c;
    EXPECT_EQ(isWordChar(c.c), c.word) << std::hex << c.c;
  }
  // Covers every byte value, so vertical tab, form feed and NUL are shown not to be blanks.
  for (uint32_t b = 0; b < 256; ++b) {
    EXPECT_EQ(isDigit(b), b >= '0' && b <= '9') << b;
    EXPECT_EQ(isHexDigit(b),
              (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'))
        << b;
    EXPECT_EQ(isSpaceByte(b), b == ' ' || b == '\t' || b == '\n' || b == '\r') << b;
  }
}

TEST(CharClasses, CharCountCountsColumns) {
  EXPECT_EQ(charCount(""), 0);
  EXPECT_EQ(charCount("값은 "), 3);
  EXPECT_EQ(charCount("a\xF0\x9F\x98\x80"
                      "b"),
            3);
  // Stray continuation bytes count one column each.
  EXPECT_EQ(charCount("\x80\x80"), 2);
  // A sequence cut short counts as one character and leaves the byte after it alone.
  EXPECT_EQ(charCount("\xEA\xB0\n"), 2);
  EXPECT_EQ(charCount("\xF0\x9F"
                      "a"),
            2);
}

TEST(CharClasses, SequenceLengthStopsAtTheFirstNonContinuationByte) {
  struct Case {
    const char* text;
    int length;
  };
  // The lone 0xEA gives 1 in both forms: the pointer form has no length and stops at the
  // terminating NUL, the view form at its end.
  for (Case c : {Case{"\xEA\xB0\x80", 3}, Case{"\xEA\xB0\n", 2}, Case{"\xEA", 1},
                 Case{"\xF0\x9F\x98\x80", 4}, Case{"\xF0\x9F\x98!", 3}, Case{"\x80\x80", 1},
                 Case{"a", 1}, Case{"\xC3\xA9", 2}}) {
    EXPECT_EQ(sequenceLength(reinterpret_cast<const unsigned char*>(c.text)), c.length) << c.text;
    EXPECT_EQ(sequenceLength(std::string_view(c.text), 0), c.length) << c.text;
  }
}

}  // namespace
}  // namespace sop
