// Generic declarations, the type-parameter binding, the instance tables and the making of
// instances.
//
// A generic declaration is never checked as such. Each use with concrete types makes an
// instance named "이름(T1, T2)": a struct type laid out under a binding of the type
// parameters, or a function that is a copy of the declaration's tree with its own symbol,
// whose signature is checked at once and whose body is checked after all ordinary bodies.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/symbols.h"
#include "checker/types.h"
#include "parser/node.h"

namespace sop {

constexpr int64_t kMaxTypeParams = 16;
// Instances made while an instance is made or checked nest; a generic that instantiates
// itself with ever larger types would otherwise never stop.
constexpr int64_t kMaxInstanceDepth = 64;
// Longer instance names only come from such runaway nesting.
constexpr size_t kMaxInstanceName = 4096;
// Instance bodies are checked in the order made, so a body that makes two larger instances of
// its own generic doubles the queue at every depth long before the depth limit is reached.
constexpr int64_t kMaxFunctionInstances = 10000;

// Pairs of (type-parameter name, TypeId) in binding order; the first pair of a name wins.
struct TypeBinding {
  std::vector<const char*> names;
  std::vector<TypeId> types;
};

struct FunctionInstance {
  NodeId decl;  // the copied declaration
  SymbolId symbol;
  TypeBinding binding;
  int64_t depth;  // 1 for an instance made by an ordinary body
};

struct GenericTables {
  std::unordered_map<std::string_view, NodeId> genericStructs;
  std::unordered_map<std::string_view, NodeId> genericFunctions;
  std::vector<NodeId> genericFunctionOrder;  // declaration order of genericFunctions
  std::unordered_map<std::string_view, TypeId> structInstances;
  std::unordered_map<std::string_view, SymbolId> functionInstances;
  std::vector<FunctionInstance> instanceQueue;
  TypeBinding binding;        // empty outside instantiation
  int64_t structDepth = 0;    // struct instances being laid out, one inside the other
  int64_t instanceDepth = 0;  // depth of the instance whose body is being checked, 0 for none
};

extern GenericTables genericTables;

void resetGenerics();
void recordGenericStruct(NodeId decl);
void recordGenericFunction(NodeId decl);
// The declaration node, or -1.
NodeId genericStructDecl(const char* name);
NodeId genericFunctionDecl(const char* name);

// Appends a pair; a 17th pair is an error with no position.
void bindTypeParam(const char* name, TypeId t);
// The type bound to `name`, or -1.
TypeId boundType(const char* name);

// The instance type for a GenericType node (the type syntax 이름(T1, …)).
TypeId instantiateStruct(NodeId typeNode);
// The instance symbol for a GenericFuncRef node (the expression 이름(T1, …)).
SymbolId instantiateExplicit(NodeId ref);
// The instance symbol for a call of the generic `decl` with checked arguments, the type
// parameters inferred from the argument types. `args` are in parameter order.
SymbolId inferAndInstantiate(NodeId decl, const std::vector<NodeId>& args, NodeId call);
// Makes or finds the instance of `decl` for the current binding; an unbound type parameter
// is reported at `errorNode`.
SymbolId instantiateFunction(NodeId decl, NodeId errorNode);

// A deep, unchecked copy of a syntax subtree (-1 gives -1).
NodeId cloneTree(NodeId root);

}  // namespace sop
