// The import catalogue: the DLL of each name and the registration order.
#include "image/imports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "checker/symbols.h"
#include "ir/ir.h"
#include "platform/fresh_start.h"

namespace sop {
namespace {

// An 외부 declaration of the module: a function symbol with its import and DLL names.
void declareExtern(const char* importName, const char* dllName) {
  SymbolId symbol = newSymbol(SymbolKind::Function, importName, kNoType);
  symbolAt(symbol).importName = importName;
  symbolAt(symbol).dllName = dllName;
  symbolAt(symbol).isExternal = 1;
  IrModule& module = irModule();
  module.externIndex.emplace(importName, static_cast<int64_t>(module.externs.size()));
  module.externs.push_back(symbol);
}

class Imports : public testing::Test {
 protected:
  void SetUp() override { resetCompilerState(); }
  void TearDown() override {
    resetIr();
    resetSymbols();
  }
};

TEST_F(Imports, DllForFollowsTheFixedRules) {
  struct Case {
    const char* name;
    const char* dll;
  };
  const Case cases[] = {
      {"ExitProcess", "kernel32.dll"},              // first of the list
      {"SetThreadStackGuarantee", "kernel32.dll"},  // last of the list
      {"Sleep", "kernel32.dll"},
      {"HeapReAlloc", "kernel32.dll"},
      {"CommandLineToArgvW", "shell32.dll"},
      {"printf", "msvcrt.dll"},
      {"sleep", "msvcrt.dll"},  // names are case-sensitive
      {"ExitProcessA", "msvcrt.dll"},
      {"MessageBoxW", "msvcrt.dll"},  // no guessing beyond the list
      {"", "msvcrt.dll"},
  };
  for (const Case& c : cases) EXPECT_STREQ(dllFor(c.name), c.dll) << c.name;
  for (const char* name : kernel32Imports) EXPECT_STREQ(dllFor(name), "kernel32.dll") << name;
}

// A program's declaration with a DLL name wins over the fixed rules; one without keeps them.
TEST_F(Imports, DeclaredDllWins) {
  // Sleep is on the kernel32 list, so this case shows a declaration overriding a fixed rule, not
  // just filling a gap.
  declareExtern("Sleep", "mykernel.dll");
  declareExtern("MessageBoxW", "user32.dll");
  declareExtern("GetTickCount", nullptr);
  declareExtern("puts", nullptr);
  EXPECT_STREQ(dllFor("Sleep"), "mykernel.dll");
  EXPECT_STREQ(dllFor("MessageBoxW"), "user32.dll");
  EXPECT_STREQ(dllFor("GetTickCount"), "kernel32.dll");
  EXPECT_STREQ(dllFor("puts"), "msvcrt.dll");
  EXPECT_STREQ(dllFor("HeapFree"), "kernel32.dll");  // not declared at all
}

// The start stub splits the command line with the library's routine, so it needs nothing
// beyond kernel32.dll.
TEST_F(Imports, StartStubAloneGivesKernel32Only) {
  addStartStubImports();
  const ImportCatalogue& c = importCatalogue;
  ASSERT_EQ(c.dllTable.size(), 1u);
  EXPECT_STREQ(c.dllTable[0], "kernel32.dll");
  ASSERT_EQ(c.importNames.size(), 7u);
  for (size_t i = 0; i < 7; i++) {
    EXPECT_STREQ(c.importNames[i], startStubImports[i]);
    EXPECT_EQ(c.importDll[i], 0) << startStubImports[i];
    EXPECT_EQ(importIndex(startStubImports[i]), static_cast<int64_t>(i));
  }
}

TEST_F(Imports, ExternalsFirstThenStubEachNameOnce) {
  declareExtern("puts", nullptr);
  declareExtern("MessageBoxW", "user32.dll");
  declareExtern("HeapAlloc", nullptr);
  declareExtern("Sleep", "mykernel.dll");
  const char* externs[] = {"puts", "MessageBoxW", "HeapAlloc", "puts", "Sleep"};
  for (const char* name : externs) addImport(name);
  std::string heapAlloc = "HeapAlloc";  // equal text, other storage: still the same import
  addImport(heapAlloc.c_str());
  addStartStubImports();
  const ImportCatalogue& c = importCatalogue;
  ASSERT_EQ(c.dllTable.size(), 4u);
  const char* dlls[] = {"msvcrt.dll", "user32.dll", "kernel32.dll", "mykernel.dll"};
  for (size_t i = 0; i < 4; i++) EXPECT_STREQ(c.dllTable[i], dlls[i]);
  const char* names[] = {"puts",
                         "MessageBoxW",
                         "HeapAlloc",
                         "Sleep",
                         "GetConsoleOutputCP",
                         "SetConsoleOutputCP",
                         "GetCommandLineW",
                         "WideCharToMultiByte",
                         "GetProcessHeap",
                         "ExitProcess"};
  const int64_t dllOf[] = {0, 1, 2, 3, 2, 2, 2, 2, 2, 2};
  ASSERT_EQ(c.importNames.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); i++) {
    EXPECT_STREQ(c.importNames[i], names[i]);
    EXPECT_EQ(c.importDll[i], dllOf[i]) << names[i];
  }
  EXPECT_EQ(importIndex("HeapAlloc"), 2);
  EXPECT_EQ(importIndex("WriteFile"), -1);
}

// Only what the code uses is imported: the declared externals in declaration order (not in
// the order the code calls them), then the other names in the order of first use. A DLL
// whose functions are declared but never called is not in the table at all.
TEST_F(Imports, CalledImportsOnlyInDeclarationOrder) {
  declareExtern("MessageBoxW", "user32.dll");
  declareExtern("puts", nullptr);
  declareExtern("Sleep", nullptr);
  const char* uses[] = {"GetConsoleOutputCP", "Sleep", "ExitProcess", "puts", "Sleep"};
  std::vector<Fixup> fixups;
  for (const char* name : uses) {
    fixups.push_back(Fixup{0, FixupString, nullptr, 0});  // not an import
    fixups.push_back(Fixup{0, FixupImport, name, 0});
  }
  addCalledImports(fixups);
  const ImportCatalogue& c = importCatalogue;
  const char* names[] = {"puts", "Sleep", "GetConsoleOutputCP", "ExitProcess"};
  ASSERT_EQ(c.importNames.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); i++) EXPECT_STREQ(c.importNames[i], names[i]);
  ASSERT_EQ(c.dllTable.size(), 2u);
  EXPECT_STREQ(c.dllTable[0], "msvcrt.dll");
  EXPECT_STREQ(c.dllTable[1], "kernel32.dll");
}

TEST_F(Imports, ResetEmptiesTheCatalogue) {
  addStartStubImports();
  resetImports();
  EXPECT_TRUE(importCatalogue.dllTable.empty());
  EXPECT_TRUE(importCatalogue.importNames.empty());
  // The lookup by name must be emptied along with the two tables, or it would return an index into
  // an empty list.
  EXPECT_EQ(importIndex("ExitProcess"), -1);
}

}  // namespace
}  // namespace sop
