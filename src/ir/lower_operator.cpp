// Binary operators: the short-circuit 그리고/또는, comparisons, reference arithmetic and the
// arithmetic and bitwise operators (혹은 is with the result machinery in lower_result.cpp).
#include <cstdint>
#include <cstring>

#include "ir/lower.h"
#include "lexer/diagnostics.h"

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
  IrOperation name;
  IrOperation floatName;
  IrOperation unsignedName;
};

using enum IrOperation;
constexpr ComparisonName kComparisons[] = {
    {"==", Eq, Feq, Eq}, {"!=", Ne, Fne, Ne},  {"<", Lt, Flt, Ult},
    {">", Gt, Fgt, Ugt}, {"<=", Le, Fle, Ule}, {">=", Ge, Fge, Uge},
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
  TypeId k = decay(n.operandType);
  const TypeRecord& r = typeAt(k);
  IrOperation name = c.name;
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
  Temp d = emitBinary(kInteger, Sub, a, b);
  int64_t size = typeSize(typeAt(decay(node(n.child1).checkedType)).elem);
  if (size <= 1) return d;
  return emitBinary(kInteger, Sdiv, d, emitConst(kInteger, size));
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
  return emitArithmetic(n.checkedType, arithmeticName(n.text, n.checkedType), a, b);
}

// The operation's number in __솝_정수넘침's message: 0 +, 1 -, 2 *; -1 for one not checked.
int64_t overflowKind(TypeId type, IrOperation name) {
  const TypeRecord& r = typeAt(type);
  if (r.kind != TypeKind::Integer || !r.isSigned || r.bits != 64) return -1;
  if (name == Add) return 0;
  if (name == Sub) return 1;
  if (name == Mul) return 2;
  return -1;
}

// The sign bit of `bits` as a 참거짓: the sum or difference overflowed.
Temp signSet(Temp bits) { return emitCompare(Lt, bits, emitConst(kInteger, 0), kInteger); }

// a * b overflows unless a is 0, or a is -1 and b is not the smallest value, or (a * b) / a
// gives b back; -1 is tested first, since dividing the smallest value by it faults.
void checkProduct(Temp a, Temp b, Temp r, const char* bad, const char* ok) {
  const char* nonzero = newLabel("곱0아님");
  const char* minusOne = newLabel("곱-1");
  const char* divide = newLabel("곱나눔");
  emitBranch(emitCompare(Eq, a, emitConst(kInteger, 0), kInteger), ok, nonzero);
  emitLabel(nonzero);
  emitBranch(emitCompare(Eq, a, emitConst(kInteger, -1), kInteger), minusOne, divide);
  emitLabel(minusOne);
  emitBranch(emitCompare(Eq, b, emitConst(kInteger, INT64_MIN), kInteger), bad, ok);
  emitLabel(divide);
  Temp back = emitBinary(kInteger, Sdiv, r, a);
  emitBranch(emitCompare(Ne, back, b, kInteger), bad, ok);
}

}  // namespace

Temp emitArithmetic(TypeId type, IrOperation name, Temp a, Temp b) {
  Temp r = emitBinary(type, name, a, b);
  int64_t kind = irState.runtimeChecks ? overflowKind(type, name) : -1;
  if (kind < 0) return r;
  const char* ok = newLabel("넘침없음");
  const char* bad = newLabel("넘침");
  if (kind == 0) {
    // Overflow iff a and b share a sign that r lacks.
    Temp both =
        emitBinary(kInteger, And, emitBinary(kInteger, Xor, a, r), emitBinary(kInteger, Xor, b, r));
    emitBranch(signSet(both), bad, ok);
  } else if (kind == 1) {
    // Overflow iff a and b differ in sign and r's sign differs from a's.
    Temp both =
        emitBinary(kInteger, And, emitBinary(kInteger, Xor, a, b), emitBinary(kInteger, Xor, a, r));
    emitBranch(signSet(both), bad, ok);
  } else {
    checkProduct(a, b, r, bad, ok);
  }
  emitLabel(bad);
  emitCall(kNoTemp, "__솝_정수넘침", kNoTemp, false, kNoType, {a, b, emitConst(kInteger, kind)});
  emitJump(ok);
  emitLabel(ok);
  return r;
}

IrOperation arithmeticName(const char* op, TypeId type) {
  struct Row {
    const char* op;
    IrOperation integer;      // signed integers, and the operation for every integer type
    IrOperation unsignedInt;  // unsigned integers where the operation differs
    IrOperation floating;
  };
  static constexpr Row kRows[] = {
      {"+", Add, Add, Fadd},    {"-", Sub, Sub, Fsub},   {"*", Mul, Mul, Fmul},
      {"/", Sdiv, Udiv, Fdiv},  {"%", Srem, Urem, Frem}, {"&", And, And, Fand},
      {"|", Or, Or, For},       {"^", Xor, Xor, Fxor},   {"<<", Shl, Shl, Fshl},
      {">>", Ashr, Lshr, Fshr},
  };
  const TypeRecord& r = typeAt(type);
  for (const Row& row : kRows) {
    if (!is(op, row.op)) continue;
    if (r.kind == TypeKind::Float) return row.floating;
    return r.isSigned ? row.integer : row.unsignedInt;
  }
  internalError("산술 연산자가 아닙니다: %s", op);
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
