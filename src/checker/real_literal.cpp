// Real literals to doubles. The text is rewritten into plain significant digits and a decimal
// exponent, with the runtime reader's limits applied, and then given to the C library's
// correctly rounded strtod; so a literal and 실수읽기 of its text give the same bits.
#include "checker/real_literal.h"

#include <cstdio>
#include <cstdlib>

namespace sop {

namespace {

constexpr int kKeptDigits = 780;            // significant digits the runtime reader keeps
constexpr long long kExponentCap = 100000;  // its exponent stops growing beyond this

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double realLiteralValue(const char* text) {
  // Kept digits, then "e" and the exponent; built on the stack, a literal needs no heap.
  char buffer[kKeptDigits + 32];
  int count = 0;
  long long exponent = 0;
  bool pastPoint = false;
  const char* p = text;
  // A negated literal reaches here with its sign in the text.
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  for (;; p++) {
    char c = *p;
    if (c == '_') continue;
    if (c == '.' && !pastPoint) {
      pastPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    if (count == 0 && c == '0') {
      if (pastPoint) exponent--;  // a leading zero after the point is a place, not a digit
    } else if (count < kKeptDigits) {
      buffer[count++] = c;
      if (pastPoint) exponent--;
    } else if (!pastPoint) {
      exponent++;  // integer digits beyond the kept ones only scale the value
    }
  }
  if (count == 0) return negative ? -0.0 : 0.0;
  if (*p == 'e' || *p == 'E') {
    p++;
    bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') p++;
    long long written = 0;
    for (; isDigit(*p); p++)
      if (written <= kExponentCap) written = written * 10 + (*p - '0');
    exponent += negativeExponent ? -written : written;
  }
  std::snprintf(buffer + count, sizeof buffer - count, "e%lld", exponent);
  double value = std::strtod(buffer, nullptr);
  return negative ? -value : value;
}

}  // namespace sop
