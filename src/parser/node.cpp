/*
 * Stores the syntax tree in one shared pool and reports errors at a node's position. A node is
 * addressed by its running number, which splits into a block and a slot; blocks stay put as the
 * pool grows, so node references last until the pool is reset. Child lists are runs in one shared
 * array, known by start and count. New nodes take their position from the parser's tokens.
 */
#include "parser/node.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

NodePool nodePool;

namespace {
constexpr int64_t kBlockShift = NodePool::kBlockShift;
constexpr int64_t kBlockSize = NodePool::kBlockSize;
NodePool& pool = nodePool;

// Indexed by enum value while the macro ignores `value`, so the kinds must be numbered 1, 2, 3… in
// list order.
constexpr const char* kNodeKindNames[] = {"?",
#define SOP_NODE_NAME(name, value) #name,
                                          SOP_NODE_KINDS(SOP_NODE_NAME)
#undef SOP_NODE_NAME
};
}  // namespace

// Numbering restarts at 0, so ids and references from before are dead. The count must be cleared
// with the blocks, since only a multiple of kBlockSize makes newNodeAt add one.
void resetNodePool() {
  pool.blocks.clear();
  pool.count = 0;
  pool.childList.clear();
}

const char* nodeKindName(NodeKind kind) {
  auto value = static_cast<int64_t>(kind);
  constexpr int64_t kCount = sizeof kNodeKindNames / sizeof kNodeKindNames[0];
  return value > 0 && value < kCount ? kNodeKindNames[value] : "?";
}

namespace {
// A new block is filled with initial nodes in one sweep, which is faster than making each
// node's memory resident when it is first written. Kept out of newNodeAt, which runs for
// every node and should not pay for the rare call.
[[gnu::noinline]] void addNodeBlock() { pool.blocks.emplace_back(new Node[kBlockSize]); }
}  // namespace

NodeId newNodeAt(NodeKind kind, int64_t tokenIndex) {
  if ((pool.count & (kBlockSize - 1)) == 0) addNodeBlock();
  NodeId id{pool.count++};
  Node& n = pool.blocks[id >> kBlockShift][id & (kBlockSize - 1)];
  n.kind = kind;
  const Token& at = tokenAt(tokenIndex);
  n.line = at.line;
  n.column = at.column;
  n.fileIndex = static_cast<int32_t>(parser.currentFileIndex);
  return id;
}

// Takes the token at the cursor, which is already past any parsed operands; parseConversion
// therefore calls copyPos afterwards.
NodeId newNode(NodeKind kind) { return newNodeAt(kind, parser.cursor); }

void nodeIdOutOfRange(NodeId id) {
  internalError("노드 번호 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(id));
}

void childPositionOutOfRange(int64_t at) {
  internalError("자식 목록 위치 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(at));
}

// `children` must not point into childList itself, which may reallocate during the insert.
int64_t appendRun(const NodeId* children, int64_t count) {
  auto start = static_cast<int64_t>(pool.childList.size());
  pool.childList.insert(pool.childList.end(), children, children + count);
  return start;
}

int64_t appendRun(const std::vector<NodeId>& children) {
  return appendRun(children.data(), static_cast<int64_t>(children.size()));
}

void setPosFromToken(NodeId id, int64_t tokenIndex) {
  const Token& t = tokenAt(tokenIndex);
  Node& n = node(id);
  n.line = t.line;
  n.column = t.column;
}

void copyPos(NodeId to, NodeId from) {
  const Node& source = node(from);
  Node& target = node(to);
  target.line = source.line;
  target.column = source.column;
}

const std::vector<std::string>& sourceFilePaths() { return parser.sourceFiles; }

void errorAtNode(NodeId id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  // The first formatting pass uses up the copy, leaving `args` for a second.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string message;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    message.assign(small, n);
  } else if (n >= 0) {
    // A 600-byte message needs 601 bytes for the terminator, then shrinks to 600.
    message.assign(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, args);
    message.resize(n);
  }
  va_end(args);
  if (id < 0) reportFormatted(currentPath, 0, 0, format, message);
  const Node& at = node(id);
  const std::vector<std::string>& files = parser.sourceFiles;
  bool known = at.fileIndex >= 0 && at.fileIndex < static_cast<int64_t>(files.size());
  reportFormatted(known ? files[at.fileIndex] : currentPath, at.line, at.column, format, message);
}

}  // namespace sop
