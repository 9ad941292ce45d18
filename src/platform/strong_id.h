// Ids of different tables as different types. Every stage addresses its records by integer
// ids (nodes, types, symbols, temps) with -1 for none; as plain integers one passes for
// another without a word. A StrongId keeps the integer's representation and reads like one
// (it converts to int64_t, so subscripts, comparisons with -1 and arithmetic stay as they
// are), but an integer or an id of another table becomes one only by writing its name:
// `SymbolId{i}`. A function that takes a SymbolId therefore refuses a TypeId.
//
// Records that keep ids in 32 bits (the syntax tree's nodes, the IR's instructions) hold
// them as StrongId<Tag, int32_t>: the narrow form widens to the wide one by itself and takes
// a wide id by assignment, so a field reads and writes like the id it holds. Only one
// direction converts implicitly, so that `c ? instr.a : kNoTemp` has one type.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sop {

template <class T, class Rep>
concept NarrowerThan = sizeof(T) < sizeof(Rep);
template <class T, class Rep>
concept WiderThan = sizeof(T) > sizeof(Rep);

template <class Tag, class Rep = int64_t>
class StrongId {
 public:
  constexpr StrongId() = default;  // none
  // Any integer type, so that `SymbolId{table.size()}` needs no cast of its own; an id of
  // another table is not an integer type and is refused.
  template <std::integral Integer>
  constexpr explicit StrongId(Integer value) : value_(static_cast<Rep>(value)) {}
  template <NarrowerThan<Rep> OtherRep>
  constexpr StrongId(StrongId<Tag, OtherRep> other)  // NOLINT: the narrow form widens
      : value_(static_cast<Rep>(other.value())) {}
  template <WiderThan<Rep> OtherRep>
  constexpr StrongId& operator=(StrongId<Tag, OtherRep> other) {
    value_ = static_cast<Rep>(other.value());
    return *this;
  }

  constexpr operator int64_t() const { return value_; }  // NOLINT: reads as the integer
  constexpr int64_t value() const { return value_; }
  // The next and the previous id of the same table, for loops over a table.
  constexpr StrongId& operator++() {
    ++value_;
    return *this;
  }
  constexpr StrongId& operator--() {
    --value_;
    return *this;
  }

 private:
  Rep value_ = -1;
};

}  // namespace sop

template <class Tag, class Rep>
struct std::hash<sop::StrongId<Tag, Rep>> {
  size_t operator()(sop::StrongId<Tag, Rep> id) const noexcept {
    return std::hash<int64_t>{}(id.value());
  }
};
