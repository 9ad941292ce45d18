/*
 * Copies texts one after another into heap blocks held by one process-wide arena, adding a block
 * when the current one lacks room.
 */
#include "platform/text_arena.h"

#include <memory>
#include <vector>

namespace sop {

namespace {
constexpr size_t kBlockSize = 1 << 20;

struct Arena {
  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;
  size_t left = 0;
};

Arena& arena() {
  static Arena a;
  return a;
}
}  // namespace

void resetTextArena() { arena() = Arena{}; }

const char* saveText(const char* data, size_t size) {
  Arena& a = arena();
  size_t need = size + 1;
  // The old block's remainder is abandoned. A text of 1048576 bytes needs 1048577 with its NUL and
  // gets a block of exactly that size.
  if (need > a.left) {
    size_t blockSize = need > kBlockSize ? need : kBlockSize;
    a.blocks.emplace_back(new char[blockSize]);
    a.next = a.blocks.back().get();
    a.left = blockSize;
  }
  char* out = a.next;
  if (size) std::memcpy(out, data, size);
  out[size] = 0;
  a.next += need;
  a.left -= need;
  return out;
}

}  // namespace sop
