// Symbols, the scope stack and name lookup, and the lists of functions, globals and locals
// that the IR builder reads after checking.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "checker/stable_table.h"
#include "checker/types.h"
#include "parser/node.h"
#include "platform/strong_id.h"

namespace sop {

struct SymbolTag;
using SymbolId = StrongId<SymbolTag>;  // index into SymbolTable::symbols; -1: none
constexpr SymbolId kNoSymbol{};

enum class SymbolKind : int64_t { Variable = 1, Function = 2, Constant = 3, TypeName = 4 };
enum class StorageClass : int64_t { Global = 0, Local = 1, Param = 2, Static = 3 };

struct Symbol {
  SymbolKind kind;
  const char* name;  // for a Static the generated global name
  TypeId type;       // a function's function type; the type a TypeName stands for
  StorageClass storage = StorageClass::Global;
  int64_t isConst = 0;
  int64_t initKind = 0;   // folded initial value: 0 none, 1 integer, 2 float, 3 string
  int64_t initValue = 0;  // the integer, or the bits of the double
  const char* initText = nullptr;
  NodeId declNode = kNoNode;
  const char* importName = nullptr;
  const char* dllName = nullptr;
  int64_t isExternal = 0;
  int64_t paramsStart = -1;  // into paramAndLocalList: parameter nodes
  int64_t paramCount = 0;
  int64_t localsStart = -1;  // into paramAndLocalList: local symbols, once the body is checked
  int64_t localCount = 0;
  int64_t enumValue = 0;
};

enum InitKind : int64_t { kInitNone = 0, kInitInteger = 1, kInitFloat = 2, kInitString = 3 };

// The symbol table and the state kept beside it; made fresh by resetSymbols.
struct SymbolTable {
  StableTable<Symbol> symbols;              // stable addresses while the table grows
  std::vector<SymbolId> definedFunctions;   // functions with a body, in declaration order
  std::vector<SymbolId> externalFunctions;  // 외부 functions, in declaration order
  std::vector<SymbolId> globalVariables;    // globals and static locals
  std::vector<int64_t> paramAndLocalList;   // parameter node runs and local symbol runs
  SymbolId entryFunction = kNoSymbol;       // 시작하기
  SymbolId currentFunction = kNoSymbol;     // the function whose body is being checked
  std::vector<SymbolId> currentLocals;
  int64_t loopDepth = 0;
  int64_t switchDepth = 0;
  int64_t staticCounter = 0;
};

extern SymbolTable symbolTable;

// Empties the symbol table, the lists and the scope stack.
void resetSymbols();

SymbolId newSymbol(SymbolKind kind, const char* name, TypeId type);
inline int64_t symbolCount() { return static_cast<int64_t>(symbolTable.symbols.size()); }
[[noreturn]] void symbolIdOutOfRange(SymbolId id);
// The record; an id outside the table is an internal error. Inline: every stage reads
// symbols all the time.
inline Symbol& symbolAt(SymbolId id) {
  if (id < 0 || id >= symbolCount()) symbolIdOutOfRange(id);
  return symbolTable.symbols[static_cast<size_t>(id)];
}
// Every Function symbol whose name ends with "_" + `form`, in SymbolId order.
void functionsEndingWith(const char* form, std::vector<SymbolId>& out);

void pushScope();
void popScope();
// Binds `name` in the innermost scope; a name bound there already is an error at `at`.
void declare(const char* name, SymbolId symbol, NodeId at);
SymbolId lookup(const char* name);
SymbolId lookupGlobal(const char* name);
// lookup, lookupGlobal and functionsEndingWith throw DiagnosticRecorded (no new report) when
// they would give a poisoned symbol: one of a declaration that failed. Only a run that
// allows several errors has any (see checkProgram).
// Every name bound in an open scope, the innermost scope first (for suggestions).
void visibleNames(std::vector<std::string_view>& out);
// The global binding of `name` even when it is poisoned.
SymbolId boundGlobal(const char* name);
// Pops scopes until `depth` are open (after a function body whose check failed).
void popScopesTo(int64_t depth);
// After a failed top-level declaration: every symbol made since `firstNew` is poisoned, and
// a name the declaration did not bind is bound to a poisoned placeholder, so that its uses
// report nothing more.
void poisonSymbolsFrom(SymbolId firstNew);
void poisonName(const char* name, SymbolId firstNew);
// The test made before declaring a global, a function, a generic function or a local.
void checkDeclarableName(const char* name, NodeId at);
// The error for a name that lookup does not find, with its hints. Does not return.
[[noreturn]] void reportUndeclaredName(NodeId at, const char* name);
// Adds "혹시 '…'?" to the next report when a visible name is a small edit away from `name`,
// the distance counted over jamo (합게 → 합계 is one step).
void suggestSimilarName(const char* name);
// Adds how the parser split the word at `at` into `name` and a particle, when it did.
void explainParticleSplit(NodeId at, const char* name);

NodeId paramNode(SymbolId function, int64_t i);

}  // namespace sop
