// Running the front end in-process up to the checker: a standard-library snippet and a
// program are lexed, parsed and checked; a test sees either success or the diagnostic line.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/symbols.h"
#include "checker/types.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "parser/parser.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"

namespace sop::test {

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

struct CheckOptions {
  std::string stdlib;
  bool hotSwapBuild = false;
  bool dumpRisky = false;
};

// Checks `program` (after the stdlib snippet); "" on success, else the diagnostic text.
inline std::string checkSource(const std::string& program, const CheckOptions& options = {}) {
  resetCompilerState();
  hotSwap = options.hotSwapBuild;
  collectRisks = options.dumpRisky;
  collectCalls = true;  // the call-index cases read the records of every check
  try {
    std::vector<NodeId> decls;
    parseInto("표준/기본.sop", options.stdlib, decls);
    parseInto("t.sop", program, decls);
    checkProgram(decls);
  } catch (const FatalExit& e) {
    return e.text;
  }
  return "";
}

// The diagnostic line for an error at line:column of the test program.
inline std::string errorLine(int line, int column, const std::string& message) {
  return "t.sop:" + std::to_string(line) + ":" + std::to_string(column) + ": 오류: " + message +
         "\n";
}

// A program whose entry returns 0 after the given declarations.
inline std::string withEntry(const std::string& declarations) {
  return declarations + "\n[시작하기]는 -> 정수 { 반환 0. }\n";
}

struct ErrorCase {
  std::string program;
  std::string expected;  // the whole diagnostic line, or "" for success
};

inline void expectCases(const std::vector<ErrorCase>& cases, const CheckOptions& options = {}) {
  for (const ErrorCase& c : cases) {
    std::string got = checkSource(c.program, options);
    if (got != c.expected) {
      ADD_FAILURE() << "program: " << c.program << "\n   got: " << got
                    << "\n  want: " << c.expected;
    }
  }
}

inline std::vector<std::string> lines(const RecordList& list) {
  return std::vector<std::string>(list.lines.begin(), list.lines.end());
}

// The records of a list that mention the test file (the standard library's own are left out).
inline std::vector<std::string> programLines(const RecordList& list) {
  std::vector<std::string> out;
  for (const char* l : list.lines) {
    if (std::string(l).find(" t.sop:") != std::string::npos) out.push_back(l);
  }
  return out;
}

inline const Symbol* findSymbol(const std::string& name) {
  for (SymbolId i{0}; i < symbolCount(); ++i) {
    if (name == symbolAt(i).name) return &symbolAt(i);
  }
  return nullptr;
}

}  // namespace sop::test

namespace sop::test {

// Peels the conversions that coerce inserted around an expression.
inline NodeId withoutConversions(NodeId n) {
  while (node(n).kind == NodeKind::Cast && (node(n).checkFlags & 4)) n = node(n).child1;
  return n;
}

// The first call of `callee` in the node pool (the program is parsed after the stdlib).
inline NodeId findCall(const std::string& callee) {
  for (NodeId i{nodeCount() - 1}; i >= 0; --i) {
    const Node& n = node(i);
    if (n.kind == NodeKind::Call && node(n.child1).kind == NodeKind::Name &&
        callee == node(n.child1).text) {
      return i;
    }
  }
  return kNoNode;
}

// The checked type of `expr` with no expected type: it is passed as the extra argument of a
// variadic function. Its promotion may then reject a narrow computation or an aggregate, but
// the expression has been checked by then. Returns the type text, or the diagnostic when
// checking the expression fails.
inline std::string exprType(const std::string& declarations, const std::string& locals,
                            const std::string& expr, const CheckOptions& options = {}) {
  std::string program = "[... 보기]는 { }\n" + declarations + "\n[시작하기]는 -> 정수 { " + locals +
                        " 보기(" + expr + "). 반환 0. }\n";
  std::string error = checkSource(program, options);
  bool promotionError = error.find("넓혀집니다") != std::string::npos ||
                        error.find("가변 인자로 넘길 수 없습니다") != std::string::npos;
  if (!error.empty() && !promotionError) return error;
  NodeId call = findCall("보기");
  if (call == kNoNode || node(call).listCount != 1) return "(인자 없음)";
  TypeId t = node(childAt(node(call).listStart, 0)).checkedType;
  return t == kNoType ? error : typeName(t);
}

}  // namespace sop::test
