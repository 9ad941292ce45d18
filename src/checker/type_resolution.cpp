// Type syntax to TypeId. Named types are looked up in the global scope only, so a struct,
// 나열 or 별칭 must be declared before a declaration that names it is checked.
#include "checker/generics.h"
#include "checker/symbols.h"
#include "checker/types.h"

namespace sop {

namespace {

TypeId resolveNamedType(NodeId typeNode) {
  const char* name = node(typeNode).text;
  if (TypeId bound = boundType(name); bound != kNoType) return bound;
  if (genericStructDecl(name) != kNoNode) {
    errorAtNode(typeNode, "제네릭 묶음에는 타입 인자가 필요합니다: '%s(...)'", name);
  }
  SymbolId s = lookupGlobal(name);
  if (s == kNoSymbol || symbolAt(s).kind != SymbolKind::TypeName) {
    errorAtNode(typeNode, "타입이 아닙니다: '%s'", name);
  }
  return symbolAt(s).type;
}

TypeId resolveResultType(NodeId typeNode) {
  TypeId value = resolveType(node(typeNode).child1);
  if (isArray(value)) errorAtNode(typeNode, "배열의 결과 타입은 없습니다");
  // The value follows an 8-byte error code, rounded up to 8 bytes.
  if (!isVoid(value) && typeSize(value) > INT64_MAX - 16) {
    errorAtNode(typeNode, "결과 타입이 너무 큽니다: '%s 결과'", typeName(value).c_str());
  }
  return resultOf(isVoid(value) ? kNoType : value);
}

TypeId resolveSliceType(NodeId typeNode) {
  TypeId element = resolveType(node(typeNode).child1);
  if (isVoid(element)) errorAtNode(typeNode, "조각의 원소 타입은 '공허'일 수 없습니다");
  return sliceOf(element);
}

TypeId resolveArrayType(NodeId typeNode) {
  const Node& n = node(typeNode);
  TypeId element = resolveType(n.child1);
  if (n.intValue < 1) errorAtNode(typeNode, "배열 크기는 1 이상이어야 합니다");
  // A size that does not fit 64 bits would wrap into a small or negative one.
  int64_t elementSize = typeSize(element);
  if (elementSize > 0 && n.intValue > INT64_MAX / elementSize) {
    errorAtNode(typeNode, "배열이 너무 큽니다: 원소 %lld개", static_cast<long long>(n.intValue));
  }
  return arrayOf(element, n.intValue);
}

TypeId resolveFunctionType(NodeId typeNode) {
  const Node& n = node(typeNode);
  std::vector<TypeId> params;
  params.reserve(static_cast<size_t>(n.listCount));
  for (int64_t i = 0; i < n.listCount; ++i) {
    params.push_back(decay(resolveType(childAt(n.listStart, i))));
  }
  TypeId ret = kNoType;
  if (n.child1 != kNoNode) {
    ret = resolveType(n.child1);
    if (isVoid(ret)) ret = kNoType;
  }
  return functionType(params, ret, false);
}

}  // namespace

TypeId resolveType(NodeId typeNode) {
  const Node& n = node(typeNode);
  switch (n.kind) {
    case NodeKind::BuiltinType: return builtinByName(n.text, n.flag1 != 0);
    case NodeKind::NamedType: return resolveNamedType(typeNode);
    case NodeKind::GenericType: return instantiateStruct(typeNode);
    case NodeKind::RefType: return referenceTo(resolveType(n.child1));
    case NodeKind::ResultType: return resolveResultType(typeNode);
    case NodeKind::SliceType: return resolveSliceType(typeNode);
    case NodeKind::ArrayType: return resolveArrayType(typeNode);
    case NodeKind::FuncType: return resolveFunctionType(typeNode);
    default: errorAtNode(typeNode, "타입이 필요합니다");
  }
}

}  // namespace sop
