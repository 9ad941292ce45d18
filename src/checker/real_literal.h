// The value of a real literal, shared by constant folding and lowering.
#pragma once

namespace sop {

// The literal's text (digits with "_" between integer digits, an optional fraction and
// exponent) to the nearest double, ties to even, exactly as the runtime's 실수읽기 reads the
// same digits: only the first 780 significant digits count.
double realLiteralValue(const char* text);

}  // namespace sop
