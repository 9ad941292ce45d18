// Statement checking: conditions, assignments, loops, 갈래, returns and jumps, and the
// scopes of nested blocks. Values that must be converted are replaced in the tree.
#include <string>
#include <string_view>
#include <unordered_set>

#include "checker/checking.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

// Valid only while a function body is being checked: at kNoSymbol, symbolAt reports an internal
// error.
const char* currentFunctionName() { return symbolAt(symbolTable.currentFunction).name; }

// checkExpr runs before the kind is tested, so an error inside the expression is reported ahead of
// the complaint about its form.
void checkExprStatement(NodeId stmt) {
  NodeId expr = node(stmt).child1;
  checkExpr(expr, kNoType);
  NodeKind k = node(expr).kind;
  if (k != NodeKind::Call && k != NodeKind::VerbCall && k != NodeKind::Try && k != NodeKind::Swap) {
    errorAtNode(stmt, "호출이 아닌 식은 문장이 될 수 없습니다");
  }
}

bool isIntegerOnlyAssign(std::string_view base) {
  return base == "&" || base == "|" || base == "^" || base == "<<" || base == ">>" || base == "%";
}

// Plain "=" checks the value against the target's type. A compound form such as "<<=" first loses
// its "=" and is then tested by the operator that remains, here "<<".
void checkAssign(NodeId stmt) {
  Node& n = node(stmt);
  TypeId t = checkAssignable(n.child1);
  std::string_view op = n.text;
  TypeId target = t;
  if (op == "=") {
    checkExpr(n.child2, t);
  } else {
    std::string_view base = op.substr(0, op.size() - 1);
    // Only an integer target is passed on as the expected type; for a float or a reference the
    // right side is typed on its own, so that a reference can take an integer offset.
    TypeId v = checkExpr(n.child2, isInteger(t) ? t : kNoType);
    // This has to be asked apart from the numeric test below, which two floats would pass: "%=" on
    // them stops here, while "+=" goes on.
    if (isIntegerOnlyAssign(base) && !(isInteger(t) && isInteger(v))) {
      errorAtNode(stmt, "'%s'는 정수에만 쓸 수 있습니다", n.text);
    }
    if (isReference(t)) {
      if ((base != "+" && base != "-") || !isInteger(v)) {
        errorAtNode(stmt, "참조에는 정수를 더하거나 뺄 수만 있습니다");
      }
      target = kInteger;  // the IR builder scales the integer by the element size
    } else if (!isNumeric(t) || !isNumeric(v)) {
      errorAtNode(stmt, "'%s'를 '%s'와 '%s'에 쓸 수 없습니다", n.text, typeName(t).c_str(),
                  typeName(v).c_str());
    }
  }
  // coerce may give back a different node, so its result is stored in the tree. For a reference
  // target the value is converted to kInteger and not to the reference type.
  n.child2 = coerce(n.child2, target, n.child2, "대입");
}

// Narrower than "+=", which also takes floats and references.
void checkIncDec(NodeId stmt) {
  TypeId t = checkAssignable(node(stmt).child1);
  if (!isInteger(t)) {
    errorAtNode(stmt, "증감문의 대상은 정수여야 합니다 (현재 '%s')", typeName(t).c_str());
  }
}

void checkIf(NodeId stmt) {
  const Node& n = node(stmt);
  checkCondition(n.child1);
  checkBlock(n.child2, true);
  // Each list item pairs a condition (child1) with a block (child2). These conditions are all
  // checked before the first of their blocks, so an error in a later condition is reported ahead
  // of one in an earlier listed block.
  for (int64_t i = 0; i < n.listCount; ++i) checkCondition(node(childAt(n.listStart, i)).child1);
  for (int64_t i = 0; i < n.listCount; ++i) checkBlock(node(childAt(n.listStart, i)).child2, true);
  if (n.child3 != kNoNode) checkBlock(n.child3, true);
}

// A depth count, not a flag: after an inner loop closes, the count drops from 2 to 1 and a 계속 in
// the outer body is still accepted.
void checkLoopBody(NodeId body) {
  ++symbolTable.loopDepth;
  checkBlock(body, true);
  --symbolTable.loopDepth;
}

void checkFor(NodeId stmt) {
  const Node& n = node(stmt);
  // Opened before the first clause, so the condition, the step and the body all see the variable.
  // The body gets a further scope of its own, where the same name hides the variable instead of
  // clashing with it.
  pushScope();  // the loop variable is local to the loop
  if (n.child1 != kNoNode) checkStatement(n.child1);
  if (n.child2 != kNoNode) checkCondition(n.child2);
  if (n.child3 != kNoNode) checkStatement(n.child3);
  checkLoopBody(n.child4);
  popScope();
}

void checkSwitch(NodeId stmt) {
  const Node& n = node(stmt);
  TypeId subject = checkExpr(n.child1, kNoType);
  if (!isInteger(subject)) {
    errorAtNode(stmt, "갈래문의 대상은 정수여야 합니다 (현재 '%s')", typeName(subject).c_str());
  }
  // Duplicates are found by folded value, not by spelling: two labels written differently that
  // both fold to 3 collide.
  std::unordered_set<int64_t> seen;
  for (int64_t i = 0; i < n.listCount; ++i) {
    Node& item = node(childAt(n.listStart, i));
    int64_t value = foldConstant(item.child1, subject).integer;
    if (!seen.insert(value).second) {
      errorAtNode(item.child1, "'경우 %s'이(가) 중복됩니다",
                  formatText("%lld", static_cast<long long>(value)).c_str());
    }
    // The folded label is kept on the item, so later readers need not fold it again.
    item.intValue = value;
  }
  // Counted apart from loopDepth: 탈출 accepts either count, but 계속 needs an enclosing loop, which a
  // 갈래 inside that loop leaves counted.
  ++symbolTable.switchDepth;
  for (int64_t i = 0; i < n.listCount; ++i) checkBlock(node(childAt(n.listStart, i)).child2, true);
  if (n.child2 != kNoNode) checkBlock(n.child2, true);
  --symbolTable.switchDepth;
}

void checkReturn(NodeId stmt) {
  Node& n = node(stmt);
  TypeId ret = currentReturnType();
  if (n.child1 == kNoNode) {
    // In a function returning 공허 결과 a bare return means success.
    if (ret != kNoType && !(isResult(ret) && typeElem(ret) == kNoType)) {
      errorAtNode(stmt, "'%s'은(는) '%s' 값을 반환해야 합니다", currentFunctionName(),
                  typeName(ret).c_str());
    }
    return;
  }
  // kNoType marks a function without a return value, so it must be ruled out before it could pass
  // to checkExpr as "no expected type".
  if (ret == kNoType)
    errorAtNode(stmt, "'%s'은(는) 반환값이 없는 함수입니다", currentFunctionName());
  checkExpr(n.child1, ret);
  n.child1 = coerce(n.child1, ret, n.child1, "반환");
}

}  // namespace

// With newScope false the declarations land in the scope already open, where a name bound earlier
// is an error instead of being hidden.
void checkBlock(NodeId block, bool newScope) {
  if (newScope) pushScope();
  const Node& n = node(block);
  for (int64_t i = 0; i < n.listCount; ++i) checkStatement(childAt(n.listStart, i));
  if (newScope) popScope();
}

void checkStatement(NodeId stmt) {
  switch (node(stmt).kind) {
    case NodeKind::VarDecl: checkLocalVariable(stmt); return;
    case NodeKind::Block: checkBlock(stmt, true); return;
    case NodeKind::ExprStmt: checkExprStatement(stmt); return;
    case NodeKind::Assign: checkAssign(stmt); return;
    case NodeKind::IncDec: checkIncDec(stmt); return;
    case NodeKind::If: checkIf(stmt); return;
    case NodeKind::While:
      checkCondition(node(stmt).child1);
      checkLoopBody(node(stmt).child2);
      return;
    // The body's scope is closed before the condition is checked, so the condition cannot use
    // names declared in the body.
    case NodeKind::DoWhile:
      checkLoopBody(node(stmt).child1);
      checkCondition(node(stmt).child2);
      return;
    case NodeKind::For: checkFor(stmt); return;
    case NodeKind::Switch: checkSwitch(stmt); return;
    case NodeKind::Return: checkReturn(stmt); return;
    case NodeKind::Break:
      if (symbolTable.loopDepth == 0 && symbolTable.switchDepth == 0) {
        errorAtNode(stmt, "'탈출'은 반복문·갈래문 안에서만 쓸 수 있습니다");
      }
      return;
    case NodeKind::Continue:
      if (symbolTable.loopDepth == 0) errorAtNode(stmt, "'계속'은 반복문 안에서만 쓸 수 있습니다");
      return;
    default: return;
  }
}

// 참거짓 has no test of its own here; it passes through isInteger.
void checkCondition(NodeId expr) {
  TypeId t = checkExpr(expr, kNoType);
  if (!isInteger(t) && !isReference(t)) {
    errorAtNode(expr, "조건은 정수·참거짓·참조여야 합니다 (현재 '%s')", typeName(t).c_str());
  }
}

// Returns the target's type for the caller to check the value against. A name must be a variable
// that is neither constant nor an array; an element or member must not be an array; other forms
// are rejected.
TypeId checkAssignable(NodeId target) {
  TypeId t = checkExpr(target, kNoType);
  const Node& n = node(target);
  switch (n.kind) {
    case NodeKind::Name: {
      const Symbol& s = symbolAt(n.symbol);
      if (s.kind != SymbolKind::Variable)
        errorAtNode(target, "'%s'에는 대입할 수 없습니다", n.text);
      if (s.isConst) errorAtNode(target, "상수 '%s'에는 대입할 수 없습니다", s.name);
      if (isArray(t)) errorAtNode(target, "배열 자체에는 대입할 수 없습니다");
      return t;
    }
    case NodeKind::Index:
    case NodeKind::Member:
      if (isArray(t)) errorAtNode(target, "배열 자체에는 대입할 수 없습니다");
      return t;
    default: errorAtNode(target, "대입할 수 있는 대상이 아닙니다");
  }
}

}  // namespace sop
