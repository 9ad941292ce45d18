// The id types of the tables: an integer or an id of another table becomes an id only when
// it is named, ids keep the integer's width, and the 32-bit fields of the compact records
// give back the id they were given, none included.
#include <gtest/gtest.h>

#include <type_traits>
#include <unordered_set>

#include "ir/ir.h"

namespace sop {
namespace {

template <class Id>
constexpr bool kOnlyByName =
    !std::is_convertible_v<int64_t, Id> && std::is_constructible_v<Id, int64_t> &&
    std::is_convertible_v<Id, int64_t>;

static_assert(kOnlyByName<SymbolId>);
static_assert(sizeof(SymbolId) == 8 && SymbolId{} == -1 && kNoSymbol == -1);
static_assert(sizeof(Node::symbol) == 4);

TEST(IdTypes, NarrowFieldsKeepTheirId) {
  Node n{};
  EXPECT_EQ(n.symbol, kNoSymbol);
  n.symbol = SymbolId{123456};
  SymbolId back = n.symbol;
  EXPECT_EQ(back, 123456);
  n.symbol = kNoSymbol;
  EXPECT_LT(n.symbol, 0);
}

TEST(IdTypes, IdsHashAsTheirValue) {
  std::unordered_set<SymbolId> seen{SymbolId{3}, SymbolId{5}, SymbolId{3}};
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen.count(SymbolId{5}));
  EXPECT_FALSE(seen.count(kNoSymbol));
}

}  // namespace
}  // namespace sop
