// DWARF debug information for --디버그, in the sections that a debugger reads from a PE file
// the way MinGW-built programs carry it: .debug_abbrev, .debug_info, .debug_line,
// .debug_str, .debug_loc and .debug_aranges. Their names are longer than a section header
// holds, so the image writer puts them in the COFF string table ("/4").
//
// One compilation unit describes the whole program (the code of every file lies in one
// .text): a subprogram per function with its code range, its parameters and locals with their
// types and homes (a static local inside its function), the globals, and a line program with
// one sequence per function. Addresses are virtual addresses at the image's fixed base.
//
// Built from debugFacts (codegen/debug_facts.h); DWARF version 4, 32-bit offsets.
#pragma once
#include <cstdint>
#include <vector>

#include "bytes/byte_buf.h"

namespace sop {

struct DebugSection {
  const char* name;
  ByteBuf bytes;
};

// The sections in the order they go into the image, for `.data` at dataRva and the read-only
// globals at readOnlyRva (the globals' addresses); empty when no function has debug facts.
std::vector<DebugSection> buildDebugSections(int64_t dataRva, int64_t readOnlyRva);

}  // namespace sop
