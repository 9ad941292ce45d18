// The syntax tree: one process-wide pool of nodes addressed by NodeId, and one child list
// that holds every node's child runs. The checker annotates the same nodes in place.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/strong_id.h"

namespace sop {

struct NodeTag;
using NodeId = StrongId<NodeTag>;             // index into the node pool; -1: no node
using NodeId32 = StrongId<NodeTag, int32_t>;  // a node in a 32-bit field
constexpr NodeId kNoNode{};

// The checker's ids that its annotations keep in 32 bits (see SymbolId in checker/symbols.h).
struct SymbolTag;
struct TypeTag;

// X(enumerator, value)
// clang-format off
#define SOP_NODE_KINDS(X)                                                                      \
  X(SourceFile, 1) X(VarDecl, 2) X(FuncDecl, 3) X(Param, 4) X(StructDecl, 5) X(EnumDecl, 6)   \
  X(AliasDecl, 7) X(Block, 8) X(ExprStmt, 9) X(Assign, 10) X(IncDec, 11) X(If, 12)            \
  X(While, 13) X(For, 14) X(DoWhile, 15) X(Switch, 16) X(Return, 17) X(Break, 18)             \
  X(Continue, 19) X(IntLit, 20) X(RealLit, 21) X(CharLit, 22) X(StringLit, 23)                \
  X(BoolLit, 24) X(NullLit, 25) X(Name, 26) X(Index, 27) X(Member, 28) X(Call, 29)            \
  X(VerbCall, 30) X(Unary, 31) X(Binary, 32) X(Conditional, 33) X(Cast, 34) X(SizeOf, 35)     \
  X(BuiltinType, 36) X(NamedType, 37) X(RefType, 38) X(ArrayType, 39) X(FuncType, 40)         \
  X(Item, 41) X(NameEntry, 42) X(Include, 43) X(SliceType, 44) X(Slice, 45)                   \
  X(ResultType, 46) X(Try, 47) X(GenericType, 48) X(GenericFuncRef, 49) X(Swap, 50)
// clang-format on

enum class NodeKind : uint8_t {
#define SOP_NODE_ENUM(name, value) name = value,
  SOP_NODE_KINDS(SOP_NODE_ENUM)
#undef SOP_NODE_ENUM
};

const char* nodeKindName(NodeKind kind);

// Field meanings per kind are listed with NodeKind in docs/syntax-tree.md.
// One node, 104 bytes: every stage reads nodes all the time and a large program has millions
// of them, so the fields are as narrow as their values allow. Ids, counts, positions and
// annotations fit 32 bits (a source file is below 1 GiB, so no line, column or node count
// reaches 2^31); only texts and the literal value need 64.
struct Node {
  NodeKind kind;
  int8_t flag1 = 0;
  int8_t flag2 = 0;
  int32_t checkFlags = 0;
  NodeId32 child1;
  NodeId32 child2;
  NodeId32 child3;
  NodeId32 child4;
  const char* text = nullptr;  // texts outlive the compilation (token texts or arena)
  const char* text2 = nullptr;
  const char* text3 = nullptr;
  int64_t intValue = 0;
  int32_t listStart = -1;
  int32_t listCount = 0;
  int32_t list2Start = -1;
  int32_t list2Count = 0;
  int32_t line = 0;
  int32_t column = 0;
  // Checker annotations.
  StrongId<TypeTag, int32_t> checkedType;  // -1: none
  StrongId<SymbolTag, int32_t> symbol;     // -1: none
  int32_t detail = -1;
  StrongId<TypeTag, int32_t> operandType;
  int32_t argPosition = -1;
  int32_t fileIndex = -1;
};
static_assert(sizeof(Node) == 104, "a node stays 104 bytes");

// The node pool and the child list. Nodes live in fixed blocks so that a Node& stays valid
// while the pool grows; every stage reads nodes all the time, so the accessors are inline.
struct NodePool {
  static constexpr int64_t kBlockShift = 12;
  static constexpr int64_t kBlockSize = int64_t{1} << kBlockShift;
  std::vector<std::unique_ptr<Node[]>> blocks;
  int64_t count = 0;
  std::vector<NodeId> childList;
};
extern NodePool nodePool;

[[noreturn]] void nodeIdOutOfRange(NodeId id);
[[noreturn]] void childPositionOutOfRange(int64_t at);

// Appends a node with the initial values, the position of the parser's current token and
// the current file index.
NodeId newNode(NodeKind kind);
// The same with the position of token `tokenIndex` of the list being parsed.
NodeId newNodeAt(NodeKind kind, int64_t tokenIndex);
// The record; an id outside the pool is an internal error. References stay valid while
// the pool grows.
inline Node& node(NodeId id) {
  if (id < 0 || id >= nodePool.count) nodeIdOutOfRange(id);
  return nodePool
      .blocks[static_cast<size_t>(id >> NodePool::kBlockShift)][id & (NodePool::kBlockSize - 1)];
}
inline int64_t nodeCount() { return nodePool.count; }

// Copies a gathered list of children to the end of the child list; returns the run's start.
int64_t appendRun(const std::vector<NodeId>& children);
int64_t appendRun(const NodeId* children, int64_t count);
inline NodeId childAt(int64_t start, int64_t i) {
  int64_t at = start + i;
  if (start < 0 || i < 0 || at >= static_cast<int64_t>(nodePool.childList.size())) {
    childPositionOutOfRange(at);
  }
  return nodePool.childList[static_cast<size_t>(at)];
}

// Line and column from token `tokenIndex` of the list being parsed.
void setPosFromToken(NodeId id, int64_t tokenIndex);
void copyPos(NodeId to, NodeId from);

// Paths of all parsed files, without duplicates; Node::fileIndex indexes it.
const std::vector<std::string>& sourceFilePaths();

// Diagnostic at a node's position, naming the file the node was parsed from; a negative id
// prints line 0, column 0 and currentPath.
[[noreturn]] void errorAtNode(NodeId id, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace sop
