// DWARF debug information (--디버그 / -g) in the sections mingw-built programs carry:
// .debug_abbrev, .debug_info (one compile unit: the program's functions with their parameters
// and locals, and the types they use), .debug_line (a line program per function) and
// .debug_str. Built from the source map and the variables the code generator recorded.
#pragma once
#include <cstdint>

#include "bytes/byte_buf.h"

namespace sop {

struct DwarfSections {
  ByteBuf abbrev;
  ByteBuf info;
  ByteBuf line;
  ByteBuf str;
};

// Empty buffers when debugInfo is off or no function was emitted.
DwarfSections buildDwarf();

}  // namespace sop
