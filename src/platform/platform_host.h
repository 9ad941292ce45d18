// What each host implementation gives the shared platform code: raw writes to the two
// standard streams. Only the platform library includes this.
#pragma once
#include <cstddef>
#include <string_view>

namespace sop {

enum class HostStream { Out, Err };

// Writes all bytes to the stream; false when that failed (a missing stream counts as written).
bool hostWrite(HostStream stream, const char* data, size_t size);

// Length of UTF-8 text in UTF-16 units, for the length limits that Windows states in those
// units: a sequence of four bytes needs two units, any other sequence one.
size_t utf16Length(std::string_view text);

}  // namespace sop
