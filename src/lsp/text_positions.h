// Positions in a document: the compiler counts lines from 1 and columns in characters from
// 1; the protocol counts both from 0 and columns in UTF-16 code units, so a character beyond
// U+FFFF (an emoji) is two units there and one here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sop::lsp {

// The text of line `line` (from 1) without its line end; empty past the last line.
std::string_view lineOf(std::string_view text, int64_t line);

// Compiler column (characters, from 1) to protocol column (UTF-16 units, from 0).
int64_t utf16Column(std::string_view line, int64_t column);
// Protocol column to compiler column; a position inside a character's two units, or past
// the line's end, counts as the character there or the end.
int64_t characterColumn(std::string_view line, int64_t utf16);

// Byte offset of compiler column `column` in `line` (the line's size past its end).
size_t byteOffset(std::string_view line, int64_t column);
// Number of characters (code points) in UTF-8 text.
int64_t characterCount(std::string_view text);

// Length in bytes of the UTF-8 sequence that starts with byte `lead`.
size_t sequenceLength(unsigned char lead);

}  // namespace sop::lsp
