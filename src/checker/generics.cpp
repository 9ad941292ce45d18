#include "checker/generics.h"

#include "lexer/diagnostics.h"

namespace sop {

GenericTables genericTables;

void resetGenerics() { genericTables = GenericTables{}; }

void recordGenericStruct(NodeId decl) { genericTables.genericStructs[node(decl).text] = decl; }

void recordGenericFunction(NodeId decl) {
  genericTables.genericFunctions[node(decl).text] = decl;
  genericTables.genericFunctionOrder.push_back(decl);
}

NodeId genericStructDecl(const char* name) {
  auto it = genericTables.genericStructs.find(name);
  return it == genericTables.genericStructs.end() ? kNoNode : it->second;
}

NodeId genericFunctionDecl(const char* name) {
  auto it = genericTables.genericFunctions.find(name);
  return it == genericTables.genericFunctions.end() ? kNoNode : it->second;
}

void bindTypeParam(const char* name, TypeId t) {
  TypeBinding& b = genericTables.binding;
  if (static_cast<int64_t>(b.names.size()) >= kMaxTypeParams) {
    errorAtNode(kNoNode, "타입 매개변수는 16개까지입니다");
  }
  b.names.push_back(name);
  b.types.push_back(t);
}

TypeId boundType(const char* name) {
  const TypeBinding& b = genericTables.binding;
  for (size_t i = 0; i < b.names.size(); ++i) {
    if (std::string_view(b.names[i]) == name) return b.types[i];
  }
  return kNoType;
}

// Instances are not made yet: every use of a generic stops here with its name.
TypeId instantiateStruct(NodeId typeNode) {
  errorAtNode(typeNode, "제네릭 묶음은 아직 쓸 수 없습니다: '%s'", node(typeNode).text);
}

SymbolId instantiateExplicit(NodeId ref) {
  errorAtNode(ref, "제네릭 함수는 아직 쓸 수 없습니다: '%s'", node(ref).text);
}

SymbolId inferAndInstantiate(NodeId decl, const std::vector<NodeId>&, NodeId call) {
  errorAtNode(call, "제네릭 함수는 아직 쓸 수 없습니다: '%s'", node(decl).text);
}

}  // namespace sop
