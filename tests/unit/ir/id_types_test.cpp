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

static_assert(kOnlyByName<NodeId> && kOnlyByName<SymbolId> && kOnlyByName<TypeId> &&
              kOnlyByName<Temp>);
static_assert(sizeof(NodeId) == 8 && sizeof(SymbolId) == 8 && sizeof(TypeId) == 8 &&
              sizeof(Temp) == 8);
static_assert(kNoNode == -1 && kNoSymbol == -1 && kNoType == -1 && kNoTemp == -1 && Temp{} == -1);
static_assert(sizeof(Node::child1) == 4 && sizeof(Node::symbol) == 4 &&
              sizeof(Node::checkedType) == 4 && sizeof(IrInstr::dest) == 4 &&
              sizeof(IrInstr::type) == 4);

// One table's id does not become another's, in either width.
template <class Id, class Other>
constexpr bool kApart = !std::is_constructible_v<Id, Other> && !std::is_constructible_v<Other, Id>;
static_assert(kApart<NodeId, SymbolId> && kApart<NodeId, TypeId> && kApart<NodeId, Temp>);
static_assert(kApart<SymbolId, TypeId> && kApart<SymbolId, Temp> && kApart<TypeId, Temp>);
static_assert(!std::is_constructible_v<SymbolId, TypeId32> &&
              !std::is_constructible_v<Temp, TypeId32>);
static_assert(!std::is_assignable_v<Temp32&, SymbolId> && !std::is_assignable_v<Temp32&, int64_t>);
static_assert(!std::is_assignable_v<TypeId32&, Temp> && !std::is_assignable_v<TypeId32&, int64_t>);
static_assert(!std::is_assignable_v<NodeId32&, SymbolId> &&
              !std::is_assignable_v<NodeId32&, int64_t>);
// The narrow form widens by itself, so a field and a none mix in one expression.
static_assert(std::is_same_v<std::remove_cvref_t<decltype(true ? Temp32{} : kNoTemp)>, Temp>);

TEST(IdTypes, NarrowFieldsKeepTheirId) {
  Node n{};
  EXPECT_EQ(n.symbol, kNoSymbol);
  EXPECT_EQ(n.child4, kNoNode);
  n.symbol = SymbolId{123456};
  SymbolId back = n.symbol;
  EXPECT_EQ(back, 123456);
  n.symbol = kNoSymbol;
  EXPECT_LT(n.symbol, 0);

  IrInstr in{IrOp::복사};
  EXPECT_EQ(in.dest, kNoTemp);
  in.dest = Temp{-1 + (int64_t{1} << 31)};  // the largest temp a 32-bit field holds
  EXPECT_EQ(Temp{in.dest}, INT32_MAX);
  EXPECT_EQ(in.type, kNoType);
  in.type = kVoidRef;
  EXPECT_EQ(TypeId{in.type}, kVoidRef);
}

TEST(IdTypes, IdsHashAsTheirValue) {
  std::unordered_set<SymbolId> seen{SymbolId{3}, SymbolId{5}, SymbolId{3}};
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen.count(SymbolId{5}));
  EXPECT_FALSE(seen.count(kNoSymbol));
}

}  // namespace
}  // namespace sop
