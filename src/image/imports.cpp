/*
 * Keeps one global catalogue that gives each imported name a fixed position and a DLL. Registering
 * a new name picks its DLL, finds or adds that DLL's slot, then grows the name list, the DLL list
 * and the lookup map together, so one index fits all of them. Positions hold until a reset empties
 * everything, and a lookup before registration yields -1.
 */
#include "image/imports.h"

#include <cstring>
#include <unordered_set>

#include "checker/symbols.h"
#include "ir/ir.h"
#include "platform/fresh_start.h"
#include "platform/text_arena.h"

namespace sop {

ImportCatalogue importCatalogue;

namespace {
bool inKernel32List(const char* name) {
  for (const char* entry : kernel32Imports)
    if (std::strcmp(entry, name) == 0) return true;
  return false;
}

int64_t dllIndex(const char* dll) {
  std::vector<const char*>& dlls = importCatalogue.dllTable;
  for (size_t i = 0; i < dlls.size(); i++)
    if (std::strcmp(dlls[i], dll) == 0) return static_cast<int64_t>(i);
  dlls.push_back(saveText(dll));
  return static_cast<int64_t>(dlls.size()) - 1;
}
}  // namespace

void resetImports() { importCatalogue = ImportCatalogue(); }

const char* moduleDeclaredDll(const char* importName) {
  const IrModule& module = irModule();
  auto entry = module.externIndex.find(importName);
  if (entry == module.externIndex.end()) return nullptr;
  return symbolAt(module.externs[entry->second]).dllName;
}

const char* dllFor(const char* importName) {
  // A declaration wins over the built-in list, so a module can take even "Sleep" from another DLL;
  // a null result falls through to the defaults.
  if (const char* declared = moduleDeclaredDll(importName)) return declared;
  if (inKernel32List(importName)) return "kernel32.dll";
  if (std::strcmp(importName, "CommandLineToArgvW") == 0) return "shell32.dll";
  return "msvcrt.dll";
}

void addImport(const char* importName) {
  if (importCatalogue.importSet.count(importName)) return;
  int64_t dll = dllIndex(dllFor(importName));
  const char* name = saveText(importName);
  // The map key is a view that owns no characters, so it is built from the saved copy. The size is
  // read before the push: with two names registered, the third gets 2.
  importCatalogue.importSet.emplace(name, static_cast<int64_t>(importCatalogue.importNames.size()));
  importCatalogue.importNames.push_back(name);
  importCatalogue.importDll.push_back(dll);
}

void addStartStubImports() {
  for (const char* name : startStubImports) addImport(name);
}

namespace {
const char* importNameOf(SymbolId s) {
  const Symbol& sym = symbolAt(s);
  return sym.importName ? sym.importName : sym.name;
}
}  // namespace

void addCalledImports(std::span<const Fixup> fixups) {
  std::unordered_set<std::string_view> called;
  for (const Fixup& fixup : fixups)
    if (fixup.kind == FixupImport && fixup.name) called.insert(fixup.name);
  // Externals A, B, C with fixups C, X, A register as A, C, X: this pass adds A and C, and the
  // next adds only X because addImport ignores repeats.
  for (SymbolId s : irModule().externs)
    if (called.count(importNameOf(s))) addImport(importNameOf(s));
  for (const Fixup& fixup : fixups)
    if (fixup.kind == FixupImport && fixup.name) addImport(fixup.name);
}

int64_t importIndex(const char* importName) {
  auto entry = importCatalogue.importSet.find(importName);
  return entry == importCatalogue.importSet.end() ? -1 : entry->second;
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Image, resetImports);
}  // namespace

}  // namespace sop
