// Helpers shared by the parser's unit tests: lex a snippet, parse it in-process, and show
// either the tree dump or the one diagnostic line.
#pragma once
#include <string>

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "parser/parser_core.h"
#include "parser/tree_dump.h"

namespace sop::test {

constexpr const char* kTestPath = "t.sop";

// Lexes `source` as the file `path` and parses it (the parser state is kept, so several
// files can be parsed in turn after one initParser()).
inline NodeId parseSource(const std::string& source, const std::string& path = kTestPath) {
  startLexer(path, source);
  runLexer();
  currentPath = path;
  return parseFile();
}

// The dump helpers below return the diagnostic line instead when parsing fails, so that a
// failing expectation shows it.
template <typename F>
std::string dumpOrError(F dump) {
  try {
    return dump();
  } catch (const FatalExit& fatal) {
    return fatal.text;
  }
}

// A fresh parser, then the file's declarations dumped one after another.
inline std::string dumpSourceOrThrow(const std::string& source, bool positions = false) {
  initParser();
  NodeId file = parseSource(source);
  std::string out;
  const Node& n = node(file);
  for (int64_t i = 0; i < n.listCount; ++i) out += dumpTree(childAt(n.listStart, i), {positions});
  for (int64_t i = 0; i < n.list2Count; ++i) out += dumpTree(childAt(n.list2Start, i), {positions});
  return out;
}

inline std::string dumpSource(const std::string& source, bool positions = false) {
  return dumpOrError([&] { return dumpSourceOrThrow(source, positions); });
}

// The diagnostic line of parsing `source` in a fresh parser, or "no error".
inline std::string errorOf(const std::string& source) {
  try {
    dumpSourceOrThrow(source);
  } catch (const FatalExit& fatal) {
    return fatal.text;
  }
  return "no error";
}

// Statements go into a function whose body starts on line 2, so a statement written at the
// start of the snippet has its columns as written and line 2.
inline std::string inFunction(const std::string& statements, const std::string& before = "") {
  return before + "[검사하기]는 {\n" + statements + "\n}\n";
}

// The statements of the body, dumped.
inline std::string dumpStatementsOrThrow(const std::string& statements, const std::string& before,
                                         bool positions) {
  initParser();
  NodeId file = parseSource(inFunction(statements, before));
  const Node& f = node(file);
  NodeId func = childAt(f.list2Start, f.list2Count - 1);
  const Node& body = node(node(func).child2);
  std::string out;
  for (int64_t i = 0; i < body.listCount; ++i) {
    out += dumpTree(childAt(body.listStart, i), {positions});
  }
  return out;
}

inline std::string dumpStatements(const std::string& statements, const std::string& before = "",
                                  bool positions = false) {
  return dumpOrError([&] { return dumpStatementsOrThrow(statements, before, positions); });
}

inline std::string statementError(const std::string& statements, const std::string& before = "") {
  try {
    dumpStatementsOrThrow(statements, before, false);
  } catch (const FatalExit& fatal) {
    return fatal.text;
  }
  return "no error";
}

// An expression parsed as the initialiser of `정수 x = …` in a function body.
inline std::string dumpExpr(const std::string& expr, const std::string& before = "",
                            bool positions = false) {
  return dumpOrError([&] {
    initParser();
    NodeId file = parseSource(inFunction("정수 x = " + expr + ".", before));
    const Node& f = node(file);
    NodeId func = childAt(f.list2Start, f.list2Count - 1);
    const Node& body = node(node(func).child2);
    return dumpTree(node(childAt(body.listStart, 0)).child2, {positions});
  });
}

// The expected diagnostic for a statement snippet: line 2, the given column.
inline std::string at2(int column, const std::string& message) {
  return std::string(kTestPath) + ":2:" + std::to_string(column) + ": 오류: " + message + "\n";
}

inline std::string at(int line, int column, const std::string& message) {
  return std::string(kTestPath) + ":" + std::to_string(line) + ":" + std::to_string(column) +
         ": 오류: " + message + "\n";
}

}  // namespace sop::test
