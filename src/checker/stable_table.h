// A growing table whose entries never move, for the records that other code holds by
// reference while more are appended (types, fields, symbols).
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace sop {

// Entries live in blocks of 2^kShift, so an index is found with a shift and a mask; a
// std::deque of records this large would keep three to a block and divide on every access.
template <typename T>
class StableTable {
 public:
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  T& back() { return (*this)[count_ - 1]; }
  void push_back(const T& value) {
    if ((count_ >> kShift) == blocks_.size()) blocks_.emplace_back(new T[kBlockSize]);
    (*this)[count_] = value;
    ++count_;
  }
  void clear() {
    blocks_.clear();
    count_ = 0;
  }

 private:
  static constexpr size_t kShift = 8;
  static constexpr size_t kBlockSize = size_t{1} << kShift;
  static constexpr size_t kMask = kBlockSize - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t count_ = 0;
};

}  // namespace sop
