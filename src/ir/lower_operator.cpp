// Binary operators: the short-circuit 그리고/또는, comparisons, reference arithmetic and the
// arithmetic and bitwise operators (혹은 is with the result machinery in lower_result.cpp).
#include <cstring>

#include "ir/lower.h"

namespace sop {

namespace {

// Lowers a binary operator node to IR, with lowerBinary choosing the path. The word operators go
// first, since their right operand must be lowered behind a branch; the other helpers lower both
// operands unconditionally, left before right. Comparisons are recognised by spelling, reference
// arithmetic by the checker's flags, and the rest goes to lowerArithmetic. arithmeticName is open
// to other files, so that compound assignment can pick the same instruction names.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The right operand is evaluated only when the left does not decide the result.
Temp lowerShortCircuit(const Node& n, bool isAnd) {
  Temp r = newTemp(kBool);
  const char* rhs = newLabel("우변");
  const char* end = newLabel("끝");
  Temp left = lowerCondition(n.child1);
  // The result takes the left value before the branch, so the path that skips the right operand
  // already holds the answer. With a false left side, 그리고 jumps to the end with r still false; 또는
  // goes on and overwrites r.
  emitCopy(r, left);
  if (isAnd)
    emitBranch(left, rhs, end);
  else
    emitBranch(left, end, rhs);
  emitLabel(rhs);
  emitCopy(r, lowerCondition(n.child2));
  emitLabel(end);
  return r;
}

struct ComparisonName {
  const char* op;
  const char* name;
  const char* floatName;
  const char* unsignedName;
};

// Equality has one name for signed and unsigned integers because the bits alone decide it; only
// the ordering comparisons differ.
constexpr ComparisonName kComparisons[] = {
    {"==", "eq", "feq", "eq"}, {"!=", "ne", "fne", "ne"}, {"<", "lt", "flt", "ult"},
    {">", "gt", "fgt", "ugt"}, {"<=", "le", "fle", "ule"}, {">=", "ge", "fge", "uge"},
};

const ComparisonName* findComparison(const char* op) {
  for (const ComparisonName& c : kComparisons)
    if (is(op, c.op)) return &c;
  // Null tells lowerBinary that the operator is no comparison, so it goes on to the arithmetic
  // cases.
  return nullptr;
}

Temp lowerComparison(const Node& n, const ComparisonName& c) {
  Temp a = lowerExpr(n.child1);
  Temp b = lowerExpr(n.child2);
  // The type compared is that of the operands, not the node's own result type; decay lets arrays
  // compare as references.
  TypeId k = decay(n.operandType);
  const TypeRecord& r = typeAt(k);
  const char* name = c.name;
  if (r.kind == TypeKind::Float)
    name = c.floatName;
  else if (r.kind == TypeKind::Reference || r.kind == TypeKind::Function ||
           (r.kind == TypeKind::Integer && !r.isSigned))
    name = c.unsignedName;
  return emitCompare(name, a, b, k);
}

Temp lowerReferenceDifference(const Node& n) {
  Temp a = lowerExpr(n.child1);
  Temp b = lowerExpr(n.child2);
  Temp d = emitBinary(kInteger, "sub", a, b);
  // Addresses differ in bytes, the result counts elements: 24 bytes apart with 8-byte elements
  // gives 3. Sizes of 0 and 1 skip the division, which also avoids dividing by zero.
  int64_t size = typeSize(typeAt(decay(node(n.child1).checkedType)).elem);
  if (size <= 1) return d;
  return emitBinary(kInteger, "sdiv", d, emitConst(kInteger, size));
}

Temp lowerReferenceArithmetic(const Node& n) {
  Temp p = lowerExpr(n.child1);
  Temp i = widen64(lowerExpr(n.child2));
  // Subtraction becomes a negative index, so one address calculation serves both directions: p - 3
  // with 8-byte elements uses index -3 and size 8. Widening comes first so that the negation works
  // on 64 bits.
  if (is(n.text, "-")) i = emitNegate(kInteger, i);
  int64_t size = typeSize(typeAt(decay(node(n.child1).checkedType)).elem);
  return emitElementAddress(n.checkedType, p, i, size);
}

Temp lowerArithmetic(const Node& n) {
  Temp a = lowerExpr(n.child1);
  Temp b = lowerExpr(n.child2);
  if (is(n.text, "<<") || is(n.text, ">>")) b = widen64(b);
  return emitBinary(n.checkedType, arithmeticName(n.text, n.checkedType), a, b);
}

}  // namespace

const char* arithmeticName(const char* op, TypeId type) {
  struct Row {
    const char* op;
    const char* integer;      // signed integers, and the name for every integer type
    const char* unsignedInt;  // unsigned integers where the operation differs
    const char* floating;
  };
  static constexpr Row kRows[] = {
      {"+", "add", "add", "fadd"},    {"-", "sub", "sub", "fsub"},    {"*", "mul", "mul", "fmul"},
      {"/", "sdiv", "udiv", "fdiv"},  {"%", "srem", "urem", "frem"},  {"&", "and", "and", "fand"},
      {"|", "or", "or", "for"},       {"^", "xor", "xor", "fxor"},    {"<<", "shl", "shl", "fshl"},
      {">>", "ashr", "lshr", "fshr"},
  };
  const TypeRecord& r = typeAt(type);
  for (const Row& row : kRows) {
    if (!is(op, row.op)) continue;
    if (r.kind == TypeKind::Float) return row.floating;
    // Signedness matters for division, remainder and right shift: ">>" is "ashr" for a signed type
    // and "lshr" for an unsigned one.
    return r.isSigned ? row.integer : row.unsignedInt;
  }
  return op;
}

Temp lowerBinary(NodeId id) {
  const Node& n = node(id);
  if (is(n.text, "혹은")) return lowerOrElse(id);
  if (is(n.text, "그리고")) return lowerShortCircuit(n, true);
  if (is(n.text, "또는")) return lowerShortCircuit(n, false);
  if (const ComparisonName* c = findComparison(n.text)) return lowerComparison(n, *c);
  // Both flags must be tested before the plain arithmetic, which would add or subtract without
  // regard to the element size.
  if (n.checkFlags & kReferenceDifference) return lowerReferenceDifference(n);
  if (n.checkFlags & kReferenceArithmetic) return lowerReferenceArithmetic(n);
  return lowerArithmetic(n);
}

}  // namespace sop
