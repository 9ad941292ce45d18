// Rounding a size or an offset up to a multiple: type layout, frames, the data section and
// the image's section alignment all use it.
#pragma once
#include <cstdint>

namespace sop {

// `value` rounded up to a multiple of `multiple`; a multiple of 0 or 1 leaves it as it is.
// The caller keeps `value + multiple` within 64 bits (roundUpFits checks where it cannot).
constexpr int64_t roundUp(int64_t value, int64_t multiple) {
  return multiple <= 1 ? value : (value + multiple - 1) / multiple * multiple;
}

}  // namespace sop
