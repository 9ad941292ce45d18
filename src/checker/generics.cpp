// The generic tables, the type-parameter binding, instance names and the making of struct
// and function instances.
#include "checker/generics.h"

#include <string>

#include "checker/checking.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/text_arena.h"

namespace sop {

// Shared by all generic code: the declarations by name, the instances made so far, the queue of
// function instances and the one current binding. Whoever replaces the binding has to save it
// first and put it back.
GenericTables genericTables;

namespace {

// Counts the terminating zero, so the text below is cut to at most 63 bytes.
constexpr size_t kCountBuffer = 64;

// A declaration keeps its type parameters in its second list; i must be below list2Count.
const char* typeParamName(NodeId decl, int64_t i) {
  return node(childAt(node(decl).list2Start, i)).text;
}

// "이름(T1, T2)": equal types print equally, so the text is the key of an instance.
std::string instanceName(const char* generic, const std::vector<TypeId>& args) {
  // For example, 쌍 with 정수 and 문자 gives "쌍(정수, 문자)".
  std::string name = generic;
  name += '(';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) name += ", ";
    name += typeName(args[i]);
  }
  name += ')';
  return name;
}

[[noreturn]] void reportRunawayInstance(NodeId at, const char* generic) {
  errorAtNode(at, "제네릭 인스턴스가 너무 깊게 중첩됩니다: '%s'", generic);
}

// Only a generic that instantiates itself with ever larger types gets names this long.
void checkNameLength(const std::string& name, NodeId at, const char* generic) {
  if (name.size() > kMaxInstanceName) reportRunawayInstance(at, generic);
}

// The type arguments written in a GenericType or GenericFuncRef, in the current binding.
std::vector<TypeId> resolveTypeArguments(NodeId n) {
  // Must run before bindTypeParams replaces the binding: inside an instance where T is 정수, a
  // written 쌍(T) has to resolve T to 정수 first.
  const Node& written = node(n);
  std::vector<TypeId> args;
  args.reserve(static_cast<size_t>(written.listCount));
  for (int64_t i = 0; i < written.listCount; ++i) {
    args.push_back(resolveType(childAt(written.listStart, i)));
  }
  return args;
}

void checkTypeArgumentCount(NodeId at, NodeId decl, size_t given) {
  int64_t expected = node(decl).list2Count;
  if (static_cast<int64_t>(given) == expected) return;
  std::string counts = formatText("%lld개여야 합니다 (%lld개 있음)",
                                  static_cast<long long>(expected), static_cast<long long>(given));
  if (counts.size() >= kCountBuffer) counts.resize(kCountBuffer - 1);
  errorAtNode(at, "'%s'의 타입 인자는 %s", node(decl).text, counts.c_str());
}

// A fresh binding of the declaration's type parameters, in order.
void bindTypeParams(NodeId decl, const std::vector<TypeId>& types) {
  // Drops whatever was bound before, so a T of the surrounding generic cannot leak in. There may
  // be no more types than parameters, which checkTypeArgumentCount ensures for written arguments.
  genericTables.binding = TypeBinding{};
  for (size_t i = 0; i < types.size(); ++i) {
    bindTypeParam(typeParamName(decl, static_cast<int64_t>(i)), types[i]);
  }
}

// The bound type of each type parameter, in declaration order.
std::vector<TypeId> boundTypeParams(NodeId decl, NodeId errorNode) {
  const Node& d = node(decl);
  std::vector<TypeId> types;
  types.reserve(static_cast<size_t>(d.list2Count));
  for (int64_t i = 0; i < d.list2Count; ++i) {
    TypeId t = boundType(typeParamName(decl, i));
    // Happens when inference found no argument to fix the parameter, for instance one that appears
    // only in the return type.
    if (t == kNoType) {
      errorAtNode(errorNode,
                  "타입 매개변수 '%s'을(를) 정할 수 없습니다 — '%s(타입)(...)'처럼 명시하세요",
                  typeParamName(decl, i), d.text);
    }
    types.push_back(t);
  }
  return types;
}

TypeId makeStructInstance(NodeId decl, const char* name, const std::vector<TypeId>& args) {
  TypeId t = newStruct(name, node(decl).flag1 != 0);
  setInstanceArguments(t, node(decl).text, args);
  // Entered before the fields are resolved, so a field may refer to it through a reference.
  genericTables.structInstances.emplace(name, t);
  // The fields are resolved under this struct's arguments alone. Completing a field may make
  // another struct instance, which does the same in turn, so each level restores what it found.
  TypeBinding saved = std::move(genericTables.binding);
  bindTypeParams(decl, args);
  // Counts the structs being completed inside one another; instantiateStruct compares it with the
  // limit, so the increment and decrement must stay paired.
  ++genericTables.structDepth;
  completeStruct(decl, t);
  --genericTables.structDepth;
  genericTables.binding = std::move(saved);
  return t;
}

}  // namespace

void resetGenerics() { genericTables = GenericTables{}; }

void recordGenericStruct(NodeId decl) { genericTables.genericStructs[node(decl).text] = decl; }

// The map answers lookups by name, while the vector keeps the order of declaration.
void recordGenericFunction(NodeId decl) {
  genericTables.genericFunctions[node(decl).text] = decl;
  genericTables.genericFunctionOrder.push_back(decl);
}

// kNoNode tells the caller that the name is not a generic struct; it is not an error here.
NodeId genericStructDecl(const char* name) {
  auto it = genericTables.genericStructs.find(name);
  return it == genericTables.genericStructs.end() ? kNoNode : it->second;
}

NodeId genericFunctionDecl(const char* name) {
  auto it = genericTables.genericFunctions.find(name);
  return it == genericTables.genericFunctions.end() ? kNoNode : it->second;
}

// Appends without looking for an earlier entry. Since boundType returns the first match, a second
// binding of the same name would have no effect, and unify tests for one beforehand.
void bindTypeParam(const char* name, TypeId t) {
  TypeBinding& b = genericTables.binding;
  if (static_cast<int64_t>(b.names.size()) >= kMaxTypeParams) {
    errorAtNode(kNoNode, "타입 매개변수는 16개까지입니다");
  }
  b.names.push_back(name);
  b.types.push_back(t);
}

// Names are compared by their text, and kNoType means not bound yet.
TypeId boundType(const char* name) {
  const TypeBinding& b = genericTables.binding;
  for (size_t i = 0; i < b.names.size(); ++i) {
    if (std::string_view(b.names[i]) == name) return b.types[i];
  }
  return kNoType;
}

// Resolves and validates the written arguments, then returns the instance of that name or makes
// it.
TypeId instantiateStruct(NodeId typeNode) {
  const char* generic = node(typeNode).text;
  NodeId decl = genericStructDecl(generic);
  if (decl == kNoNode) errorAtNode(typeNode, "제네릭 묶음이 아닙니다: '%s'", generic);
  std::vector<TypeId> args = resolveTypeArguments(typeNode);
  checkTypeArgumentCount(typeNode, decl, args.size());
  for (TypeId a : args) {
    if (isVoid(a)) errorAtNode(typeNode, "타입 인자는 '공허'일 수 없습니다");
  }
  std::string name = instanceName(generic, args);
  auto found = genericTables.structInstances.find(name);
  // The instance found may still be having its fields resolved, which is how a struct refers to
  // itself. The lookup precedes the limits, so reusing an instance never counts against them.
  if (found != genericTables.structInstances.end()) return found->second;
  checkNameLength(name, typeNode, generic);
  if (genericTables.structDepth >= kMaxInstanceDepth) reportRunawayInstance(typeNode, generic);
  return makeStructInstance(decl, saveText(name), args);
}

// The arguments are resolved in the caller's binding, and only then is the binding switched to the
// function's own parameters; it is put back once the instance exists.
SymbolId instantiateExplicit(NodeId ref) {
  const char* generic = node(ref).text;
  NodeId decl = genericFunctionDecl(generic);
  if (decl == kNoNode) errorAtNode(ref, "제네릭 함수가 아닙니다: '%s'", generic);
  std::vector<TypeId> args = resolveTypeArguments(ref);
  checkTypeArgumentCount(ref, decl, args.size());
  TypeBinding saved = std::move(genericTables.binding);
  bindTypeParams(decl, args);
  SymbolId instance = instantiateFunction(decl, ref);
  genericTables.binding = std::move(saved);
  return instance;
}

// Takes its type arguments from the current binding, which the caller has set from written or
// inferred types. Equal arguments give the same name and so the same symbol.
SymbolId instantiateFunction(NodeId decl, NodeId errorNode) {
  const char* generic = node(decl).text;
  std::vector<TypeId> types = boundTypeParams(decl, errorNode);
  std::string name = instanceName(generic, types);
  auto found = genericTables.functionInstances.find(name);
  if (found != genericTables.functionInstances.end()) return found->second;
  checkNameLength(name, errorNode, generic);
  // One deeper than the instance being worked on. The depth is stored in the queue entry, so a
  // chain of instances that keeps creating new ones reaches the limit.
  int64_t depth = genericTables.instanceDepth + 1;
  if (depth > kMaxInstanceDepth) reportRunawayInstance(errorNode, generic);
  if (static_cast<int64_t>(genericTables.instanceQueue.size()) >= kMaxFunctionInstances) {
    errorAtNode(errorNode, "제네릭 함수 인스턴스가 너무 많습니다 (%lld개까지): '%s'",
                static_cast<long long>(kMaxFunctionInstances), generic);
  }

  const char* saved = saveText(name);
  // The copy takes the checker's annotations, so the generic declaration stays clean for the next
  // instance.
  NodeId copy = cloneTree(decl);
  Node& c = node(copy);
  c.text = saved;
  // Without type parameters the copy is an ordinary function to the signature check, named after
  // the instance.
  c.list2Start = -1;
  c.list2Count = 0;
  // Rebinds in declaration order, since inference may have bound the parameters in the order it
  // met them.
  bindTypeParams(decl, types);
  SymbolId f = checkFunctionSignature(copy);  // also records "정의" and joins definedFunctions
  genericTables.functionInstances.emplace(saved, f);
  // The entry carries its own binding and depth, because the callers restore theirs as soon as
  // this returns. The instance is already in the map, so a recursive call finds it instead of
  // making another.
  genericTables.instanceQueue.push_back(FunctionInstance{copy, f, genericTables.binding, depth});
  return f;
}

namespace {
// The initialiser registers resetGenerics at program start; the variable itself is not read.
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Checker, resetGenerics);
}  // namespace

}  // namespace sop
