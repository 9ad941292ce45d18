// Running the lexer in-process and looking at its tokens or its one diagnostic.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"

namespace sop::test {

// A token reduced to what the tests compare.
struct Lexed {
  TokenKind kind;
  std::string text;
  int64_t line;
  int64_t column;
  bool operator==(const Lexed&) const = default;
};

inline void PrintTo(const Lexed& t, std::ostream* os) {
  *os << tokenKindName(t.kind) << " '" << t.text << "' " << t.line << ":" << t.column;
}

inline std::vector<Lexed> toLexed(const TokenList& tokens) {
  std::vector<Lexed> out;
  for (const Token& t : tokens) out.push_back({t.kind(), t.text(), t.line, t.column});
  return out;
}

// The tokens of `text` without the final EndOfFile (whose presence is checked here).
inline std::vector<Lexed> lexTokens(const std::string& text) {
  resetLexer();
  startLexer("t.sop", text);
  runLexer();
  std::vector<Lexed> out = toLexed(lexedTokens);
  EXPECT_FALSE(out.empty());
  if (out.empty()) return out;
  EXPECT_EQ(out.back().kind, TokenKind::EndOfFile);
  EXPECT_EQ(out.back().text, "");
  out.pop_back();
  return out;
}

// The diagnostic text of lexing `text`, or "" when it lexes without error.
inline std::string lexError(const std::string& text) {
  resetLexer();
  try {
    startLexer("t.sop", text);
    runLexer();
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.exitCode, 1) << e.text;
    return e.text;
  }
  return "";
}

inline std::string diagnostic(int64_t line, int64_t column, const std::string& message) {
  return "t.sop:" + std::to_string(line) + ":" + std::to_string(column) + ": 오류: " + message +
         "\n";
}

}  // namespace sop::test
