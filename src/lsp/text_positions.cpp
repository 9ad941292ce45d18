/*
 * Converts between byte offsets, character columns and UTF-16 columns by walking a line from its
 * start, one UTF-8 sequence at a time. Each walk takes its step from sequenceLength, which looks
 * at the lead byte alone, so a sequence cut short can step past the end and the loops compare with
 * `<` or `>=` rather than equality.
 */
#include "lsp/text_positions.h"

namespace sop::lsp {

size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;  // a stray continuation byte counts as one character, as the lexer reports it
}

std::string_view lineOf(std::string_view text, int64_t line) {
  size_t start = 0;
  for (int64_t n = 1; n < line; ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  size_t end = text.find('\n', start);
  std::string_view out =
      text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
  if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
  return out;
}

size_t byteOffset(std::string_view line, int64_t column) {
  size_t at = 0;
  for (int64_t c = 1; c < column && at < line.size(); ++c) {
    at += sequenceLength(static_cast<unsigned char>(line[at]));
  }
  return at < line.size() ? at : line.size();
}

int64_t characterCount(std::string_view text) {
  int64_t n = 0;
  for (size_t at = 0; at < text.size(); at += sequenceLength(static_cast<unsigned char>(text[at])))
    ++n;
  return n;
}

int64_t utf16Column(std::string_view line, int64_t column) {
  int64_t units = 0;
  size_t at = 0;
  for (int64_t c = 1; c < column; ++c) {
    if (at >= line.size()) {
      // For column 6 on a line of three one-unit characters, the loop stops at c = 4 with 3 units
      // and adds 2, giving 5.
      units += column - c;  // past the end: one unit per missing character
      break;
    }
    size_t n = sequenceLength(static_cast<unsigned char>(line[at]));
    units += n == 4 ? 2 : 1;
    at += n;
  }
  return units;
}

int64_t characterColumn(std::string_view line, int64_t utf16) {
  int64_t column = 1, units = 0;
  size_t at = 0;
  while (at < line.size()) {
    size_t n = sequenceLength(static_cast<unsigned char>(line[at]));
    int64_t width = n == 4 ? 2 : 1;
    // In `a😀b`, offset 2 falls inside the emoji: 1 + 2 > 2 stops the walk at column 2, the emoji
    // itself.
    if (units + width > utf16) break;
    units += width;
    at += n;
    ++column;
  }
  return column;
}

}  // namespace sop::lsp
