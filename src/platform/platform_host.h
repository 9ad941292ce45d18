// What the host implementations and the shared platform code give each other: raw writes to
// the two standard streams, and rules both hosts follow. Only the platform library includes this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sop {

enum class HostStream { Out, Err };

// Writes all bytes to the stream; false when that failed (a missing stream counts as written).
bool hostWrite(HostStream stream, const char* data, size_t size);

// The buffer a whole-file read starts with: 4096 bytes doubled past the file's size, so that
// the file is read with one allocation, but never beyond one byte over `sizeLimit`, so that a
// file that grows while it is read is caught by that byte.
inline size_t firstReadCapacity(uint64_t size, uint64_t sizeLimit) {
  size_t capacity = 4096;
  while (capacity <= size) capacity *= 2;
  if (sizeLimit < capacity) capacity = static_cast<size_t>(sizeLimit) + 1;
  return capacity;
}

// Length of UTF-8 text in UTF-16 units, for the length limits that Windows states in those
// units: a sequence of four bytes needs two units, any other sequence one.
size_t utf16Length(std::string_view text);

}  // namespace sop
