// Deep copies of syntax subtrees: a generic function's declaration is copied once per
// instance, and each copy is checked (and annotated in place) under its own binding.
#include "checker/generics.h"

namespace sop {

namespace {

// Copies a child run; the children are copied first, so their own runs come before it.
int64_t cloneRun(int64_t start, int64_t count) {
  if (count == 0) return start;
  std::vector<NodeId> copies;
  copies.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) copies.push_back(cloneTree(childAt(start, i)));
  return appendRun(copies);
}

}  // namespace

NodeId cloneTree(NodeId root) {
  if (root == kNoNode) return kNoNode;
  // A copy of the record, since the pool grows below; the annotations are left out, and so
  // is the DLL name (generic functions are never external).
  const Node source = node(root);
  NodeId copy = newNode(source.kind);
  NodeId child1 = cloneTree(source.child1);
  NodeId child2 = cloneTree(source.child2);
  NodeId child3 = cloneTree(source.child3);
  NodeId child4 = cloneTree(source.child4);
  int64_t listStart = cloneRun(source.listStart, source.listCount);
  int64_t list2Start = cloneRun(source.list2Start, source.list2Count);
  Node& n = node(copy);
  n.child1 = child1;
  n.child2 = child2;
  n.child3 = child3;
  n.child4 = child4;
  n.text = source.text;
  n.text2 = source.text2;
  n.intValue = source.intValue;
  n.flag1 = source.flag1;
  n.flag2 = source.flag2;
  n.listStart = listStart;
  n.listCount = source.listCount;
  n.list2Start = list2Start;
  n.list2Count = source.list2Count;
  n.line = source.line;
  n.column = source.column;
  n.fileIndex = source.fileIndex;
  return copy;
}

}  // namespace sop
