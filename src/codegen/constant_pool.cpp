/*
 * Stores each distinct eight-byte value once, using a map from value to offset, and finally
 * rebuilds the pool in sorted order from the fixups, which carry their values across the rebuild.
 */
#include "codegen/constant_pool.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "codegen/encoder.h"

namespace sop {

ByteBuf constantPool;

namespace {
// Turns an offset into an index of poolValues: offset 16 is entry 2.
constexpr int64_t kEntrySize = 8;
std::unordered_map<uint64_t, int64_t> poolOffsets;  // entry bytes -> offset in the pool
std::vector<uint64_t> poolValues;                   // by entry
}  // namespace

int64_t poolConstant(uint64_t bits) {
  // The current end becomes the new entry's offset, so its bytes must be appended right after; a
  // repeated value returns its earlier offset.
  auto [entry, added] = poolOffsets.try_emplace(bits, constantPool.length);
  if (added) {
    putU64(constantPool, bits);
    poolValues.push_back(bits);
  }
  return entry->second;
}

void finishConstantPool() {
  std::vector<uint64_t> used;
  for (Fixup& fixup : codeFixups) {
    if (fixup.kind != FixupConstant) continue;
    // The addend holds the value itself until the pool is made again.
    uint64_t bits = poolValues[static_cast<size_t>(fixup.addend / kEntrySize)];
    fixup.addend = static_cast<int64_t>(bits);
    used.push_back(bits);
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  // This empties poolValues too, so the values had to be copied into the addends first.
  resetConstantPool();
  for (uint64_t bits : used) poolConstant(bits);
  for (Fixup& fixup : codeFixups)
    if (fixup.kind == FixupConstant)
      fixup.addend = poolOffsets.at(static_cast<uint64_t>(fixup.addend));
}

void resetConstantPool() {
  constantPool = newByteBuf();
  poolOffsets.clear();
  poolValues.clear();
}

}  // namespace sop
