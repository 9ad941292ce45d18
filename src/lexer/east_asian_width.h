// Terminal columns of characters, from the East Asian Width property (UAX #11): Hangul,
// CJK and most emoji take two columns of a terminal, other characters one.
#pragma once
#include <cstdint>
#include <string_view>

namespace sop {

enum class EastAsianWidth : uint8_t { N, Na, A, H, W, F };

// The property of a code point (above U+10FFFF: N).
EastAsianWidth eastAsianWidth(uint32_t codePoint);

// Columns of a code point in a terminal: 2 for W and F, else 1 (ambiguous ones count
// narrow, as terminals outside East Asian locales show them).
int terminalColumns(uint32_t codePoint);

// Columns of UTF-8 text; a byte of broken UTF-8 counts one.
int64_t terminalColumns(std::string_view text);

}  // namespace sop
