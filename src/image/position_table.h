// The position table: read-only data in the executable that maps code addresses to the
// function, file, line and column they were generated from. The runtime reads it to say
// where a program failed and through which calls it got there; the code generator never
// reads it, so the program's normal path does not change.
//
// Layout (little-endian; "offset" is from the table's first byte):
//
//   0   u32  magic "SOPL"
//   4   u32  function count n
//   8   u32  file count m
//   12  u32  offset of the file table
//   16  u64  address of the first byte of .text
//   24  u64  address just past the last byte of .text
//   32  u32  code offset just after `push rbp` in every prologue, and
//   36  u32  the one after `mov rbp, rsp`: a stack walk that stops in between finds the
//            return address on top of the stack
//   40  n function records of 8 bytes, in code order: u32 start (from the first byte of
//       .text; a function ends where the next begins, the last at the end of .text) and
//       u32 offset of its lines
//   ..  the file table: m u32 name offsets
//   ..  names, each NUL-terminated UTF-8: the files', then the functions'; a function name
//       that begins with the library's prefix "__솝_" has the byte 1 in its place
//   ..  per function, its lines: ULEB offset of its name, ULEB file index + 1 (0: none),
//       ULEB entry count, then per entry ULEB code delta (from the function's start, then
//       from the previous entry), SLEB line delta (from 0, then from the previous entry) and
//       ULEB column
//
// An address belongs to the last entry whose code offset is not above it.
#pragma once
#include <cstdint>

#include "bytes/byte_buf.h"

namespace sop {

// The name a source file has in the table: relative to the standard library's folder
// ("표준/기본.sop") or to the main file's folder ("도움/셈.sop"), any other path as given.
const char* positionFileName(int64_t fileIndex);

// The table for sourceMap, or an empty buffer when no function was emitted.
ByteBuf buildPositionTable();

// The global through which the library finds the table: the compiler stores the table's
// address in it.
constexpr const char* positionTableGlobal = "__솝_위치표";

}  // namespace sop
