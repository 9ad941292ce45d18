// Unary and binary operators: the type an operator works in, the literal operands that take
// the other side's type, reference arithmetic, comparisons, and 혹은.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "checker/checking.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

bool isKind(NodeId n, NodeKind kind) { return node(n).kind == kind; }
bool isNumericLiteral(NodeId n) {
  return isKind(n, NodeKind::IntLit) || isKind(n, NodeKind::RealLit);
}

bool isComparison(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

bool isIntegerOnly(std::string_view op) {
  return op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>" || op == "%";
}

TypeId checkAddressOf(NodeId expr) {
  NodeId operand = node(expr).child1;
  TypeId t = checkExpr(operand, kNoType);
  const Node& o = node(operand);
  bool addressable = o.kind == NodeKind::Index || o.kind == NodeKind::Member ||
                     (o.kind == NodeKind::Name && symbolAt(o.symbol).kind == SymbolKind::Variable);
  if (!addressable) errorAtNode(expr, "'&'는 변수·원소·필드에만 쓸 수 있습니다");
  // The address of an array is typed as a reference to its element, not to the whole array.
  return referenceTo(isArray(t) ? typeElem(t) : t);
}

// The right side is checked against and coerced to the value type inside the left result, so the
// whole expression has that value type and is no longer a result.
TypeId checkOrElse(NodeId expr) {
  Node& n = node(expr);
  TypeId left = checkExpr(n.child1, kNoType);
  if (!isResult(left) || typeElem(left) == kNoType) {
    errorAtNode(expr, "'혹은'의 왼쪽은 값이 있는 결과여야 합니다 (현재 '%s')",
                typeName(left).c_str());
  }
  TypeId value = typeElem(left);
  checkExpr(n.child2, value);
  n.child2 = coerce(n.child2, value, n.child2, "혹은");
  return value;
}

TypeId checkLogical(NodeId expr) {
  checkCondition(node(expr).child1);
  checkCondition(node(expr).child2);
  return kBool;
}

// Both operands checked; a numeric literal takes the other operand's type when it fits.
void checkOperands(NodeId expr, TypeId expected) {
  const Node& n = node(expr);
  // An expected type that is not numeric says nothing about the operands, so it is dropped before
  // it can steer them.
  if (expected != kNoType && !isNumeric(expected)) expected = kNoType;
  // In 1 + x the right side is checked first, because the literal needs its type. With two
  // literals the left one takes the expected type and the right one follows it.
  if (isNumericLiteral(n.child1) && !isNumericLiteral(n.child2)) {
    TypeId right = checkExpr(n.child2, expected);
    checkExpr(n.child1, literalFits(n.child1, right));
  } else {
    TypeId left = checkExpr(n.child1, expected);
    checkExpr(n.child2, literalFits(n.child2, left));
  }
}

bool isLiteralOrNull(NodeId n) {
  return isKind(n, NodeKind::IntLit) || isKind(n, NodeKind::NullLit);
}

// The result is kBool, so the type in which the operands are compared is kept separately in
// operandType. Reference and function pairs are settled first, because commonType accepts only
// numeric operands.
TypeId checkComparison(NodeId expr, const char* op, TypeId l, TypeId r) {
  Node& n = node(expr);
  if (isReference(l) && (isReference(r) || isLiteralOrNull(n.child2))) {
    if (!isReference(r)) n.child2 = coerce(n.child2, l, n.child2, "비교");
    n.operandType = l;
  } else if (isReference(r) && isLiteralOrNull(n.child1)) {
    n.child1 = coerce(n.child1, r, n.child1, "비교");
    n.operandType = r;
  } else if (isFunction(l) && isFunction(r)) {
    n.operandType = l;
  } else {
    TypeId c = commonType(n.child1, n.child2, expr, op);
    n.child1 = coerce(n.child1, c, n.child1, "비교");
    n.child2 = coerce(n.child2, c, n.child2, "비교");
    n.operandType = c;
  }
  return kBool;
}

TypeId checkReferenceArithmetic(NodeId expr, std::string_view op, TypeId l, TypeId r) {
  Node& n = node(expr);
  // Only subtraction accepts two references, and they must have equal types; p + q falls through
  // to the integer test below and is reported there.
  if (op == "-" && isReference(r)) {
    if (!typesEqual(l, r)) errorAtNode(expr, "서로 다른 참조 타입끼리는 뺄 수 없습니다");
    n.checkFlags |= kReferenceDifference;
    return kInteger;
  }
  if (!isInteger(r)) {
    if (op == "+" && typesEqual(l, kString) && typesEqual(r, kString)) {
      // The hint attaches to the next report, so it must be added before errorAtNode, which does
      // not return.
      addHintToNextReport(
          "글을 이으려면 '앞글에 뒷글 문자열잇기' 또는 문자열잇기(앞글, 뒷글)를 쓰세요");
    }
    errorAtNode(expr, "참조에는 정수만 더하거나 뺄 수 있습니다");
  }
  n.child2 = coerce(n.child2, kInteger, n.child2, "참조 산술");
  n.checkFlags |= kReferenceArithmetic;
  return l;
}

// 1 + p: the reference becomes the left operand, as in p + 1.
TypeId checkIntegerPlusReference(NodeId expr, TypeId r) {
  Node& n = node(expr);
  // After the swap child2 holds the integer, so the coercion below applies to the offset and the
  // tree has the same shape as p + 1. There is no mirrored case for 1 - p, which ends in
  // checkArithmetic as an error.
  std::swap(n.child1, n.child2);
  n.child2 = coerce(n.child2, kInteger, n.child2, "참조 산술");
  n.checkFlags |= kReferenceArithmetic;
  return r;
}

TypeId checkArithmetic(NodeId expr, const char* op, TypeId l, TypeId r) {
  Node& n = node(expr);
  std::string_view o = op;
  // Tested before commonType, which would accept a float operand and let an expression such as 5.0
  // % 2 through.
  if (isIntegerOnly(o) && !(isInteger(l) && isInteger(r))) {
    errorAtNode(expr, "'%s'는 정수에만 쓸 수 있습니다 ('%s', '%s')", op, typeName(l).c_str(),
                typeName(r).c_str());
  }
  TypeId c = commonType(n.child1, n.child2, expr, op);
  // A shift keeps the type of its left operand: a 32-bit value shifted by a 64-bit count stays
  // 32-bit, where + would widen it to 64.
  if (o == "<<" || o == ">>") {
    n.child2 = coerce(n.child2, kInteger, n.child2, "시프트");
    n.child1 = coerce(n.child1, l, n.child1, "시프트");
    return l;
  }
  n.child1 = coerce(n.child1, c, n.child1, "산술");
  n.child2 = coerce(n.child2, c, n.child2, "산술");
  return c;
}

}  // namespace

TypeId checkUnary(NodeId expr, TypeId expected) {
  const Node& n = node(expr);
  std::string_view op = n.text;
  if (op == "&") return checkAddressOf(expr);
  TypeId t = checkExpr(n.child1, expected);
  if (op == "-") {
    if (!isNumeric(t)) errorAtNode(expr, "'-'를 '%s'에 쓸 수 없습니다", typeName(t).c_str());
    // Negating an unsigned integer gives the signed type of the same width, so unsigned 32-bit
    // becomes signed 32-bit.
    return isInteger(t) && !typeSigned(t) ? intTypeFor(typeBits(t), true) : t;
  }
  if (op == "~") {
    if (!isInteger(t)) errorAtNode(expr, "'~'를 '%s'에 쓸 수 없습니다", typeName(t).c_str());
    return t;
  }
  if (!isInteger(t) && !isReference(t)) {
    errorAtNode(expr, "'아닌'을 '%s'에 쓸 수 없습니다", typeName(t).c_str());
  }
  return kBool;
}

TypeId checkBinary(NodeId expr, TypeId expected) {
  const char* op = node(expr).text;
  std::string_view o = op;
  // These operators check their own operands and must leave before checkOperands, which would
  // check them a second time.
  if (o == "혹은") return checkOrElse(expr);
  if (o == "그리고" || o == "또는") return checkLogical(expr);
  checkOperands(expr, expected);
  const Node& n = node(expr);
  TypeId l = decay(node(n.child1).checkedType);
  TypeId r = decay(node(n.child2).checkedType);
  if (isComparison(o)) return checkComparison(expr, op, l, r);
  // Reference operands have to be taken out before checkArithmetic, whose commonType call reports
  // them as errors.
  if ((o == "+" || o == "-") && isReference(l)) return checkReferenceArithmetic(expr, o, l, r);
  if (o == "+" && isInteger(l) && isReference(r)) return checkIntegerPlusReference(expr, r);
  return checkArithmetic(expr, op, l, r);
}

// Reads checkedType from both nodes, so both must have been checked already. It returns only when
// a common type exists; otherwise the report ends the check.
TypeId commonType(NodeId left, NodeId right, NodeId opNode, const char* op) {
  TypeId a = node(left).checkedType;
  TypeId b = node(right).checkedType;
  if (isFloat(a) || isFloat(b)) {
    if (!isNumeric(a) || !isNumeric(b)) {
      errorAtNode(opNode, "'%s'를 '%s'와 '%s'에 쓸 수 없습니다", op, typeName(a).c_str(),
                  typeName(b).c_str());
    }
    // A 64-bit float on either side gives kReal. Otherwise the float operand's type wins whatever
    // the integer's width: a 32-bit float with a 64-bit integer stays a 32-bit float.
    if ((isFloat(a) && typeBits(a) == 64) || (isFloat(b) && typeBits(b) == 64)) return kReal;
    return isFloat(a) ? a : b;
  }
  if (isInteger(a) && isInteger(b)) {
    // The wider width wins, and the result is signed only if both sides are: signed 64-bit with
    // unsigned 32-bit gives unsigned 64-bit.
    return intTypeFor(std::max(typeBits(a), typeBits(b)), typeSigned(a) && typeSigned(b));
  }
  errorAtNode(opNode, "'%s'를 '%s'와 '%s'에 쓸 수 없습니다", op, typeName(a).c_str(),
              typeName(b).c_str());
}

}  // namespace sop
