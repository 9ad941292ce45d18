// The growable byte array in which everything the compiler writes is built: the machine code,
// the `.data` and `.rdata` images and finally the whole executable file.
//
// Appends are little-endian. Reads and patches are range-checked and never grow the buffer:
// a patch may only overwrite bytes appended earlier (placeholders).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace sop {

struct ByteBuf {
  uint8_t* data = nullptr;  // owned storage
  int64_t length = 0;       // bytes in use
  int64_t capacity = 0;     // bytes allocated, at least `length`

  ByteBuf();  // capacity 64, length 0
  ~ByteBuf();
  ByteBuf(ByteBuf&& other) noexcept;
  ByteBuf& operator=(ByteBuf&& other) noexcept;
  ByteBuf(const ByteBuf&) = delete;
  ByteBuf& operator=(const ByteBuf&) = delete;
};

ByteBuf newByteBuf();

// Out-of-line part of reserve: doubles the capacity until `needed` fits.
void growByteBuf(ByteBuf& buf, int64_t needed);

// Makes room for n more bytes; the capacity doubles until length + n fits.
inline void reserve(ByteBuf& buf, int64_t n) {
  if (buf.capacity - buf.length < n) growByteBuf(buf, buf.length + n);
}

inline void putU8(ByteBuf& buf, uint64_t v) {
  reserve(buf, 1);
  buf.data[buf.length++] = static_cast<uint8_t>(v);
}

// Stores the low `width` bytes of v little-endian at p.
inline void storeLittleEndian(uint8_t* p, uint64_t v, int width) {
  for (int i = 0; i < width; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void putLittleEndian(ByteBuf& buf, uint64_t v, int width) {
  reserve(buf, width);
  storeLittleEndian(buf.data + buf.length, v, width);
  buf.length += width;
}

inline void putU16(ByteBuf& buf, uint64_t v) { putLittleEndian(buf, v, 2); }
inline void putU32(ByteBuf& buf, uint64_t v) { putLittleEndian(buf, v, 4); }
inline void putU64(ByteBuf& buf, uint64_t v) { putLittleEndian(buf, v, 8); }

// LEB128, as DWARF and the position table store their numbers: 7 bits a byte, low first.
void putUleb(ByteBuf& buf, uint64_t v);
void putSleb(ByteBuf& buf, int64_t v);

void putBytes(ByteBuf& buf, const void* p, int64_t n);
void putZeros(ByteBuf& buf, int64_t n);
// Appends zero bytes until the length is n; a longer buffer is left as it is.
void padTo(ByteBuf& buf, int64_t n);
// Appends the bytes of s (without the NUL), then zeros up to a total of n bytes. A longer s
// is cut to n bytes, so a fixed-size field (an 8-byte section name) keeps its size.
void putPadded(ByteBuf& buf, const char* s, int64_t n);

// The range check fails when pos < 0 or pos + width > length: the message goes to standard
// output and the run ends with exit code 1.
void checkRange(const ByteBuf& buf, int64_t pos, int64_t width);

uint8_t getU8(const ByteBuf& buf, int64_t pos);
void patchU32(ByteBuf& buf, int64_t pos, uint64_t v);
void patchU64(ByteBuf& buf, int64_t pos, uint64_t v);

// Replaces the file at `path` (UTF-8) with all bytes in one step (writeFileBytes: a new file
// beside it, flushed and renamed over it); false when that fails, the old file then intact.
bool writeToFile(const ByteBuf& buf, const std::string& path);

}  // namespace sop
