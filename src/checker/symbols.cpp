#include "checker/symbols.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "checker/generics.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"

namespace sop {

SymbolTable symbolTable;

namespace {

using Scope = std::unordered_map<std::string_view, SymbolId>;

// The scope stack keeps its popped dictionaries for reuse, so entering a block does not
// allocate once the stack has been that deep before.
struct ScopeStack {
  std::vector<Scope> scopes;
  int64_t depth = 0;
};

ScopeStack scopeStack;

// Function symbols by the part of their name after the last "_", for the verb resolution's
// search of type-prefixed names; and all function symbols, for forms that contain "_".
struct FunctionSuffixes {
  std::unordered_map<std::string_view, std::vector<SymbolId>> byLastPart;
  std::vector<SymbolId> all;
};

FunctionSuffixes functionSuffixes;

// Symbols of declarations that failed (with several errors allowed): a use of one ends the
// check of the using declaration without another report.
std::unordered_set<SymbolId> poisonedSymbols;

SymbolId unlessPoisoned(SymbolId id) {
  if (!poisonedSymbols.empty() && poisonedSymbols.count(id)) throw DiagnosticRecorded{};
  return id;
}

constexpr const char* kReservedVerbs[] = {"증가", "감소", "증가하다", "감소하다"};

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void resetSymbols() {
  symbolTable = SymbolTable{};
  for (Scope& s : scopeStack.scopes) s.clear();
  scopeStack.depth = 0;
  functionSuffixes = FunctionSuffixes{};
  poisonedSymbols.clear();
}

SymbolId newSymbol(SymbolKind kind, const char* name, TypeId type) {
  Symbol s;
  s.kind = kind;
  s.name = name;
  s.type = type;
  symbolTable.symbols.push_back(s);
  SymbolId id{symbolCount() - 1};
  if (kind == SymbolKind::Function) {
    functionSuffixes.all.push_back(id);
    if (const char* underscore = std::strrchr(name, '_')) {
      functionSuffixes.byLastPart[std::string_view(underscore + 1)].push_back(id);
    }
  }
  return id;
}

Symbol& symbolAt(SymbolId id) {
  if (id < 0 || id >= symbolCount()) {
    internalError("심볼 번호 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(id));
  }
  return symbolTable.symbols[static_cast<size_t>(id)];
}

void functionsEndingWith(const char* form, std::vector<SymbolId>& out) {
  if (std::strchr(form, '_') == nullptr) {
    auto it = functionSuffixes.byLastPart.find(form);
    if (it != functionSuffixes.byLastPart.end()) {
      for (SymbolId id : it->second) out.push_back(unlessPoisoned(id));
    }
    return;
  }
  std::string wanted = std::string("_") + form;
  for (SymbolId id : functionSuffixes.all) {
    if (endsWith(symbolAt(id).name, wanted)) out.push_back(unlessPoisoned(id));
  }
}

void pushScope() {
  if (scopeStack.depth == static_cast<int64_t>(scopeStack.scopes.size())) {
    scopeStack.scopes.emplace_back();
  }
  ++scopeStack.depth;
}

void popScope() {
  if (scopeStack.depth <= 0) internalError("닫을 범위가 없습니다");
  scopeStack.scopes[static_cast<size_t>(--scopeStack.depth)].clear();
}

// The place where an earlier symbol was declared, as a related place of the next report.
void pointAtDeclaration(SymbolId earlier) {
  NodeId decl = symbolAt(earlier).declNode;
  const std::vector<std::string>& files = sourceFilePaths();
  if (decl < 0) return;
  const Node& n = node(decl);
  if (n.fileIndex < 0 || n.fileIndex >= static_cast<int64_t>(files.size())) return;
  addRelatedToNextReport(
      {placeAt(files[static_cast<size_t>(n.fileIndex)], n.line, n.column), "처음 선언한 곳"});
}

void declare(const char* name, SymbolId symbol, NodeId at) {
  if (scopeStack.depth == 0) internalError("열린 범위가 없습니다");
  Scope& inner = scopeStack.scopes[static_cast<size_t>(scopeStack.depth - 1)];
  auto [bound, added] = inner.emplace(name, symbol);
  if (added) return;
  pointAtDeclaration(bound->second);
  errorAtNode(at, "'%s'은(는) 이미 선언되었습니다", name);
}

SymbolId lookup(const char* name) {
  std::string_view key(name);
  for (int64_t d = scopeStack.depth - 1; d >= 0; --d) {
    const Scope& s = scopeStack.scopes[static_cast<size_t>(d)];
    auto it = s.find(key);
    if (it != s.end()) return unlessPoisoned(it->second);
  }
  return kNoSymbol;
}

SymbolId lookupGlobal(const char* name) { return unlessPoisoned(boundGlobal(name)); }

SymbolId boundGlobal(const char* name) {
  if (scopeStack.depth == 0) return kNoSymbol;
  const Scope& s = scopeStack.scopes[0];
  auto it = s.find(name);
  return it == s.end() ? kNoSymbol : it->second;
}

void visibleNames(std::vector<std::string_view>& out) {
  for (int64_t d = scopeStack.depth - 1; d >= 0; --d) {
    for (const auto& [name, id] : scopeStack.scopes[static_cast<size_t>(d)]) out.push_back(name);
  }
}

void popScopesTo(int64_t depth) {
  while (scopeStack.depth > depth) popScope();
}

void poisonName(const char* name, SymbolId firstNew) {
  SymbolId s = boundGlobal(name);
  if (s != kNoSymbol && s < firstNew) return;  // an earlier declaration's: a duplicate failed
  if (s == kNoSymbol) {
    s = newSymbol(SymbolKind::Variable, name, kNoType);
    scopeStack.scopes[0].emplace(name, s);
  }
  poisonedSymbols.insert(s);
}

void poisonSymbolsFrom(SymbolId firstNew) {
  for (SymbolId s = firstNew; s < symbolCount(); ++s) poisonedSymbols.insert(s);
}

void checkDeclarableName(const char* name, NodeId at) {
  for (const char* verb : kReservedVerbs) {
    if (std::strcmp(verb, name) == 0) errorAtNode(at, "'%s'은(는) 예약된 동사 이름입니다", name);
  }
  if (genericFunctionDecl(name) != kNoNode || genericStructDecl(name) != kNoNode) {
    errorAtNode(at, "'%s'은(는) 이미 선언되었습니다", name);
  }
}

NodeId paramNode(SymbolId function, int64_t i) {
  const Symbol& f = symbolAt(function);
  return NodeId{symbolTable.paramAndLocalList[static_cast<size_t>(f.paramsStart + i)]};
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Checker, resetSymbols);
}  // namespace

}  // namespace sop
