// Prints the compiler's East Asian Width class of every code point, one line each
// ("N", "Na", "A", "H", "W" or "F"), for the lit test that compares them with Python's
// unicodedata.
#include <cstdio>

#include "lexer/east_asian_width.h"

int main() {
  static const char* const names[] = {"N", "Na", "A", "H", "W", "F"};
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    std::fputs(names[static_cast<int>(sop::eastAsianWidth(c))], stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}
