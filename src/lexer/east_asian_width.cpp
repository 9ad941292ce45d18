/*
 * Finds a code point's width by binary search in a sorted range table and sums terminal columns
 * over text; the search relies on the compile-time check that the ranges have no gaps.
 */
#include "lexer/east_asian_width.h"

#include <algorithm>

#include "lexer/char_classes.h"

namespace sop {

namespace {
struct WidthRange {
  uint32_t first;
  uint32_t last;
  EastAsianWidth width;
};

constexpr WidthRange widthTable[] = {
#include "lexer/east_asian_width_table.inc"
};

constexpr bool coversEveryCodePoint() {
  uint32_t next = 0;
  for (const WidthRange& r : widthTable) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1;
  }
  return next == 0x110000;
}
static_assert(coversEveryCodePoint(), "the width ranges must cover U+0000..U+10FFFF in order");
}  // namespace

EastAsianWidth eastAsianWidth(uint32_t codePoint) {
  if (codePoint > 0x10FFFF) return EastAsianWidth::N;
  const WidthRange* r =
      std::upper_bound(std::begin(widthTable), std::end(widthTable), codePoint,
                       [](uint32_t c, const WidthRange& range) { return c < range.first; });
  // `r` is the first range starting past the code point, so the one before holds it; the table
  // starts at 0, so even U+0000 has one.
  return (r - 1)->width;
}

int terminalColumns(uint32_t codePoint) {
  EastAsianWidth w = eastAsianWidth(codePoint);
  return w == EastAsianWidth::W || w == EastAsianWidth::F ? 2 : 1;
}

int64_t terminalColumns(std::string_view text) {
  int64_t columns = 0;
  for (size_t i = 0; i < text.size(); i += static_cast<size_t>(sequenceLength(text, i))) {
    // A sequence shorter than its first byte claims is broken: it is not decoded and counts one
    // column.
    columns +=
        sequenceLength(text, i) == charLength(text, i) ? terminalColumns(codePointAt(text, i)) : 1;
  }
  return columns;
}

}  // namespace sop
