// The float constants of the program, each stored once at the start of `.rdata` and read
// by the code through a RIP-relative operand (FixupConstant, whose addend is the offset in
// the pool). Every entry takes eight bytes, so a 짧은실수 and a 실수 with the same bytes
// share one, and every entry is aligned for the load that reads it.
#pragma once
#include <cstdint>

#include "bytes/byte_buf.h"

namespace sop {

extern ByteBuf constantPool;

// The pool offset of the eight bytes `bits` (little-endian), added on first use.
int64_t poolConstant(uint64_t bits);

// After the last function: keeps the entries that the code still refers to, ordered by their
// bytes, and moves the FixupConstant addends with them. The pool then depends only on the
// constants of the emitted code, not on the order in which the functions were generated.
void finishConstantPool();

// Empties the pool; resetEncoder calls it with the fixups that refer to it.
void resetConstantPool();

}  // namespace sop
