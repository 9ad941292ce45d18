// Running the front end and the lowering in-process: a standard-library snippet and a
// program are lexed, parsed, checked and lowered; the tests then compare dumps. Every lowered
// module also goes through the verifier.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/types.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "parser/parser.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"

namespace sop::test {

inline const char* testDllFor(const char* importName) {
  // The module's own declaration names its DLL; the catalogue's other rules belong to the
  // image stage, so here every other name stands for a C runtime function.
  for (SymbolId s : irModule().externs)
    if (std::string(symbolAt(s).importName) == importName && symbolAt(s).dllName)
      return symbolAt(s).dllName;
  return "msvcrt.dll";
}

inline void parseInto(const std::string& path, const std::string& text,
                      std::vector<NodeId>& decls) {
  currentPath = path;
  resetLexer();
  startLexer(path, text);
  runLexer();
  NodeId file = parseFile();
  const Node& n = node(file);
  for (int64_t i = 0; i < n.list2Count; i++) decls.push_back(childAt(n.list2Start, i));
}

// Lowers `program` (after `stdlib`); "" on success, else the diagnostic that stopped it.
inline std::string lowerSource(const std::string& program, const std::string& stdlib = "",
                               bool hotSwapBuild = false) {
  resetCompilerState();
  hotSwap = hotSwapBuild;
  try {
    std::vector<NodeId> decls;
    parseInto("표준/기본.sop", stdlib, decls);
    parseInto("t.sop", program, decls);
    checkProgram(decls);
    lowerModule();
  } catch (const FatalExit& e) {
    return e.text;
  }
  std::string fault = verifyModule();
  EXPECT_EQ(fault, "") << program;
  return "";
}

// The dump of one lowered function, or a note that it is missing.
inline std::string functionDump(const std::string& name) {
  for (const IrFunction& f : irModule().functions)
    if (name == f.name) return dumpFunction(f);
  return "(함수 " + name + " 없음)";
}

inline const IrFunction* findFunction(const std::string& name) {
  for (const IrFunction& f : irModule().functions)
    if (name == f.name) return &f;
  return nullptr;
}

// Lowers the program and returns the dump of `name`; a diagnostic is returned instead.
inline std::string lowerAndDump(const std::string& program, const std::string& name,
                                bool hotSwapBuild = false) {
  std::string error = lowerSource(program, "", hotSwapBuild);
  if (!error.empty()) return error;
  return functionDump(name);
}

// One lowered function compared with its whole expected dump.
struct DumpCase {
  const char* what;
  const char* program;  // a 시작하기 is added when the program has none
  const char* function;
  const char* expected;
  bool hotSwapBuild = false;
};

inline void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.what; }

inline std::string withEntry(const char* program) {
  std::string text = program;
  if (text.find("[시작하기]") == std::string::npos) text += "\n[시작하기]는 { }\n";
  return text;
}

inline void expectDump(const DumpCase& c) {
  EXPECT_EQ(lowerAndDump(withEntry(c.program), c.function, c.hotSwapBuild), c.expected) << c.what;
}

}  // namespace sop::test
