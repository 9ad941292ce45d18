// Running the front end and the lowering in-process: a standard-library snippet and a
// program are lexed, parsed, checked and lowered; the tests then look at the dumps. Every lowered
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

// One lowered function and the lines of its dump that the case is about. The whole dumps
// are pinned once, by the golden files of tests/lit/ir (tests/lit/update_ir_checks.py
// rewrites them); a case here names only its shape, so that an unrelated change of the
// lowering does not have to be typed in again.
struct ShapeCase {
  const char* what;
  const char* program;  // a 시작하기 is added when the program has none
  const char* function;
  const char* expected;  // lines, each ending with a newline
  bool hotSwapBuild = false;
};

inline void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

inline std::string withEntry(const char* program) {
  std::string text = program;
  if (text.find("[시작하기]") == std::string::npos) text += "\n[시작하기]는 { }\n";
  return text;
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t first = text.find_first_not_of(' ', start);
    lines.push_back(first < end ? text.substr(first, end - first) : "");
    start = end + 1;
  }
  return lines;
}

// The control flow of a dump: labels, comparisons, branches, jumps and returns, one a line
// without its indentation and with every temp written as "%", so that a case about label
// numbering and jump targets does not depend on how many temps the values took.
inline std::string controlFlowOf(const std::string& dump) {
  std::string out;
  for (const std::string& line : linesOf(dump)) {
    bool keep = (!line.empty() && line[0] == '.') || line.starts_with("분기 ") ||
                line.starts_with("점프 ") || line.starts_with("반환") ||
                line.find(" = 비교 ") != std::string::npos;
    if (!keep) continue;
    size_t from = line.find(" = 비교 ");
    std::string text = from == std::string::npos ? line : line.substr(from + 3);
    for (size_t i = 0; i < text.size(); i++) {
      out += text[i];
      if (text[i] == '%')
        while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') i++;
    }
    out += '\n';
  }
  return out;
}

// Whether every line of `expected` is a line of `dump` (indentation aside), in this order;
// other lines may stand between them.
inline ::testing::AssertionResult hasLinesInOrder(const std::string& dump,
                                                  const std::string& expected) {
  std::vector<std::string> have = linesOf(dump);
  size_t at = 0;
  for (const std::string& want : linesOf(expected)) {
    while (at < have.size() && have[at] != want) at++;
    if (at == have.size())
      return ::testing::AssertionFailure() << "no line \"" << want << "\" in order in the dump:\n"
                                           << dump;
    at++;
  }
  return ::testing::AssertionSuccess();
}

inline std::string lowerCase(const ShapeCase& c) {
  return lowerAndDump(withEntry(c.program), c.function, c.hotSwapBuild);
}

// The case's function has exactly the expected control flow.
inline void expectControlFlow(const ShapeCase& c) {
  EXPECT_EQ(controlFlowOf(lowerCase(c)), c.expected) << c.what;
}

// The case's function holds the expected lines in order.
inline void expectLines(const ShapeCase& c) {
  EXPECT_TRUE(hasLinesInOrder(lowerCase(c), c.expected)) << c.what;
}

}  // namespace sop::test
