// Folding of constant initialisers (globals, statics) and of 갈래 case values: literals,
// 나열 values and the arithmetic on them, computed as the program would compute them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/checking.h"
#include "checker/real_literal.h"
#include "lexer/diagnostics.h"
#include "lexer/escapes.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

// Marked noreturn, as errorAtNode ends the check, so callers can stop at it without producing a
// FoldedValue.
[[noreturn]] void notConstant(NodeId at) {
  errorAtNode(at, "전역 변수의 초기화식은 상수여야 합니다");
}

FoldedValue integerValue(int64_t v) { return FoldedValue{kInitInteger, v}; }

FoldedValue floatValue(double v) {
  FoldedValue f{kInitFloat};
  f.real = v;
  return f;
}

// Needed because an operand may still be an integer when the target is a float: a 나열 constant
// folds to integerValue whatever the target type is.
double asDouble(const FoldedValue& v) {
  return v.kind == kInitFloat ? v.real : static_cast<double>(v.integer);
}

// Signed overflow is undefined in C++, so the sum is taken on unsigned values, which wrap modulo
// 2^64, and cast back: the largest int64_t plus 1 gives the smallest. The next two functions work
// the same way.
int64_t wrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Floor division and remainder; the one quotient that overflows (minimum / −1) wraps.
int64_t floorDiv(int64_t a, int64_t b) {
  // Dividing by -1 is exact negation, so no floor step is needed, and the hardware division that
  // would overflow is never reached.
  if (b == -1) return wrapSub(0, a);
  int64_t q = a / b;
  // C++ division truncates toward zero, so an inexact quotient with operands of unlike sign is one
  // too high: -7 / 2 gives -3 with remainder -1 and becomes -4, while -8 / 2 stays -4.
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

// The remainder takes the sign of the divisor, so b * floorDiv(a, b) + floorRem(a, b) gives back
// a: -7 and 2 give 1, 7 and -2 give -1.
int64_t floorRem(int64_t a, int64_t b) {
  if (b == -1) return 0;
  int64_t r = a % b;
  if (r != 0 && ((r < 0) != (b < 0))) r += b;
  return r;
}

FoldedValue foldLiteral(NodeId expr, TypeId t) {
  const Node& n = node(expr);
  switch (n.kind) {
    case NodeKind::IntLit:
      checkIntLiteral(n.intValue, n.flag1 != 0, t, expr);
      return isFloat(t) ? floatValue(static_cast<double>(n.intValue)) : integerValue(n.intValue);
    case NodeKind::RealLit:
      if (!isFloat(t)) {
        errorAtNode(expr, "실수 리터럴을 '%s' 변수에 넣을 수 없습니다", typeName(t).c_str());
      }
      return floatValue(realLiteralValue(n.text));
    case NodeKind::CharLit:
    case NodeKind::BoolLit:
      // Checked like an integer literal, so a reference or a struct does not take one.
      checkIntLiteral(n.intValue, false, t, expr);
      return integerValue(n.intValue);
    case NodeKind::NullLit:
      if (!isReference(t)) errorAtNode(expr, "'없음'은 참조 타입에만 넣을 수 있습니다");
      return integerValue(0);
    // StringLit is the one kind left here, since foldConstant sends no others.
    default: {
      if (!isStringType(t)) {
        errorAtNode(expr, "문자열을 '%s' 변수에 넣을 수 없습니다", typeName(t).c_str());
      }
      // Tested on the raw token, because hasInterpolation needs the backslashes to tell an escaped
      // brace from a real one.
      if (hasInterpolation(n.text)) errorAtNode(expr, "보간 문자열은 초기화식에 쓸 수 없습니다");
      FoldedValue v{kInitString};
      v.text = saveText(decodeStringLiteral(n.text));
      return v;
    }
  }
}

// Folds both operands for the same target type t, then computes in double or in 64-bit integers.
// The operator must already have passed isFoldableOperator, since the last lines take whatever is
// left to be a division or a remainder.
FoldedValue foldBinary(NodeId expr, TypeId t) {
  const Node& n = node(expr);
  std::string_view op = n.text;
  FoldedValue left = foldConstant(n.child1, t);
  FoldedValue right = foldConstant(n.child2, t);
  if (left.kind == kInitString || right.kind == kInitString) notConstant(expr);
  if (isFloat(t)) {
    double a = asDouble(left), b = asDouble(right);
    if (op == "+") return floatValue(a + b);
    if (op == "-") return floatValue(a - b);
    if (op == "*") return floatValue(a * b);
    if (op == "%") errorAtNode(expr, "'%%'는 정수에만 쓸 수 있습니다");
    if (b == 0) errorAtNode(expr, "0으로 나눌 수 없습니다");
    return floatValue(a / b);
  }
  // Both sides are integers here: a real literal folded for a non-float target has already been
  // reported as an error.
  int64_t a = left.integer, b = right.integer;
  if (op == "+") return integerValue(wrapAdd(a, b));
  if (op == "-") return integerValue(wrapSub(a, b));
  if (op == "*") return integerValue(wrapMul(a, b));
  if (b == 0) errorAtNode(expr, "0으로 나눌 수 없습니다");
  return integerValue(op == "/" ? floorDiv(a, b) : floorRem(a, b));
}

bool isFoldableOperator(const char* op) {
  return std::strcmp(op, "+") == 0 || std::strcmp(op, "-") == 0 || std::strcmp(op, "*") == 0 ||
         std::strcmp(op, "/") == 0 || std::strcmp(op, "%") == 0;
}

}  // namespace

// Walks the initialiser recursively, handing the target type down to each literal, so 2 + 3 * 4
// folds the product to 12 first and then the sum to 14. Whatever has no case here, such as a call,
// is rejected as not constant.
FoldedValue foldConstant(NodeId expr, TypeId t) {
  const Node& n = node(expr);
  switch (n.kind) {
    case NodeKind::IntLit:
    case NodeKind::RealLit:
    case NodeKind::CharLit:
    case NodeKind::BoolLit:
    case NodeKind::NullLit:
    case NodeKind::StringLit: return foldLiteral(expr, t);
    case NodeKind::Name: {
      SymbolId s = lookupGlobal(n.text);
      if (s == kNoSymbol || symbolAt(s).kind != SymbolKind::Constant) notConstant(expr);
      return integerValue(symbolAt(s).enumValue);
    }
    case NodeKind::Unary: {
      if (std::strcmp(n.text, "-") != 0) notConstant(expr);
      FoldedValue v = foldConstant(n.child1, t);
      if (v.kind == kInitString) notConstant(expr);
      // Negated directly instead of being subtracted from zero, so 0.0 becomes -0.0.
      if (v.kind == kInitFloat) return floatValue(-v.real);
      return integerValue(wrapSub(0, v.integer));
    }
    case NodeKind::Binary:
      if (!isFoldableOperator(n.text)) notConstant(expr);
      return foldBinary(expr, t);
    default: notConstant(expr);
  }
}

// Expects the token with its quotes: the scan starts after the first character and stops before
// the last. Writing the bound as i + 1 < len also keeps an empty text from wrapping below zero.
bool hasInterpolation(const char* tokenText) {
  size_t len = std::strlen(tokenText);
  for (size_t i = 1; i + 1 < len; ++i) {
    if (tokenText[i] == '\\') {
      // Steps over the escaped character, so \{ does not count, while in \\{ the second backslash
      // is skipped and the brace does.
      ++i;
    } else if (tokenText[i] == '{') {
      return true;
    }
  }
  return false;
}

}  // namespace sop
