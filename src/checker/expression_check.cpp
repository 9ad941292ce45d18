// Expression checking: every expression gets its type recorded in checkedType; names are
// resolved to symbols; literals take the type their context expects.
#include <cstring>

#include "checker/checking.h"
#include "checker/generics.h"
#include "lexer/char_classes.h"
#include "lexer/diagnostics.h"
#include "platform/settings.h"

namespace sop {

namespace {

// A name counts as the builtin only while no symbol of that name is in scope, so a user's own
// declaration wins.
bool calleeIsBuiltin(NodeId call, const char* name) {
  const Node& callee = node(node(call).child1);
  return callee.kind == NodeKind::Name && std::strcmp(callee.text, name) == 0 &&
         lookup(name) == kNoSymbol;
}

// An integer context gives the literal its type after a range check. Without a context, flag1
// picks the unsigned default over 정수.
TypeId checkIntLit(NodeId expr, TypeId expected) {
  const Node& n = node(expr);
  if (expected != kNoType && isInteger(expected)) {
    checkIntLiteral(n.intValue, n.flag1 != 0, expected, expr);
    return expected;
  }
  // A float context makes the literal stand for its value as a floating-point number.
  if (expected != kNoType && isFloat(expected)) return expected;
  return n.flag1 ? kUnsignedInteger : kInteger;
}

TypeId checkStringLit(NodeId expr) {
  const Node& n = node(expr);
  // A literal already rewritten into a format text skips the test, so checking it again does not
  // reject it.
  if (!(n.checkFlags & kInterpolatedFormat) && hasInterpolation(n.text)) {
    errorAtNode(expr, "보간 문자열은 '쓰기' 같은 가변 인자 함수의 서식 자리에서만 쓸 수 있습니다");
  }
  return kString;
}

TypeId checkName(NodeId expr) {
  Node& n = node(expr);
  SymbolId s = lookup(n.text);
  if (s == kNoSymbol) reportUndeclaredName(expr, n.text);
  n.symbol = s;
  const Symbol& sym = symbolAt(s);
  // A type name resolves to a symbol too, so it has to be turned away here before its type is
  // taken for that of a value.
  if (sym.kind == SymbolKind::TypeName) {
    errorAtNode(expr,
                "'%s'은(는) 타입 이름이라 값으로 쓸 수 없습니다 — 변환식이라면 '(x로 %s)%s'처럼 "
                "괄호로 감싸세요",
                n.text, n.text, objectParticleFor(n.text));
  }
  return sym.type;
}

// Arrays, slices and references can be indexed. A reference to 공허 cannot, because it has no
// element type to give the result.
TypeId checkIndex(NodeId expr) {
  Node& n = node(expr);
  TypeId base = checkExpr(n.child1, kNoType);
  TypeId index = checkExpr(n.child2, kInteger);
  if (!isInteger(index)) {
    errorAtNode(n.child2, "색인은 정수여야 합니다 (현재 '%s')", typeName(index).c_str());
  }
  if (isArray(base) || isSlice(base)) return typeElem(base);
  if (isReference(base) && !isVoid(typeElem(base))) return typeElem(base);
  errorAtNode(expr, "색인할 수 없는 타입입니다: '%s'", typeName(base).c_str());
}

// The member pointer lets one function serve both the start in child2 and the end in child3. An
// absent bound stays kNoNode.
void checkSliceBound(NodeId expr, NodeId32 Node::*field) {
  NodeId bound = node(expr).*field;
  if (bound == kNoNode) return;
  TypeId t = checkExpr(bound, kInteger);
  if (!isInteger(t)) {
    errorAtNode(bound, "조각의 경계는 정수여야 합니다 (현재 '%s')", typeName(t).c_str());
  }
  // The right side of an assignment is evaluated first since C++17, so node(expr) is looked up
  // after coerce may have added a node to the pool.
  node(expr).*field = coerce(bound, kInteger, bound, "조각");
}

TypeId checkSlice(NodeId expr) {
  const Node& n = node(expr);
  TypeId base = checkExpr(n.child1, kNoType);
  TypeId element;
  if (isArray(base) || isSlice(base)) {
    element = typeElem(base);
  } else if (isReference(base) && !isVoid(typeElem(base))) {
    // An array or a slice knows its own length, so its end may be left out; a bare reference does
    // not.
    if (n.child3 == kNoNode) {
      errorAtNode(expr, "참조에서 조각을 만들 때는 끝이 필요합니다 (길이를 알 수 없습니다)");
    }
    element = typeElem(base);
  } else {
    errorAtNode(expr, "조각을 만들 수 없는 타입입니다: '%s'", typeName(base).c_str());
  }
  checkSliceBound(expr, &Node::child2);
  checkSliceBound(expr, &Node::child3);
  return sliceOf(element);
}

// Looks through one reference, so a member is reached the same way from a struct and from a
// reference to it. A reference to a reference is still a reference after that step and is
// rejected.
TypeId checkMember(NodeId expr) {
  Node& n = node(expr);
  TypeId a = checkExpr(n.child1, kNoType);
  TypeId b = isReference(a) ? typeElem(a) : a;
  if (!isAggregate(b)) errorAtNode(expr, "'%s'에는 멤버가 없습니다", typeName(a).c_str());
  FieldId f = findField(b, n.text);
  if (f < 0) errorAtNode(expr, "'%s'에 '%s' 필드가 없습니다", typeName(b).c_str(), n.text);
  // The field's index is stored in the node beside its type, so the lookup by name need not be
  // repeated.
  n.detail = f;
  return fieldAt(f).type;
}

// Both branches get the same expected type, so two literals agree at once. Otherwise numeric
// branches are each coerced to their common type, and the conversion nodes replace the children.
TypeId checkConditional(NodeId expr, TypeId expected) {
  Node& n = node(expr);
  checkCondition(n.child1);
  TypeId a = checkExpr(n.child2, expected);
  TypeId b = checkExpr(n.child3, expected);
  if (typesEqual(a, b)) return a;
  if (isNumeric(a) && isNumeric(b)) {
    TypeId t = commonType(n.child2, n.child3, expr, "?:");
    n.child2 = coerce(n.child2, t, n.child2, "삼항");
    n.child3 = coerce(n.child3, t, n.child3, "삼항");
    return t;
  }
  // For two different reference types the first branch decides the type of the whole expression.
  if (isReference(a) && isReference(b)) return a;
  errorAtNode(expr, "삼항 연산의 두 값 타입이 다릅니다: '%s', '%s'", typeName(a).c_str(),
              typeName(b).c_str());
}

// Integers and functions each convert to and from references but not directly to each other, so
// such a cast takes two steps. A float does not convert to a reference.
bool castAllowed(TypeId s, TypeId t) {
  if (isNumeric(s) && isNumeric(t)) return true;
  if (isReference(s) && (isReference(t) || isInteger(t))) return true;
  if (isInteger(s) && isReference(t)) return true;
  if (isFunction(s) && isReference(t)) return true;
  return isReference(s) && isFunction(t);
}

TypeId checkCast(NodeId expr) {
  const Node& n = node(expr);
  // A node made by makeConversion already carries its type, and its child2 has no type syntax for
  // resolveType to read.
  if (n.checkFlags & kImplicitConversion) return n.checkedType;
  TypeId t = resolveType(n.child2);
  // Decay comes before the test, so an array operand is judged by the type it decays to.
  TypeId s = decay(checkExpr(n.child1, kNoType));
  if (!castAllowed(s, t)) {
    errorAtNode(expr, "'%s'를 '%s'(으)로 변환할 수 없습니다", typeName(s).c_str(),
                typeName(t).c_str());
  }
  return t;
}

// Records which type was named, not its size; the expression itself is a plain 정수.
TypeId checkSizeOf(NodeId expr) {
  Node& n = node(expr);
  n.detail = resolveType(n.child1);
  return kInteger;
}

// Two conditions must hold: the operand is a result, and the enclosing function returns a result
// as well. The expression then has the value type inside, or 공허 if the result carries no value.
TypeId checkTry(NodeId expr) {
  TypeId x = checkExpr(node(expr).child1, kNoType);
  if (!isResult(x)) {
    errorAtNode(expr, "'시도'의 대상은 결과 타입이어야 합니다 (현재 '%s')", typeName(x).c_str());
  }
  TypeId ret = currentReturnType();
  if (ret == kNoType || !isResult(ret)) {
    errorAtNode(expr, "'시도'는 결과를 돌려주는 함수 안에서만 쓸 수 있습니다");
  }
  return typeElem(x) == kNoType ? kVoid : typeElem(x);
}

TypeId checkSwap(NodeId expr) {
  Node& n = node(expr);
  if (!hotSwap) {
    errorAtNode(expr, "교체는 --핫스왑 빌드에서만 쓸 수 있습니다 (함수 테이블이 그때만 있습니다)");
  }
  Node& target = node(n.child1);
  if (target.kind != NodeKind::Name) {
    errorAtNode(n.child1, "교체의 첫 자리는 바꿀 함수의 이름이어야 합니다");
  }
  // The name is looked up by hand instead of through checkExpr, because it has to be a function's
  // own symbol and not any value of function type. The symbol and checkedType that checkExpr would
  // have led to are therefore filled in below.
  SymbolId f = lookup(target.text);
  if (f == kNoSymbol || symbolAt(f).kind != SymbolKind::Function) {
    errorAtNode(n.child1, "교체: '%s'은(는) 함수가 아닙니다", target.text);
  }
  if (symbolAt(f).isExternal) {
    errorAtNode(n.child1, "교체: 외부 함수 '%s'은(는) 바꿀 수 없습니다", target.text);
  }
  target.symbol = f;
  target.checkedType = symbolAt(f).type;
  n.text = symbolAt(f).name;
  // The new address is checked with a 공허 reference expected and then coerced to one, so a
  // reference of another type is accepted through a conversion node.
  checkExpr(n.child2, kVoidRef);
  n.child2 = coerce(n.child2, kVoidRef, n.child2, "교체의 새 주소");
  return kVoid;
}

// Leaves the node with a symbol and a type, as checkName does for an ordinary name, but the symbol
// is the instance's.
TypeId checkGenericFuncRef(NodeId expr) {
  SymbolId instance = instantiateExplicit(expr);
  node(expr).symbol = instance;
  return symbolAt(instance).type;
}

// The expected type is passed on only where it can change the outcome, as for number literals, 없음,
// operators and the conditional. The other kinds find their type alone, and fitting it to the
// context is left to the caller's coerce.
TypeId checkByKind(NodeId expr, TypeId expected) {
  const Node& n = node(expr);
  switch (n.kind) {
    case NodeKind::IntLit: return checkIntLit(expr, expected);
    case NodeKind::RealLit: return expected != kNoType && isFloat(expected) ? expected : kReal;
    case NodeKind::CharLit: return kChar;
    case NodeKind::BoolLit: return kBool;
    case NodeKind::NullLit:
      return expected != kNoType && isReference(expected) ? expected : kVoidRef;
    case NodeKind::StringLit: return checkStringLit(expr);
    case NodeKind::Name: return checkName(expr);
    case NodeKind::Index: return checkIndex(expr);
    case NodeKind::Slice: return checkSlice(expr);
    case NodeKind::Member: return checkMember(expr);
    case NodeKind::Call: return checkCall(expr);
    case NodeKind::VerbCall: return checkVerbCall(expr);
    case NodeKind::GenericFuncRef: return checkGenericFuncRef(expr);
    case NodeKind::Unary: return checkUnary(expr, expected);
    case NodeKind::Binary: return checkBinary(expr, expected);
    case NodeKind::Conditional: return checkConditional(expr, expected);
    case NodeKind::Cast: return checkCast(expr);
    case NodeKind::SizeOf: return checkSizeOf(expr);
    case NodeKind::Try: return checkTry(expr);
    case NodeKind::Swap: return checkSwap(expr);
    default: errorAtNode(expr, "알 수 없는 식");
  }
}

}  // namespace

// Gives kNoType outside a function, so callers must test for that before asking whether it is a
// result.
TypeId currentReturnType() {
  SymbolId f = symbolTable.currentFunction;
  return f == kNoSymbol ? kNoType : typeAt(symbolAt(f).type).returnType;
}

// Every check ends here with the type stored in the node, which coerce later reads. With a result
// of 정수 expected, the literal 5 is checked as 정수 and wrapped afterwards by coerce.
TypeId checkExpr(NodeId expr, TypeId expected) {
  TypeId t;
  // Tested before the expected type is unwrapped, since 오류 takes the whole result type as its own.
  if (node(expr).kind == NodeKind::Call && calleeIsBuiltin(expr, "오류")) {
    t = checkErrorConstruction(expr, expected);
  } else {
    // A value put into a result is checked as the value it will be wrapped from.
    if (expected != kNoType && isResult(expected)) expected = typeElem(expected);
    t = checkByKind(expr, expected);
  }
  node(expr).checkedType = t;
  return t;
}

// The error code alone does not say which result it belongs to, so the type comes wholly from the
// context and is returned unchanged.
TypeId checkErrorConstruction(NodeId call, TypeId expected) {
  Node& n = node(call);
  if (expected == kNoType || !isResult(expected)) {
    errorAtNode(call, "'오류(...)'의 결과 타입을 알 수 없습니다 — 반환·대입·인자 자리에서 쓰세요");
  }
  if (n.listCount != 1) errorAtNode(call, "'오류'에는 코드 하나가 필요합니다");
  NodeId code = argumentExpr(call, 0);
  TypeId t = checkExpr(code, kInteger);
  if (!isInteger(t)) {
    errorAtNode(code, "오류 코드는 정수여야 합니다 (현재 '%s')", typeName(t).c_str());
  }
  NodeId converted = coerce(code, kInteger, code, "오류");
  // Looked up again, because checking and converting the code may have added nodes to the pool.
  Node& c = node(call);
  // The converted code goes into the second list; the argument as written stays in the first.
  c.list2Start = appendRun(&converted, 1);
  c.list2Count = 1;
  c.checkFlags |= kErrorConstruction;
  // No function stands behind this call; the flag set above is what marks it.
  c.symbol = kNoSymbol;
  return expected;
}

}  // namespace sop
