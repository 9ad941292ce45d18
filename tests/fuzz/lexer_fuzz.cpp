// Any bytes lex to a token list ending in one EndOfFile token, or end in exactly one
// diagnostic line with exit code 1; the same text lexed as an interpolation (lexText) agrees.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "platform/text_arena.h"

namespace {

constexpr int64_t kShiftLine = 7, kShiftColumn = 3;

void require(bool condition, const char* what, const std::string& detail = "") {
  if (condition) return;
  std::fprintf(stderr, "lexer_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// One line "fuzz.sop:<line>:<column>: 오류: <message>\n".
void checkDiagnostic(const sop::FatalExit& e, int64_t wantLine) {
  require(e.exitCode == 1, "exit code is not 1", e.text);
  require(!e.text.empty() && e.text.back() == '\n', "diagnostic does not end with a line end",
          e.text);
  require(e.text.find('\n') == e.text.size() - 1, "diagnostic spans several lines", e.text);
  long long line = 0, column = 0;
  int consumed = 0;
  require(std::sscanf(e.text.c_str(), "fuzz.sop:%lld:%lld: %n", &line, &column, &consumed) == 2 &&
              consumed > 0,
          "diagnostic has no position", e.text);
  require(e.text.compare(consumed, std::string("오류: ").size(), "오류: ") == 0,
          "diagnostic lacks its label", e.text);
  require(line >= 1 && column >= 1, "position before the start", e.text);
  if (wantLine > 0) require(line == wantLine, "interpolation error not on the given line", e.text);
}

// Positions increase through a file; an interpolation's tokens all stand on the given line.
void checkTokens(const sop::TokenList& tokens, int64_t wantLine) {
  require(!tokens.empty() && tokens.back().kind() == sop::TokenKind::EndOfFile,
          "token list does not end with EndOfFile");
  int64_t lastLine = 1, lastColumn = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const sop::Token& t = tokens[i];
    require(t.text() != nullptr, "token without text");
    require(t.kind() != sop::TokenKind::EndOfFile || i + 1 == tokens.size(), "EndOfFile inside");
    if (wantLine > 0) {
      require(t.line == wantLine && t.column >= kShiftColumn, "interpolated token misplaced");
      continue;
    }
    require(t.line > lastLine || (t.line == lastLine && t.column > lastColumn),
            "token positions do not increase");
    lastLine = t.line;
    lastColumn = t.column;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  sop::resetLexer();
  // Token texts live in the arena; without this, millions of runs fill the memory limit.
  sop::resetTextArena();
  bool fileFailed = false;
  sop::TokenList fileTokens;
  try {
    sop::startLexer("fuzz.sop", text);
    sop::runLexer();
    checkTokens(sop::lexedTokens, 0);
    fileTokens = sop::lexedTokens;
  } catch (const sop::FatalExit& e) {
    checkDiagnostic(e, 0);
    fileFailed = true;
  }

  // The same text as an interpolation inside the file: same outcome, positions moved.
  sop::resetLexer();
  sop::startLexer("fuzz.sop", "");
  try {
    sop::TokenList tokens = sop::lexText(text, kShiftLine, kShiftColumn);
    require(!fileFailed, "lexText accepts what the file lexer rejects");
    require(tokens.size() == fileTokens.size(), "lexText gives another token count");
    for (size_t i = 0; i < tokens.size(); ++i)
      require(tokens[i].kind() == fileTokens[i].kind() &&
                  std::string(tokens[i].text()) == fileTokens[i].text(),
              "lexText gives other tokens", tokens[i].text());
    checkTokens(tokens, kShiftLine);
  } catch (const sop::FatalExit& e) {
    require(fileFailed, "lexText rejects what the file lexer accepts", e.text);
    checkDiagnostic(e, kShiftLine);
  }
  require(sop::currentPath == "fuzz.sop" && sop::lexedTokens.empty(),
          "lexText did not restore the lexer state");
  return 0;
}
