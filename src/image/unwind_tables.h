// The Windows x64 unwind data of every emitted function: `.pdata` (one RUNTIME_FUNCTION per
// stretch of code, in address order) and `.xdata` (their UNWIND_INFO records), built from the
// prologue steps that the code generator noted (codegen/unwind.h).
//
// A prologue is described without a frame register: the body never moves rsp, so the unwinder
// can undo the allocation, the pushes and the saves from rsp alone, and the xmm saves (which
// lie below rbp) can be described at all. A prologue longer than one UNWIND_INFO can hold
// (255 bytes or unwind codes; large frames probe many pages) is split into chained records.
#pragma once
#include <cstdint>

#include "bytes/byte_buf.h"

namespace sop {

struct UnwindTables {
  ByteBuf pdata;  // 12 bytes per entry: begin RVA, end RVA, RVA of its UNWIND_INFO
  ByteBuf xdata;
};

// Both tables for `.xdata` at xdataRva; empty when no function was emitted. The sizes do not
// depend on the address, so a first call with 0 gives the lengths for the layout.
UnwindTables buildUnwindTables(int64_t xdataRva);

}  // namespace sop
