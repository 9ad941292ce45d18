/*
 * Decides whether a checked expression may stand where another type is wanted, and wraps it in a
 * Cast node if the types differ. coerce reads the expression's checkedType, so the expression must
 * be checked first, and it tries its cases in order, each ending in a return or an error. Integers
 * going to a wider type also pass through checkWidening, which reports a narrow computation found
 * inside them. The caller has to store the returned node in place of the old one, or the
 * conversion is lost.
 */
#include "checker/conversions.h"

#include <cstring>

#include "lexer/diagnostics.h"

namespace sop {

namespace {

bool isIntLiteral(NodeId n) { return node(n).kind == NodeKind::IntLit; }

// The limit is the largest value of t: 127 for signed 8 bits, 255 for unsigned. The shifts stay in
// range because the caller has already turned away types wider than 16 bits.
bool isSmallLiteral(NodeId n, TypeId t) {
  const Node& lit = node(n);
  if (lit.kind != NodeKind::IntLit || lit.flag1 || lit.intValue < 0) return false;
  int64_t bits = typeBits(t);
  int64_t limit = typeSigned(t) ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  return lit.intValue <= limit;
}

bool isOperator(const Node& n, const char* op) { return std::strcmp(n.text, op) == 0; }

// The first subexpression computed in 8 or 16 bits whose overflow a widening would hide.
NodeId findNarrowComputation(NodeId e) {
  const Node& n = node(e);
  // Handled before the type test, since either branch may supply the value; the condition does not
  // become part of it and is not searched.
  if (n.kind == NodeKind::Conditional) {
    NodeId found = findNarrowComputation(n.child2);
    return found != kNoNode ? found : findNarrowComputation(n.child3);
  }
  if (n.checkedType == kNoType || !isInteger(n.checkedType) || typeBits(n.checkedType) > 16) {
    return kNoNode;
  }
  if (n.kind == NodeKind::Binary) {
    // These can carry past the type's width, so the node itself is the answer: in unsigned 8 bits
    // 200 + 100 is 300 and keeps only 44.
    if (isOperator(n, "+") || isOperator(n, "-") || isOperator(n, "*") || isOperator(n, "<<")) {
      return e;
    }
    // A mask that fits the type makes the lost bits irrelevant for a sum: 300 & 15 and the
    // truncated 44 & 15 are both 12.
    if (isOperator(n, "&") &&
        (isSmallLiteral(n.child1, n.checkedType) || isSmallLiteral(n.child2, n.checkedType))) {
      return kNoNode;
    }
    if (isOperator(n, "&") || isOperator(n, "|") || isOperator(n, "^") || isOperator(n, "/") ||
        isOperator(n, "%")) {
      NodeId found = findNarrowComputation(n.child1);
      return found != kNoNode ? found : findNarrowComputation(n.child2);
    }
    // Only the shifted value is searched; the count supplies no bits of the result.
    if (isOperator(n, ">>")) return findNarrowComputation(n.child1);
    return kNoNode;
  }
  if (n.kind == NodeKind::Unary) {
    if (isOperator(n, "-")) {
      NodeKind operand = node(n.child1).kind;
      // A negated literal such as -5 is accepted, but a variable is not: -128 in signed 8 bits
      // negates back to -128.
      return operand == NodeKind::IntLit || operand == NodeKind::CharLit ? kNoNode : e;
    }
    if (isOperator(n, "~")) return findNarrowComputation(n.child1);
  }
  // Names, calls and explicit casts end the search, which is why writing the cast out, as the
  // error message suggests, silences it.
  return kNoNode;
}

}  // namespace

// The flag lets checkCast return the recorded type if the node is checked again; child2 holds no
// type syntax to resolve.
NodeId makeConversion(NodeId expr, TypeId t) {
  NodeId c = newNode(NodeKind::Cast);
  Node& cast = node(c);
  const Node& operand = node(expr);
  cast.child1 = expr;
  cast.checkedType = t;
  cast.checkFlags = kImplicitConversion;
  cast.line = operand.line;
  cast.column = operand.column;
  cast.fileIndex = operand.fileIndex;
  return c;
}

void checkWidening(NodeId expr, TypeId t) {
  NodeId found = findNarrowComputation(expr);
  if (found == kNoNode) return;
  const Node& n = node(found);
  std::string op =
      n.kind == NodeKind::Unary ? std::string("단항 '-'") : std::string("'") + n.text + "'";
  std::string target = typeName(t);
  errorAtNode(found,
              "%s의 결과는 '%s'(%lld비트)에서 넘친 자리가 잘린 뒤 '%s'(으)로 넓혀집니다 — "
              "넓혀서 계산하려면 피연산자를 먼저 '으로 %s'로 바꾸고, 잘린 값이 맞으면 "
              "'(…) 으로 %s'로 밝히세요",
              op.c_str(), typeName(n.checkedType).c_str(),
              static_cast<long long>(typeBits(n.checkedType)), target.c_str(), target.c_str(),
              target.c_str());
}

NodeId coerce(NodeId expr, TypeId t, NodeId errorNode, const char* context) {
  TypeId s = node(expr).checkedType;
  if (typesEqual(s, t)) return expr;
  if (isArray(s) && isReference(t) &&
      (typesEqual(typeElem(t), typeElem(s)) || isVoid(typeElem(t)))) {
    return makeConversion(expr, t);
  }
  if (isArray(s) && isSlice(t) && typesEqual(typeElem(t), typeElem(s))) {
    return makeConversion(expr, t);
  }
  // A result that carries no value type takes no plain value, and a result of another type is not
  // wrapped a second time; both fall through to the errors below.
  if (isResult(t) && typeElem(t) != kNoType && !isResult(s)) {
    // A plain value becomes a successful result: first the value type, then the wrapping.
    return makeConversion(coerce(expr, typeElem(t), errorNode, context), t);
  }
  if (isInteger(s) && isInteger(t)) {
    // A literal is tested by its value against t, so it needs no search for a narrow computation.
    if (isIntLiteral(expr)) {
      checkIntLiteral(node(expr).intValue, node(expr).flag1 != 0, t, expr);
    } else if (typeBits(t) > typeBits(s)) {
      checkWidening(expr, t);
    }
    return makeConversion(expr, t);
  }
  if (isInteger(s) && isFloat(t)) {
    if (isIntLiteral(expr)) return makeConversion(expr, t);
    errorAtNode(errorNode, "%s: 정수를 실수로 넣으려면 '으로 %s' 명시 변환이 필요합니다", context,
                typeName(t).c_str());
  }
  if (isFloat(s) && isFloat(t)) return makeConversion(expr, t);
  if (isReference(s) && isReference(t)) {
    // References with different element types convert only if one side is a reference to 공허 or the
    // value is 없음.
    if (isVoid(typeElem(s)) || isVoid(typeElem(t)) || node(expr).kind == NodeKind::NullLit) {
      return makeConversion(expr, t);
    }
    errorAtNode(errorNode, "%s: '%s'를 '%s'에 넣을 수 없습니다 (공허 참조를 거치거나 명시 변환)",
                context, typeName(s).c_str(), typeName(t).c_str());
  }
  // A literal 0 may stand for the empty reference; an integer variable holding 0 may not.
  if (isReference(t) && isIntLiteral(expr) && node(expr).intValue == 0 && !node(expr).flag1) {
    return makeConversion(expr, t);
  }
  errorAtNode(errorNode, "%s: '%s' 타입을 '%s'에 넣을 수 없습니다 — 호환되지 않는 타입", context,
              typeName(s).c_str(), typeName(t).c_str());
}

}  // namespace sop
