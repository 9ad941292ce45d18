/*
 * Builds byte sequences in a heap block that each buffer owns alone and that grows by doubling.
 * The append functions make room first, then write at length and advance it, while reads and
 * patches go through checkRange and touch only bytes already written. Moving a buffer hands over
 * the block and leaves the source empty but usable again, as growth restarts it from the initial
 * capacity. Running out of memory or addressing a position outside the buffer ends in fatalExit
 * rather than an error result.
 */
#include "bytes/byte_buf.h"

#include <cstdlib>
#include <utility>

#include "lexer/diagnostics.h"
#include "platform/platform.h"

namespace sop {

namespace {
constexpr int64_t kInitialCapacity = 64;

[[noreturn]] void outOfMemory() { fatalExit(2, "오류: 메모리가 부족합니다\n"); }

uint8_t* allocateBytes(uint8_t* old, int64_t capacity) {
  void* p = std::realloc(old, static_cast<size_t>(capacity));
  if (!p) outOfMemory();
  return static_cast<uint8_t*>(p);
}
}  // namespace

ByteBuf::ByteBuf() : data(allocateBytes(nullptr, kInitialCapacity)), capacity(kInitialCapacity) {}

ByteBuf::~ByteBuf() { std::free(data); }

ByteBuf::ByteBuf(ByteBuf&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

ByteBuf& ByteBuf::operator=(ByteBuf&& other) noexcept {
  // Without this test a self-move would free the block it is about to keep.
  if (this != &other) {
    std::free(data);
    data = std::exchange(other.data, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

ByteBuf newByteBuf() { return ByteBuf(); }

// needed is the total capacity wanted, not the extra bytes: from 64, a need of 200 gives 256.
void growByteBuf(ByteBuf& buf, int64_t needed) {
  // A moved-from buffer starts over from the initial capacity.
  int64_t capacity = buf.capacity > 0 ? buf.capacity : kInitialCapacity;
  while (capacity < needed) {
    // Tested before doubling, because signed overflow would be undefined.
    if (capacity > INT64_MAX / 2) outOfMemory();
    capacity *= 2;
  }
  buf.data = allocateBytes(buf.data, capacity);
  buf.capacity = capacity;
}

// Writes 7 bits per byte, lowest first, with the high bit set on all but the last: 300 becomes AC
// 02. Zero still takes one byte.
void putUleb(ByteBuf& buf, uint64_t v) {
  do {
    uint8_t byte = v & 0x7F;
    v >>= 7;
    putU8(buf, v ? byte | 0x80 : byte);
  } while (v);
}

void putSleb(ByteBuf& buf, int64_t v) {
  while (true) {
    uint8_t byte = v & 0x7F;
    v >>= 7;  // arithmetic shift
    // Stops once the rest is pure sign and bit 6 of this byte agrees with it. 64 therefore needs
    // C0 00, as 40 alone would read back as -64, while -1 is just 7F.
    bool done = (v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40));
    putU8(buf, done ? byte : byte | 0x80);
    if (done) return;
  }
}

void putBytes(ByteBuf& buf, const void* p, int64_t n) {
  if (n <= 0) return;
  reserve(buf, n);
  std::memcpy(buf.data + buf.length, p, static_cast<size_t>(n));
  buf.length += n;
}

void putZeros(ByteBuf& buf, int64_t n) {
  if (n <= 0) return;
  reserve(buf, n);
  std::memset(buf.data + buf.length, 0, static_cast<size_t>(n));
  buf.length += n;
}

// n is the target length; a buffer already that long is left as it is, never cut.
void padTo(ByteBuf& buf, int64_t n) { putZeros(buf, n - buf.length); }

// Writes exactly n bytes. Longer text is cut, and text of n bytes or more gets no terminator.
void putPadded(ByteBuf& buf, const char* s, int64_t n) {
  int64_t size = static_cast<int64_t>(std::strlen(s));
  if (size > n) size = n;
  putBytes(buf, s, size);
  putZeros(buf, n - size);
}

void checkRange(const ByteBuf& buf, int64_t pos, int64_t width) {
  // Subtracting width from length avoids the overflow that pos + width could cause. If width
  // exceeds length the limit is negative and every position fails.
  if (pos >= 0 && pos <= buf.length - width) return;
  writeOut(formatText("오류: 바이트열 위치 %lld(폭 %lld)이(가) 길이 %lld 를 넘습니다\n",
                      static_cast<long long>(pos), static_cast<long long>(width),
                      static_cast<long long>(buf.length)));
  fatalExit(1, "");
}

uint8_t getU8(const ByteBuf& buf, int64_t pos) {
  checkRange(buf, pos, 1);
  return buf.data[pos];
}

void patchU32(ByteBuf& buf, int64_t pos, uint64_t v) {
  checkRange(buf, pos, 4);
  storeLittleEndian(buf.data + pos, v, 4);
}

void patchU64(ByteBuf& buf, int64_t pos, uint64_t v) {
  // Checks all 8 bytes first, so a failure cannot leave only the low half patched.
  checkRange(buf, pos, 8);
  patchU32(buf, pos, v & 0xFFFFFFFFu);
  patchU32(buf, pos + 4, v >> 32);
}

bool writeToFile(const ByteBuf& buf, const std::string& path) {
  return writeFileBytes(path, buf.data, static_cast<size_t>(buf.length));
}

}  // namespace sop
