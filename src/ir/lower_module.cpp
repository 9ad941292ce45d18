// Lowering of the module: externals, global string initialisers, every defined function with
// its parameters, locals and hidden result parameter, then the inliner.
#include "ir/lower.h"
#include "lexer/diagnostics.h"
#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

// Each import name once, at the place of its first declaration, holding the last one.
void gatherExterns(IrModule& m) {
  for (SymbolId s : symbolTable.externalFunctions) {
    std::string_view importName = symbolAt(s).importName;
    auto found = m.externIndex.find(importName);
    if (found == m.externIndex.end()) {
      m.externIndex.emplace(importName, static_cast<int64_t>(m.externs.size()));
      m.externs.push_back(s);
    } else {
      m.externs[found->second] = s;
    }
  }
}

// Strings of global initialisers take the lowest indices, in global order.
void gatherGlobals(IrModule& m) {
  for (SymbolId s : symbolTable.globalVariables) {
    m.globals.push_back(s);
    Symbol& sym = symbolAt(s);
    if (sym.initKind == 3) sym.initValue = internLiteral(sym.initText, sym.declNode);
  }
}

}  // namespace

bool inLibrary(NodeId id) {
  if (id < 0) return false;
  const std::vector<std::string>& paths = sourceFilePaths();
  int64_t file = node(id).fileIndex;
  if (file < 0 || file >= static_cast<int64_t>(paths.size())) return false;
  std::string folder = libraryRoot + "표준/";
  return paths[static_cast<size_t>(file)].compare(0, folder.size(), folder) == 0;
}

namespace {

SymbolId newVariable(const char* name, TypeId type, StorageClass storage) {
  SymbolId s = newSymbol(SymbolKind::Variable, name, type);
  symbolAt(s).storage = storage;
  return s;
}

}  // namespace

int64_t internLiteral(std::string_view text, NodeId node) {
  IrModule& m = irModule();
  if (static_cast<int64_t>(m.stringTable.size()) >= kStringTableLimit &&
      !m.stringIndex.count(text)) {
    if (irState.stringLimitDeferred) {
      irState.stringLimitReached = true;
      return 0;
    }
    errorAtNode(node, "서로 다른 문자열 리터럴은 %lld개까지 쓸 수 있습니다",
                static_cast<long long>(kStringTableLimit));
  }
  return internString(text);
}

SymbolId newHiddenLocal(TypeId type, const char* base) {
  irState.hiddenLocalCounter++;
  std::string name =
      formatText("__%s%lld", base, static_cast<long long>(irState.hiddenLocalCounter));
  SymbolId s = newVariable(saveText(name), type, StorageClass::Local);
  currentFunction().locals.push_back(s);
  return s;
}

void lowerFunction(SymbolId function) {
  // Copies, not references: declaring "__결과" may grow the symbol and type tables.
  const Symbol sym = symbolAt(function);
  const TypeRecord type = typeAt(sym.type);
  beginFunction(function, sym.name);
  // The prologue and the closing 반환 belong to the function's head.
  SourceNodeScope head(sym.declNode);
  IrFunction& f = currentFunction();
  f.paramCount = sym.paramCount;
  f.isVariadic = type.isVariadic != 0;
  f.returnType = type.returnType;
  irState.hiddenLocalCounter = 0;
  irState.runtimeChecks = checkedBuild && !inLibrary(sym.declNode);
  if (f.returnType != -1 && isAggregate(f.returnType)) {
    f.resultLocal = newVariable("__결과", referenceTo(f.returnType), StorageClass::Param);
    f.locals.push_back(f.resultLocal);
    f.paramCount++;
    f.returnType = kNoType;
  }
  for (int64_t i = 0; i < sym.paramCount; i++)
    f.locals.push_back(node(paramNode(function, i)).symbol);
  for (int64_t i = 0; i < sym.localCount; i++)
    f.locals.push_back(SymbolId{symbolTable.paramAndLocalList[sym.localsStart + i]});
  irState.loopStack.clear();
  irState.switchStack.clear();
  lowerBlock(node(sym.declNode).child2);
  emitReturn(kNoTemp);
  endFunction();
}

void beginModule() {
  irState = IrState();
  IrModule& m = irModule();
  gatherExterns(m);
  gatherGlobals(m);
  m.entrySymbol = symbolTable.entryFunction;
}

void endModule() {
  // The buffer that the functions grew in is as large as the largest function was; the
  // module is complete, so it goes back before the dump or the code generator needs room.
  std::vector<IrInstr>().swap(irState.scratchInstrs);
  std::vector<NodeId>().swap(irState.scratchNodes);
}

void lowerModule() {
  beginModule();
  for (SymbolId f : symbolTable.definedFunctions) lowerFunction(f);
  if (!hotSwap) inlineCalls();
  endModule();
}

}  // namespace sop
