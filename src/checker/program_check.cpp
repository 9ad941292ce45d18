// The checker's entry and the declarations: types, enumerations, aliases, globals, function
// signatures (with the rules for 시작하기), function bodies and local variables.
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "checker/call_index.h"
#include "checker/checker.h"
#include "checker/checking.h"
#include "checker/generics.h"
#include "lexer/diagnostics.h"
#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

// A repeated type parameter would make every instance bind only its first argument.
void checkTypeParamNames(NodeId decl) {
  // Each name is compared with those before it, so the later one of a pair is the one reported: in
  // a list T, U, T the third meets the first.
  const Node& n = node(decl);
  for (int64_t i = 0; i < n.list2Count; ++i) {
    const char* name = node(childAt(n.list2Start, i)).text;
    for (int64_t j = 0; j < i; ++j) {
      if (std::strcmp(node(childAt(n.list2Start, j)).text, name) == 0) {
        errorAtNode(decl, "타입 매개변수 이름이 중복됩니다: '%s'", name);
      }
    }
  }
}

// Types and 나열 values share the global names with the generics declared before them.
void checkNotGenericName(const char* name, NodeId at) {
  // declare compares a name only with the innermost scope, so a clash with the tables of generics
  // needs this separate test.
  if (genericStructDecl(name) != kNoNode || genericFunctionDecl(name) != kNoNode) {
    errorAtNode(at, "'%s'은(는) 이미 선언되었습니다", name);
  }
}

// Only the name and the type parameter names are tested here; the fields stay unresolved, since
// their types depend on the arguments of an instance. The clash test must come before
// recordGenericStruct, or the declaration would find itself.
void declareGenericStruct(NodeId decl) {
  const char* name = node(decl).text;
  if (genericStructDecl(name) != kNoNode || genericFunctionDecl(name) != kNoNode ||
      lookupGlobal(name) != kNoSymbol) {
    errorAtNode(decl, "'%s'은(는) 이미 선언되었습니다", name);
  }
  checkTypeParamNames(decl);
  recordGenericStruct(decl);
}

void declareGenericFunction(NodeId decl) {
  const char* name = node(decl).text;
  if (genericFunctionDecl(name) != kNoNode || lookupGlobal(name) != kNoSymbol) {
    errorAtNode(decl, "'%s'은(는) 이미 선언되었습니다", name);
  }
  checkDeclarableName(name, decl);
  checkTestShape(decl, 0, kNoType);
  checkTypeParamNames(decl);
  recordGenericFunction(decl);
}

// The work is split in two: the type and its name come first, then completeStruct resolves the
// fields and computes the layout.
void checkStructDecl(NodeId decl) {
  const Node& n = node(decl);
  checkNotGenericName(n.text, decl);
  TypeId t = newStruct(n.text, n.flag1 != 0);
  // Declared before the fields are resolved, so a field may refer to it through a reference.
  declare(n.text, newSymbol(SymbolKind::TypeName, n.text, t), decl);
  completeStruct(decl, t);
}

// The enumeration's name is just another name for the integer type, and its values are integer
// constants declared in the same scope as the type, not inside it. Two enumerations therefore
// cannot share a value name.
void checkEnumDecl(NodeId decl) {
  const Node& n = node(decl);
  checkNotGenericName(n.text, decl);
  declare(n.text, newSymbol(SymbolKind::TypeName, n.text, kInteger), decl);
  for (int64_t i = 0; i < n.listCount; ++i) {
    NodeId entry = childAt(n.listStart, i);
    const char* name = node(entry).text;
    checkNotGenericName(name, entry);
    SymbolId value = newSymbol(SymbolKind::Constant, name, kInteger);
    // A value is its position in the list, so three entries get 0, 1 and 2.
    symbolAt(value).enumValue = i;
    declare(name, value, entry);
  }
}

void checkAliasDecl(NodeId decl) {
  const Node& n = node(decl);
  // The target is resolved before the alias is declared, so an alias cannot refer to itself. The
  // symbol carries the target's own TypeId, which makes both names the same type.
  TypeId t = resolveType(n.child1);
  checkNotGenericName(n.text, decl);
  declare(n.text, newSymbol(SymbolKind::TypeName, n.text, t), decl);
}

// Puts a folded constant into the symbol's initial data. An integer given to a floating variable
// is converted here: 3 becomes kInitFloat with the bits of 3.0, since a reader of initValue goes
// by initKind and would otherwise take the integer's bits for a double.
void storeFolded(Symbol& s, const FoldedValue& v, TypeId t) {
  if (v.kind == kInitInteger && isFloat(t)) {
    s.initKind = kInitFloat;
    s.initValue = std::bit_cast<int64_t>(static_cast<double>(v.integer));
    return;
  }
  s.initKind = v.kind;
  s.initValue = v.kind == kInitFloat ? std::bit_cast<int64_t>(v.real) : v.integer;
  s.initText = v.text;
}

// Shared by global and local variables. The resolved type is also left in the node's checkedType
// for later readers.
TypeId resolveVariableType(NodeId decl) {
  Node& n = node(decl);
  TypeId t = resolveType(n.child1);
  if (isVoid(t)) errorAtNode(decl, "변수의 타입은 '공허'일 수 없습니다");
  n.checkedType = t;
  return t;
}

// For variables whose value must be known before the program runs: globals and static locals.
// Without an initialiser the symbol keeps initKind 0; otherwise foldConstant must reduce the
// expression to a constant of type t.
void checkStaticInitialiser(NodeId decl, SymbolId s, TypeId t) {
  Node& n = node(decl);
  if (n.child2 == kNoNode) return;
  if (isArray(t) || isStruct(t)) errorAtNode(decl, "배열·묶음 변수는 초기화식을 가질 수 없습니다");
  storeFolded(symbolAt(s), foldConstant(n.child2, t), t);
}

// Handles one top-level declaration. Types, globals and signatures are finished at once, while
// functions with a body are only collected in bodies, so that checkProgram can check them when all
// global names are known.
void checkDeclaration(NodeId decl, std::vector<SymbolId>& bodies) {
  const Node& n = node(decl);
  switch (n.kind) {
    case NodeKind::StructDecl:
      if (n.list2Count > 0) {
        declareGenericStruct(decl);
      } else {
        checkStructDecl(decl);
      }
      return;
    case NodeKind::FuncDecl:
      if (n.list2Count > 0) {
        declareGenericFunction(decl);
        return;
      }
      // The signature is checked for external functions too; only the push depends on there being
      // a body in child2.
      if (SymbolId f = checkFunctionSignature(decl); n.child2 != kNoNode) bodies.push_back(f);
      return;
    case NodeKind::EnumDecl: checkEnumDecl(decl); return;
    case NodeKind::AliasDecl: checkAliasDecl(decl); return;
    case NodeKind::VarDecl: checkGlobalVariable(decl); return;
    default: return;
  }
}

// Recovery, when several errors are allowed: a report below the limit (or the use of a
// poisoned name) ends only the check of one declaration or one function body. The state that
// a check leaves half-way is put back to what it is between two bodies.
void endFailedCheck() {
  popScopesTo(1);
  symbolTable.currentFunction = kNoSymbol;
  symbolTable.currentLocals.clear();
  symbolTable.loopDepth = 0;
  symbolTable.switchDepth = 0;
  genericTables.binding = TypeBinding{};
  genericTables.instanceDepth = 0;
  genericTables.structDepth = 0;
}

template <class Check>
bool recovering(Check check) {
  try {
    check();
    return true;
  } catch (const DiagnosticRecorded&) {
    endFailedCheck();
    return false;
  }
}

// The names a top-level declaration binds in the global scope.
void boundNames(NodeId decl, std::vector<const char*>& names) {
  const Node& n = node(decl);
  switch (n.kind) {
    case NodeKind::EnumDecl:
      for (int64_t i = 0; i < n.listCount; ++i) names.push_back(node(childAt(n.listStart, i)).text);
      [[fallthrough]];
    case NodeKind::StructDecl:
    case NodeKind::FuncDecl:
    case NodeKind::AliasDecl:
    case NodeKind::VarDecl: names.push_back(n.text); return;
    default: return;
  }
}

// A declaration that fails leaves its names known but poisoned: the declarations that use
// them are skipped without a report of their own.
void checkDeclarationRecovering(NodeId decl, std::vector<SymbolId>& bodies) {
  SymbolId firstNew{symbolCount()};
  size_t bodyCount = bodies.size();
  if (recovering([&] { checkDeclaration(decl, bodies); })) return;
  bodies.resize(bodyCount);
  poisonSymbolsFrom(firstNew);
  std::vector<const char*> names;
  boundNames(decl, names);
  for (const char* name : names) poisonName(name, firstNew);
}

void checkInstanceBodies() {
  // Checking one instance body may queue more instances.
  for (size_t i = 0; i < genericTables.instanceQueue.size(); ++i) {
    // A copy of the entry: checking the body may grow the queue.
    FunctionInstance instance = genericTables.instanceQueue[i];
    genericTables.binding = std::move(instance.binding);
    genericTables.instanceDepth = instance.depth;
    recovering([&] { checkFunctionBody(instance.symbol); });
    genericTables.binding = TypeBinding{};
    genericTables.instanceDepth = 0;
  }
}

void findEntry() {
  SymbolId entry = lookupGlobal(entryFunctionName());
  if (entry == kNoSymbol || symbolAt(entry).kind != SymbolKind::Function ||
      symbolAt(entry).isExternal) {
    if (testMode) internalError("시험 시작 루틴이 없습니다");
    errorAtNode(kNoNode, "'시작하기' 함수가 없습니다");
  }
  symbolTable.entryFunction = entry;
}

bool isEntryName(const char* name) { return std::strcmp(name, "시작하기") == 0; }

void checkEntrySignature(NodeId decl, const std::vector<TypeId>& params, TypeId ret) {
  const Node& n = node(decl);
  if (n.child2 == kNoNode) errorAtNode(decl, "'시작하기'는 외부 함수일 수 없습니다");
  bool argcArgv = params.size() == 2 && isInteger(params[0]) && isReference(params[1]);
  if (!params.empty() && !argcArgv) {
    errorAtNode(decl, "'시작하기'는 매개변수가 없거나 (정수 argc, 문자열 참조 argv)여야 합니다");
  }
  if (ret != kNoType && !isInteger(ret))
    errorAtNode(decl, "'시작하기'의 반환 타입은 정수여야 합니다");
}

// The names of a field or parameter list met so far. Programs have short lists, which are
// searched; a list grown long goes into a hash set, so a huge one is not quadratic.
class EarlierNames {
 public:
  // True when `name` came before; it counts as met from now on.
  bool repeats(const char* name) {
    // Names 1 to 32 are compared one by one and kept in names_. The 33rd call finds names_ full,
    // copies it into set_, and from then on only the set is used and names_ stops growing.
    constexpr size_t kSearched = 32;
    if (set_.empty() && names_.size() < kSearched) {
      for (std::string_view earlier : names_)
        if (earlier == name) return true;
      names_.push_back(name);
      return false;
    }
    if (set_.empty()) set_.insert(names_.begin(), names_.end());
    // insert reports false in second when the name was there already. Both containers hold views,
    // so the text of the names must outlive this object.
    return !set_.insert(name).second;
  }

 private:
  std::vector<std::string_view> names_;
  std::unordered_set<std::string_view> set_;
};

}  // namespace

void checkProgram(const std::vector<NodeId>& declarations) {
  resetSymbols();
  resetGenerics();
  resetCallIndex();
  pushScope();  // the global scope
  std::vector<SymbolId> bodies;
  for (NodeId decl : declarations) checkDeclarationRecovering(decl, bodies);
  for (SymbolId f : bodies) recovering([f] { checkFunctionBody(f); });
  checkInstanceBodies();
  recovering([] {
    if (collectRisks) scanParameterGroups();
    findEntry();
  });
  finishDiagnostics();
}

// Resolves the fields of decl and lays them out in the already created type t. Fields are
// collected in source order and handed to layoutStruct together, which fails when the struct grows
// too large.
void completeStruct(NodeId decl, TypeId t) {
  const Node& n = node(decl);
  std::vector<FieldId> fields;
  fields.reserve(static_cast<size_t>(n.listCount));
  EarlierNames names;
  for (int64_t i = 0; i < n.listCount; ++i) {
    const Node& item = node(childAt(n.listStart, i));
    if (names.repeats(item.text)) errorAtNode(decl, "필드 이름이 중복됩니다: '%s'", item.text);
    TypeId ft = resolveType(item.child1);
    // A struct that is not complete has no known size, so it cannot be a field by value. This is
    // also what refuses a struct that contains itself, while a reference to itself passes.
    if (isVoid(ft) || (isStruct(ft) && !typeAt(ft).isComplete)) {
      errorAtNode(decl, "필드 '%s'의 타입이 올바르지 않습니다", item.text);
    }
    fields.push_back(addField(item.text, ft));
  }
  if (!layoutStruct(t, fields)) errorAtNode(decl, "묶음이 너무 큽니다: '%s'", n.text);
}

// The initialiser is folded before the name is declared, so a global cannot use itself in its own
// initial value.
void checkGlobalVariable(NodeId decl) {
  TypeId t = resolveVariableType(decl);
  Node& n = node(decl);
  SymbolId s = newSymbol(SymbolKind::Variable, n.text, t);
  symbolAt(s).isConst = n.flag2 ? 1 : 0;
  symbolAt(s).declNode = decl;
  checkStaticInitialiser(decl, s, t);
  checkDeclarableName(n.text, decl);
  declare(n.text, s, decl);
  symbolTable.globalVariables.push_back(s);
  n.symbol = s;
}

SymbolId checkFunctionSignature(NodeId decl) {
  const Node& n = node(decl);
  int64_t paramsStart = static_cast<int64_t>(symbolTable.paramAndLocalList.size());
  std::vector<TypeId> params;
  params.reserve(static_cast<size_t>(n.listCount));
  EarlierNames names;
  for (int64_t i = 0; i < n.listCount; ++i) {
    NodeId p = childAt(n.listStart, i);
    TypeId t = decay(resolveType(node(p).child1));
    if (isVoid(t)) errorAtNode(p, "매개변수의 타입은 '공허'일 수 없습니다");
    if (names.repeats(node(p).text)) {
      errorAtNode(p, "매개변수 이름이 중복됩니다: '%s'", node(p).text);
    }
    node(p).checkedType = t;
    symbolTable.paramAndLocalList.push_back(p);
    params.push_back(t);
  }
  TypeId ret = kNoType;
  if (n.child1 != kNoNode) {
    ret = resolveType(n.child1);
    if (isVoid(ret)) ret = kNoType;
    if (ret != kNoType && isArray(ret))
      errorAtNode(decl, "함수는 배열을 값으로 반환할 수 없습니다");
  }
  bool external = n.child2 == kNoNode;
  if (external) {
    bool aggregate = ret != kNoType && isAggregate(ret);
    for (TypeId p : params) aggregate = aggregate || isAggregate(p);
    if (aggregate)
      errorAtNode(decl, "외부 함수는 묶음·조각을 값으로 주고받을 수 없습니다 (참조로)");
  }
  TypeId fnType = functionType(params, ret, n.flag1 != 0);
  checkDeclarableName(n.text, decl);
  if (isEntryName(n.text)) checkEntrySignature(decl, params, ret);
  checkTestShape(decl, params.size(), ret);
  if (collectCalls) recordCall(decl, "정의 %s %s", positionText(decl).c_str(), n.text);
  SymbolId f = newSymbol(SymbolKind::Function, n.text, fnType);
  Symbol& s = symbolAt(f);
  s.declNode = decl;
  s.paramsStart = paramsStart;
  s.paramCount = n.listCount;
  s.isExternal = external ? 1 : 0;
  s.importName = n.text2;
  s.dllName = n.text3;
  declare(n.text, f, decl);
  (external ? symbolTable.externalFunctions : symbolTable.definedFunctions).push_back(f);
  Node& d = node(decl);
  d.symbol = f;
  d.checkedType = fnType;
  return f;
}

// Needs the signature to be checked first, since it reads the parameter types from checkedType.
// Parameters become variables in a new scope, which the body shares because checkBlock is told not
// to open another; a local at the top level of the body therefore cannot repeat a parameter's
// name.
void checkFunctionBody(SymbolId f) {
  symbolTable.currentFunction = f;
  pushScope();
  symbolTable.currentLocals.clear();
  const Symbol& fn = symbolAt(f);
  for (int64_t i = 0; i < fn.paramCount; ++i) {
    NodeId p = paramNode(f, i);
    Node& param = node(p);
    SymbolId s = newSymbol(SymbolKind::Variable, param.text, param.checkedType);
    symbolAt(s).storage = StorageClass::Param;
    symbolAt(s).declNode = p;
    declare(param.text, s, p);
    param.symbol = s;
  }
  symbolTable.loopDepth = 0;
  symbolTable.switchDepth = 0;
  NodeId body = node(fn.declNode).child2;
  checkBlock(body, false);
  // Asked only after checkBlock, because the analysis reads symbols from the checked tree.
  // Functions without a return value may run off their end.
  if (typeAt(fn.type).returnType != kNoType && !alwaysTerminates(body)) {
    errorAtNode(fn.declNode, "'%s': 값을 반환하지 않는 경로가 있습니다", fn.name);
  }
  Symbol& done = symbolAt(f);
  // Locals are gathered in currentLocals and appended in one piece at the end, so nothing added to
  // the shared list while the body is checked can split their run.
  done.localsStart = static_cast<int64_t>(symbolTable.paramAndLocalList.size());
  done.localCount = static_cast<int64_t>(symbolTable.currentLocals.size());
  symbolTable.paramAndLocalList.insert(symbolTable.paramAndLocalList.end(),
                                       symbolTable.currentLocals.begin(),
                                       symbolTable.currentLocals.end());
  popScope();
  symbolTable.currentFunction = kNoSymbol;
}

void checkLocalVariable(NodeId decl) {
  TypeId t = resolveVariableType(decl);
  Node& n = node(decl);
  checkDeclarableName(n.text, decl);
  SymbolId s;
  // A static local is treated like a global: its initialiser must be constant and its symbol goes
  // to globalVariables, not to currentLocals.
  if (n.flag1) {
    if (n.child2 != kNoNode && (isArray(t) || isStruct(t))) {
      errorAtNode(decl, "배열·묶음 변수는 초기화식을 가질 수 없습니다");
    }
    int64_t counter = ++symbolTable.staticCounter;
    // Not cut to a fixed buffer: a generic instance's name can be long, and only the counter
    // at the end keeps two statics apart.
    std::string name = formatText("%s.%s.%lld", symbolAt(symbolTable.currentFunction).name, n.text,
                                  static_cast<long long>(counter));
    // The symbol keeps a bare pointer to its name, so the text is saved in longer-lived storage
    // before the local string is destroyed.
    s = newSymbol(SymbolKind::Variable, saveText(name), t);
    symbolAt(s).storage = StorageClass::Static;
    symbolAt(s).isConst = n.flag2 ? 1 : 0;
    symbolAt(s).declNode = decl;
    checkStaticInitialiser(decl, s, t);
    symbolTable.globalVariables.push_back(s);
    node(decl).child2 = kNoNode;  // the value lives in the global's initial data
  } else {
    s = newSymbol(SymbolKind::Variable, n.text, t);
    symbolAt(s).storage = StorageClass::Local;
    symbolAt(s).isConst = n.flag2 ? 1 : 0;
    symbolAt(s).declNode = decl;
    if (n.child2 != kNoNode) {
      // Unlike a static, an ordinary local may be a struct with an initialiser; only arrays are
      // refused.
      if (isArray(t)) errorAtNode(decl, "배열 변수는 초기화식을 가질 수 없습니다");
      checkExpr(n.child2, t);
      // Any conversion to the variable's type is written back into the tree, so that later stages
      // see the converted value.
      n.child2 = coerce(n.child2, t, n.child2, "초기화");
    }
    symbolTable.currentLocals.push_back(s);
    if (n.flag2 && n.child2 == kNoNode) errorAtNode(decl, "상수는 선언과 함께 초기화해야 합니다");
  }
  // Declared after the initialiser, which therefore sees an outer binding of the same name.
  declare(n.text, s, decl);
  n.symbol = s;
}

}  // namespace sop
