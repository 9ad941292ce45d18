// Inference of a generic function's type arguments from the types of a call's arguments:
// each parameter's type syntax is walked together with its argument's type. A mismatch binds
// nothing and is not reported here; the argument check after instantiation reports it.
#include <cstring>

#include "checker/generics.h"

namespace sop {

namespace {

bool isTypeParamOf(NodeId decl, const char* name) {
  const Node& d = node(decl);
  for (int64_t i = 0; i < d.list2Count; ++i) {
    if (std::strcmp(node(childAt(d.list2Start, i)).text, name) == 0) return true;
  }
  return false;
}

void unify(NodeId decl, NodeId syntax, TypeId t, bool whole);

// 이름(X1, …) against an instance of the generic struct 이름.
void unifyInstance(NodeId decl, const Node& syntax, TypeId t) {
  const TypeRecord& r = typeAt(t);
  if (r.kind != TypeKind::Struct || r.genericName == nullptr) return;
  if (std::strcmp(r.genericName, syntax.text) != 0) return;
  for (int64_t i = 0; i < syntax.listCount && i < r.argCount; ++i) {
    unify(decl, childAt(syntax.listStart, i), memberTypeAt(r.argsStart + i), false);
  }
}

// [P1, … -> R] against a function type.
void unifyFunction(NodeId decl, const Node& syntax, TypeId t) {
  if (!isFunction(t)) return;
  const TypeRecord& r = typeAt(t);
  for (int64_t i = 0; i < syntax.listCount && i < r.argCount; ++i) {
    unify(decl, childAt(syntax.listStart, i), paramTypeOf(t, i), false);
  }
  if (syntax.child1 != kNoNode && r.returnType != kNoType) {
    unify(decl, syntax.child1, r.returnType, false);
  }
}

// `whole`: `syntax` is the parameter's whole type and `t` the argument's own type, which
// decays as the argument is passed. A type parameter found inside takes the type there as it
// is: 쌍(A, B) against 쌍(문자, 정수[2]) binds B to 정수[2], or the parameter's type would not be
// the argument's.
void unify(NodeId decl, NodeId syntax, TypeId t, bool whole) {
  if (t == kNoType) return;
  const Node& s = node(syntax);
  switch (s.kind) {
    case NodeKind::NamedType:
      // The first binding wins; an array argument binds the reference it decays to.
      if (isTypeParamOf(decl, s.text) && boundType(s.text) == kNoType) {
        bindTypeParam(s.text, whole ? decay(t) : t);
      }
      return;
    case NodeKind::RefType:
      if (isReference(decay(t))) unify(decl, s.child1, typeElem(decay(t)), false);
      return;
    case NodeKind::SliceType:
      if (isSlice(t) || isArray(t)) unify(decl, s.child1, typeElem(t), false);
      return;
    case NodeKind::ArrayType:
      if (isArray(t)) unify(decl, s.child1, typeElem(t), false);
      return;
    case NodeKind::ResultType:
      if (isResult(t) && typeElem(t) != kNoType) unify(decl, s.child1, typeElem(t), false);
      return;
    case NodeKind::GenericType: unifyInstance(decl, s, t); return;
    case NodeKind::FuncType: unifyFunction(decl, s, t); return;
    default: return;
  }
}

}  // namespace

SymbolId inferAndInstantiate(NodeId decl, const std::vector<NodeId>& args, NodeId call) {
  TypeBinding saved = std::move(genericTables.binding);
  genericTables.binding = TypeBinding{};
  const Node& d = node(decl);
  for (int64_t j = 0; j < d.listCount && j < static_cast<int64_t>(args.size()); ++j) {
    NodeId param = childAt(d.listStart, j);
    unify(decl, node(param).child1, node(args[static_cast<size_t>(j)]).checkedType, true);
  }
  SymbolId instance = instantiateFunction(decl, call);
  genericTables.binding = std::move(saved);
  return instance;
}

}  // namespace sop
