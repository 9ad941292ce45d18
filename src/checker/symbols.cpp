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

// A short-string hash for names (a few syllables): eight bytes at a time, multiplied and
// folded. Scopes are looked up for every name the checker meets, and the standard hash spends
// more on mixing than a table of names needs.
struct NameHash {
  size_t operator()(std::string_view name) const {
    uint64_t h = 0x9E3779B97F4A7C15u ^ name.size();
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, name.data() + i, 8);
      h = (h ^ word) * 0xBF58476D1CE4E5B9u;
      h ^= h >> 31;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, name.data() + i, name.size() - i);
    h = (h ^ tail) * 0x94D049BB133111EBu;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Every name ever bound, each once, with its innermost binding. An open-addressing table of
// 8-byte slots (the name's index and a part of its hash) finds a name with one probe in most
// cases, without the node chase of a standard map.
class NameTable {
 public:
  struct Name {
    std::string_view text;
    int64_t innermost = -1;  // index into ScopeStack::bindings, or -1 when unbound
  };

  // The name's entry, or null when it was never bound.
  Name* find(std::string_view text) {
    if (names_.empty()) return nullptr;
    size_t h = NameHash{}(text);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index < 0) return nullptr;
      if (slot.tag == tagOf(h) && names_[static_cast<size_t>(slot.index)].text == text)
        return &names_[static_cast<size_t>(slot.index)];
    }
  }

  // The entry's index, made unbound when the name is new; `text` must outlive the table.
  int32_t findOrAdd(std::string_view text) {
    if (2 * (names_.size() + 1) > slots_.size()) grow();
    size_t h = NameHash{}(text);
    size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index < 0) break;
      if (slot.tag == tagOf(h) && names_[static_cast<size_t>(slot.index)].text == text)
        return slot.index;
    }
    slots_[i] = {static_cast<int32_t>(names_.size()), tagOf(h)};
    names_.push_back({text, -1});
    return slots_[i].index;
  }

  Name& at(int32_t index) { return names_[static_cast<size_t>(index)]; }
  void clear() { *this = NameTable{}; }

 private:
  struct Slot {
    int32_t index = -1;  // into names_, -1: empty
    uint32_t tag = 0;    // the hash's high half
  };
  static uint32_t tagOf(size_t h) { return static_cast<uint32_t>(uint64_t{h} >> 32); }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.index < 0) continue;
      size_t i = NameHash{}(names_[static_cast<size_t>(slot.index)].text) & mask_;
      while (slots_[i].index >= 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<Name> names_;
};

// All open scopes in one table: each name leads to its innermost binding, and a binding links
// to the one it hides. Bindings are kept in the order they were made, so closing a scope
// unbinds its names from the end, and a lookup hashes the name once however deep the scopes
// are.
struct Binding {
  int32_t name;   // into ScopeStack::names
  int32_t scope;  // 0: the global scope
  SymbolId symbol;
  int64_t hidden;  // the binding of the same name in an outer scope, or -1
};

struct ScopeStack {
  NameTable names;
  std::vector<Binding> bindings;
  std::vector<size_t> firstBinding;  // per open scope, its first entry in `bindings`
  int64_t depth() const { return static_cast<int64_t>(firstBinding.size()); }
};

ScopeStack scopeStack;

const Binding& bindingAt(int64_t b) { return scopeStack.bindings[static_cast<size_t>(b)]; }

// The binding of `name` in scope `scope`, or -1; bindings of one name run from inner to outer.
int64_t bindingIn(std::string_view name, int64_t scope) {
  NameTable::Name* entry = scopeStack.names.find(name);
  int64_t b = entry ? entry->innermost : -1;
  while (b >= 0 && bindingAt(b).scope > scope) b = bindingAt(b).hidden;
  return b >= 0 && bindingAt(b).scope == scope ? b : -1;
}

// Binds `name` in the innermost scope, which must not bind it yet.
void bind(int32_t name, SymbolId symbol) {
  NameTable::Name& entry = scopeStack.names.at(name);
  auto scope = static_cast<int32_t>(scopeStack.depth() - 1);
  scopeStack.bindings.push_back({name, scope, symbol, entry.innermost});
  entry.innermost = static_cast<int64_t>(scopeStack.bindings.size()) - 1;
}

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

constexpr std::string_view kReservedVerbs[] = {"증가", "감소", "증가하다", "감소하다"};

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void resetSymbols() {
  symbolTable = SymbolTable{};
  scopeStack.names.clear();
  scopeStack.bindings.clear();
  scopeStack.firstBinding.clear();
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

void symbolIdOutOfRange(SymbolId id) {
  internalError("심볼 번호 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(id));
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

void pushScope() { scopeStack.firstBinding.push_back(scopeStack.bindings.size()); }

void popScope() {
  if (scopeStack.firstBinding.empty()) internalError("닫을 범위가 없습니다");
  size_t first = scopeStack.firstBinding.back();
  scopeStack.firstBinding.pop_back();
  while (scopeStack.bindings.size() > first) {
    const Binding& b = scopeStack.bindings.back();
    scopeStack.names.at(b.name).innermost = b.hidden;
    scopeStack.bindings.pop_back();
  }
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
  if (scopeStack.depth() == 0) internalError("열린 범위가 없습니다");
  int32_t entry = scopeStack.names.findOrAdd(name);
  int64_t innermost = scopeStack.names.at(entry).innermost;
  if (innermost < 0 || bindingAt(innermost).scope != scopeStack.depth() - 1)
    return bind(entry, symbol);
  pointAtDeclaration(bindingAt(innermost).symbol);
  errorAtNode(at, "'%s'은(는) 이미 선언되었습니다", name);
}

SymbolId lookup(const char* name) {
  NameTable::Name* entry = scopeStack.names.find(name);
  if (!entry || entry->innermost < 0) return kNoSymbol;
  return unlessPoisoned(bindingAt(entry->innermost).symbol);
}

SymbolId lookupGlobal(const char* name) { return unlessPoisoned(boundGlobal(name)); }

SymbolId boundGlobal(const char* name) {
  int64_t b = bindingIn(name, 0);
  return b < 0 ? kNoSymbol : bindingAt(b).symbol;
}

void visibleNames(std::vector<std::string_view>& out) {
  for (size_t i = scopeStack.bindings.size(); i-- > 0;)
    out.push_back(scopeStack.names.at(scopeStack.bindings[i].name).text);
}

void popScopesTo(int64_t depth) {
  while (scopeStack.depth() > depth) popScope();
}

void poisonName(const char* name, SymbolId firstNew) {
  SymbolId s = boundGlobal(name);
  if (s != kNoSymbol && s < firstNew) return;  // an earlier declaration's: a duplicate failed
  if (s == kNoSymbol) {
    // Bound as the global scope's last name, which it is only while no inner scope is open
    // (a failed declaration's check has closed its scopes).
    if (scopeStack.depth() != 1) internalError("전역 범위 밖에서 이름을 막을 수 없습니다");
    s = newSymbol(SymbolKind::Variable, name, kNoType);
    bind(scopeStack.names.findOrAdd(name), s);
  }
  poisonedSymbols.insert(s);
}

void poisonSymbolsFrom(SymbolId firstNew) {
  for (SymbolId s = firstNew; s < symbolCount(); ++s) poisonedSymbols.insert(s);
}

void checkDeclarableName(const char* name, NodeId at) {
  std::string_view text(name);
  for (std::string_view verb : kReservedVerbs) {
    if (verb == text) errorAtNode(at, "'%s'은(는) 예약된 동사 이름입니다", name);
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
