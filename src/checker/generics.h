// Generic declarations, the type-parameter binding and the instance tables.
//
// Generic declarations are recorded while the declarations are checked; making instances
// (cloning a declaration and checking it under a binding) is not implemented yet, so a use
// of a generic struct or function ends the run with a clear error.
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

struct TypeBinding {
  std::vector<const char*> names;
  std::vector<TypeId> types;
};

struct FunctionInstance {
  NodeId decl;  // the copied declaration
  SymbolId symbol;
  TypeBinding binding;
};

struct GenericTables {
  std::unordered_map<std::string_view, NodeId> genericStructs;
  std::unordered_map<std::string_view, NodeId> genericFunctions;
  std::vector<NodeId> genericFunctionOrder;  // declaration order of genericFunctions
  std::unordered_map<std::string_view, TypeId> structInstances;
  std::unordered_map<std::string_view, SymbolId> functionInstances;
  std::vector<FunctionInstance> instanceQueue;
  TypeBinding binding;  // empty outside instantiation
};

extern GenericTables genericTables;

void resetGenerics();
void recordGenericStruct(NodeId decl);
void recordGenericFunction(NodeId decl);
// The declaration node, or -1.
NodeId genericStructDecl(const char* name);
NodeId genericFunctionDecl(const char* name);

void bindTypeParam(const char* name, TypeId t);
TypeId boundType(const char* name);

// The instance type for a GenericType node.
TypeId instantiateStruct(NodeId typeNode);
// The instance symbol for a GenericFuncRef node.
SymbolId instantiateExplicit(NodeId ref);
// The instance symbol for a call of a generic function with checked arguments.
SymbolId inferAndInstantiate(NodeId decl, const std::vector<NodeId>& args, NodeId call);

}  // namespace sop
