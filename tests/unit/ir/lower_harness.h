// Running the front end and the lowering in-process: a standard-library snippet and a
// program are lexed, parsed, checked and lowered; the tests then look at the dumps. Every lowered
// module also goes through the verifier.
#pragma once
#include <gtest/gtest.h>

#include <map>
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

// The temps of expected lines name temps of the dump: the first line that uses one binds it,
// later lines must use the same temp of the dump again, and two expected temps never stand
// for one. So a case pins which value goes where, not how many temps came before.
struct TempBinding {
  std::map<std::string, std::string> wanted, had;
};

inline size_t digitsFrom(const std::string& text, size_t at) {
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') at++;
  return at;
}

// Whether the dump line `have` is `want` with its temps bound as above; `b` grows on a match.
inline bool matchesLine(const std::string& want, const std::string& have, TempBinding& b) {
  TempBinding tried = b;
  size_t i = 0, j = 0;
  while (i < want.size() && j < have.size()) {
    bool wantTemp = want[i] == '%' && digitsFrom(want, i + 1) > i + 1;
    bool haveTemp = have[j] == '%' && digitsFrom(have, j + 1) > j + 1;
    if (wantTemp != haveTemp) return false;
    if (!wantTemp) {
      if (want[i++] != have[j++]) return false;
      continue;
    }
    size_t wantEnd = digitsFrom(want, i + 1), haveEnd = digitsFrom(have, j + 1);
    std::string w = want.substr(i, wantEnd - i), h = have.substr(j, haveEnd - j);
    auto [wi, newW] = tried.wanted.emplace(w, h);
    auto [hi, newH] = tried.had.emplace(h, w);
    if (wi->second != h || hi->second != w) return false;
    i = wantEnd;
    j = haveEnd;
  }
  if (i != want.size() || j != have.size()) return false;
  b = tried;
  return true;
}

// Whether the lines of `expected` are lines of `dump` (indentation aside), in this order, with
// their temps bound consistently; other lines may stand between them. Each expected line takes
// the first dump line that fits, so a case starts from a line that only its shape has.
inline ::testing::AssertionResult hasLinesInOrder(const std::string& dump,
                                                  const std::string& expected) {
  std::vector<std::string> have = linesOf(dump);
  TempBinding bound;
  size_t at = 0;
  for (const std::string& want : linesOf(expected)) {
    while (at < have.size() && !matchesLine(want, have[at], bound)) at++;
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
