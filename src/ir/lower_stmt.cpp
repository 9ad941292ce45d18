// Lowering of statements. Control flow becomes labels, 점프 and 분기; labels are numbered per
// function in the order they are made, so the order of the newLabel calls below shows in the
// dump and is kept exactly.
#include <cstring>
#include <string>

#include "ir/lower.h"

namespace sop {

namespace {

// Turns statement nodes into straight runs of instructions joined by labels, jumps and branches.
// lowerStatement dispatches by node kind, and compound statements come back to it through
// lowerBlock. Loops and switches push their targets on the stacks in irState while their bodies
// are lowered and pop them afterwards, which is how a nested 탈출 or continue statement finds its
// label. Pushes and pops must therefore stay paired around the body.
void lowerVarDecl(const Node& n) {
  if (n.child2 < 0) return;  // statics arrive without one: their value is in the global
  Temp value = lowerExpr(n.child2);
  storeValue(variableAddress(n.symbol), value, symbolAt(n.symbol).type);
}

void lowerAssign(const Node& n) {
  TypeId type = node(n.child1).checkedType;
  Temp address = lvalueAddress(n.child1);
  if (std::strcmp(n.text, "=") == 0) {
    storeValue(address, lowerExpr(n.child2), type);
    return;
  }
  Temp old = emitLoad(type, address);
  Temp value = lowerExpr(n.child2);
  std::string op(n.text, std::strlen(n.text) - 1);  // "+=" → "+"
  Temp updated;
  if (isKind(type, TypeKind::Reference)) {
    Temp i = widen64(value);
    if (op == "-") i = emitNegate(kInteger, i);
    updated = emitElementAddress(type, old, i, typeSize(typeAt(type).elem));
  } else {
    updated = emitArithmetic(type, arithmeticName(op.c_str(), type), old, value);
  }
  emitStore(address, updated, type);
}

void lowerIncDec(const Node& n) {
  TypeId type = node(n.child1).checkedType;
  Temp address = lvalueAddress(n.child1);
  Temp old = emitLoad(type, address);
  Temp one = emitConst(type, 1);
  Temp updated =
      emitArithmetic(type, n.intValue > 0 ? IrOperation::Add : IrOperation::Sub, old, one);
  emitStore(address, updated, type);
}

// Lowers one condition with its body; a failed test falls out at the "아니면" label, where the caller
// places the next clause or the else part. The condition is lowered between the two newLabel
// calls, so labels made inside it are numbered between them.
void lowerClause(NodeId condition, NodeId body, const char* end) {
  const char* no = newLabel("아니면");
  Temp t = lowerCondition(condition);
  const char* yes = newLabel("이면");
  emitBranch(t, yes, no);
  emitLabel(yes);
  lowerBlock(body);
  emitJump(end);
  emitLabel(no);
}

void lowerIf(const Node& n) {
  // One end label is shared by the whole chain, so a clause that has run skips the clauses after
  // it and the else block.
  const char* end = newLabel("끝");
  lowerClause(n.child1, n.child2, end);
  for (int64_t i = 0; i < n.listCount; i++) {
    const Node& clause = node(childAt(n.listStart, i));
    lowerClause(clause.child1, clause.child2, end);
  }
  if (n.child3 >= 0) lowerBlock(n.child3);
  emitLabel(end);
}

void lowerLoopBody(NodeId body, const char* continueLabel, const char* breakLabel) {
  // The innermost loop is on top of the stack, and popping restores the targets of the enclosing
  // one.
  irState.loopStack.push_back({continueLabel, breakLabel});
  lowerBlock(body);
  irState.loopStack.pop_back();
}

// A loop without a written condition runs until 탈출 or 반환.
Temp loopCondition(NodeId condition) {
  if (condition < 0) return emitConst(kBool, 1);
  return lowerCondition(condition);
}

void lowerWhile(const Node& n) {
  const char* top = newLabel("동안");
  const char* body = newLabel("몸");
  const char* end = newLabel("끝");
  emitLabel(top);
  // The condition is lowered after the top label, so it is evaluated again on each round.
  emitBranch(loopCondition(n.child1), body, end);
  emitLabel(body);
  lowerLoopBody(n.child2, top, end);
  emitJump(top);
  emitLabel(end);
}

void lowerDoWhile(const Node& n) {
  const char* top = newLabel("반복");
  const char* cond = newLabel("조건");
  const char* end = newLabel("끝");
  emitLabel(top);
  // Continue goes to the condition, not to the top, so the test still decides whether another
  // round runs.
  lowerLoopBody(n.child1, cond, end);
  emitLabel(cond);
  emitBranch(loopCondition(n.child2), top, end);
  emitLabel(end);
}

void lowerFor(const Node& n) {
  if (n.child1 >= 0) lowerStatement(n.child1);
  const char* top = newLabel("반복");
  const char* body = newLabel("몸");
  const char* step = newLabel("증감");
  const char* end = newLabel("끝");
  emitLabel(top);
  emitBranch(loopCondition(n.child2), body, end);
  emitLabel(body);
  // Continue goes to the step label; jumping to the top instead would skip the step.
  lowerLoopBody(n.child4, step, end);
  emitLabel(step);
  if (n.child3 >= 0) lowerStatement(n.child3);
  emitJump(top);
  emitLabel(end);
}

// Each case compares the value with its constant; there is no fall-through between cases.
void lowerSwitch(const Node& n) {
  Temp value = lowerExpr(n.child1);
  TypeId type = node(n.child1).checkedType;
  const char* end = newLabel("갈래끝");
  std::vector<const char*> caseLabels;
  for (int64_t i = 0; i < n.listCount; i++) {
    const Node& item = node(childAt(n.listStart, i));
    const char* caseLabel = newLabel("경우");
    caseLabels.push_back(caseLabel);
    Temp k = emitConst(type, item.intValue);
    Temp equal = emitCompare(IrOperation::Eq, value, k, type);
    const char* next = newLabel("다음");
    emitBranch(equal, caseLabel, next);
    emitLabel(next);
  }
  const char* dflt = newLabel("기본");
  emitJump(dflt);
  irState.switchStack.push_back(end);
  irState.loopStack.push_back({nullptr, nullptr});
  for (int64_t i = 0; i < n.listCount; i++) {
    emitLabel(caseLabels[i]);
    lowerBlock(node(childAt(n.listStart, i)).child2);
    emitJump(end);
  }
  emitLabel(dflt);
  if (n.child2 >= 0) lowerBlock(n.child2);
  irState.loopStack.pop_back();
  irState.switchStack.pop_back();
  emitLabel(end);
}

void lowerReturn(const Node& n) {
  const IrFunction& f = currentFunction();
  // No result parameter means that the value, if there is one, is returned directly in a temp.
  if (f.resultLocal < 0) {
    emitReturn(n.child1 >= 0 ? lowerExpr(n.child1) : kNoTemp);
    return;
  }
  if (n.child1 < 0) {
    // A bare 반환 in a function returning a result signals success.
    Temp p = callerResultAddress();
    Temp zero = emitConst(kInteger, 0);
    emitStore(p, zero, kInteger);
  } else {
    // The expression is lowered in full before the caller's buffer is written.
    Temp s = lowerExpr(n.child1);
    Temp p = callerResultAddress();
    // The hidden parameter is a reference to the declared return type, so its element type gives
    // the number of bytes to copy.
    TypeId resultType = typeAt(symbolAt(f.resultLocal).type).elem;
    emitCopyMemory(p, s, typeSize(resultType));
  }
  emitReturn(kNoTemp);
}

void lowerBreak() {
  const std::vector<IrLoopLabels>& loops = irState.loopStack;
  // The top entry decides: a loop inside a switch has a break label and is left first, while
  // directly inside a switch the label is null and the switch's end is used.
  if (!loops.empty() && loops.back().breakLabel) {
    emitJump(loops.back().breakLabel);
  } else if (!irState.switchStack.empty()) {
    emitJump(irState.switchStack.back());
  }
}

void lowerContinue() {
  const std::vector<IrLoopLabels>& loops = irState.loopStack;
  // Searches from the innermost entry outwards, passing over the null entries that switches push.
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    if (it->continueLabel) {
      emitJump(it->continueLabel);
      return;
    }
  }
}

}  // namespace

void lowerBlock(NodeId block) {
  // A negative id stands for an absent block and emits nothing.
  if (block < 0) return;
  const Node& n = node(block);
  for (int64_t i = 0; i < n.listCount; i++) lowerStatement(childAt(n.listStart, i));
}

void lowerStatement(NodeId id) {
  const Node& n = node(id);
  SourceNodeScope at(id);
  switch (n.kind) {
    case NodeKind::VarDecl: lowerVarDecl(n); break;
    case NodeKind::Block: lowerBlock(id); break;
    case NodeKind::ExprStmt: lowerExpr(n.child1); break;
    case NodeKind::Assign: lowerAssign(n); break;
    case NodeKind::IncDec: lowerIncDec(n); break;
    case NodeKind::If: lowerIf(n); break;
    case NodeKind::While: lowerWhile(n); break;
    case NodeKind::DoWhile: lowerDoWhile(n); break;
    case NodeKind::For: lowerFor(n); break;
    case NodeKind::Switch: lowerSwitch(n); break;
    case NodeKind::Return: lowerReturn(n); break;
    case NodeKind::Break: lowerBreak(); break;
    case NodeKind::Continue: lowerContinue(); break;
    default: break;
  }
}

}  // namespace sop
