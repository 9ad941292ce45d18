// Return-path analysis: whether a function body can run off its end.
#include <cstring>

#include "checker/checking.h"

namespace sop {

namespace {

// Blocks and statements contain one another, so the two functions call each other.
bool statementTerminates(NodeId stmt);

// One terminating statement is enough, wherever it stands, since control cannot get past it to the
// end of the block.
bool blockTerminates(NodeId block) {
  const Node& n = node(block);
  for (int64_t i = 0; i < n.listCount; ++i) {
    if (statementTerminates(childAt(n.listStart, i))) return true;
  }
  return false;
}

// A 탈출 that belongs to the statement around this block: nested loops and 갈래 statements
// own the 탈출 inside them, so the search does not enter them.
bool containsBreak(NodeId block);

// Searches the main branch, the list of further conditions and the final branch of an If. Loops
// and Switch fall under default and answer false, as a break inside them leaves only themselves.
bool statementContainsBreak(NodeId stmt) {
  const Node& n = node(stmt);
  switch (n.kind) {
    case NodeKind::Break: return true;
    case NodeKind::Block: return containsBreak(stmt);
    case NodeKind::If:
      if (containsBreak(n.child2)) return true;
      for (int64_t i = 0; i < n.listCount; ++i) {
        if (containsBreak(node(childAt(n.listStart, i)).child2)) return true;
      }
      return n.child3 != kNoNode && containsBreak(n.child3);
    default: return false;
  }
}

bool containsBreak(NodeId block) {
  const Node& n = node(block);
  for (int64_t i = 0; i < n.listCount; ++i) {
    if (statementContainsBreak(childAt(n.listStart, i))) return true;
  }
  return false;
}

// Without a final branch all conditions may fail and control passes on, so that case is never
// terminating. Otherwise every branch must terminate.
bool ifTerminates(const Node& n) {
  if (n.child3 == kNoNode || !blockTerminates(n.child2)) return false;
  for (int64_t i = 0; i < n.listCount; ++i) {
    if (!blockTerminates(node(childAt(n.listStart, i)).child2)) return false;
  }
  return blockTerminates(n.child3);
}

// Needs a default branch, as an unmatched value would skip the statement. A body that terminates
// on one path but also holds a break can still leave the switch, so both tests are made.
bool switchTerminates(const Node& n) {
  if (n.child2 == kNoNode) return false;
  for (int64_t i = 0; i < n.listCount; ++i) {
    NodeId body = node(childAt(n.listStart, i)).child2;
    if (!blockTerminates(body) || containsBreak(body)) return false;
  }
  return blockTerminates(n.child2) && !containsBreak(n.child2);
}

// Only the literal true counts; a condition that merely happens to be constant does not. A return
// inside the loop does no harm, since it does not reach the code after it.
bool isEndlessLoop(const Node& n) {
  const Node& cond = node(n.child1);
  return cond.kind == NodeKind::BoolLit && cond.intValue == 1 && !containsBreak(n.child2);
}

// A call of 종료, which ends the program.
bool callsExit(const Node& stmt) {
  const Node& e = node(stmt.child1);
  if (e.kind == NodeKind::Call) {
    const Node& callee = node(e.child1);
    return callee.kind == NodeKind::Name && std::strcmp(callee.text, "종료") == 0;
  }
  // A verb form is recognised by the symbol stored in its node, not by its text, so the body must
  // have been checked before this runs.
  if (e.kind == NodeKind::VerbCall && e.symbol != kNoSymbol) {
    return std::strcmp(symbolAt(e.symbol).name, "종료") == 0;
  }
  return false;
}

// Kinds not listed, among them For and DoWhile, count as able to finish, even when they would loop
// forever.
bool statementTerminates(NodeId stmt) {
  const Node& n = node(stmt);
  switch (n.kind) {
    case NodeKind::Return: return true;
    case NodeKind::Block: return blockTerminates(stmt);
    case NodeKind::If: return ifTerminates(n);
    case NodeKind::While: return isEndlessLoop(n);
    case NodeKind::Switch: return switchTerminates(n);
    case NodeKind::ExprStmt: return callsExit(n);
    default: return false;
  }
}

}  // namespace

bool alwaysTerminates(NodeId block) { return blockTerminates(block); }

}  // namespace sop
