#include "lexer/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "lexer/lexer.h"

namespace sop {

std::string currentPath;
const std::vector<Token>* reportTokens = nullptr;

namespace {
constexpr size_t kMessageLimit = 511;

const TokenList& tokensForReports() { return reportTokens ? *reportTokens : lexedTokens; }

std::string formatList(const char* format, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(n);
  return out;
}
}  // namespace

void fatalExit(int exitCode, std::string text) { throw FatalExit{exitCode, std::move(text)}; }

std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = formatList(format, args);
  va_end(args);
  return out;
}

std::string printableText(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char byte : text) {
    if (byte >= 0x20 && byte != 0x7f) {
      out += static_cast<char>(byte);
      continue;
    }
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

namespace {
// The limit is in bytes and counts the message as printed: the cut may fall inside a UTF-8
// sequence or a \xNN.
std::string printableMessage(const std::string& message) {
  std::string text = printableText(message);
  if (text.size() > kMessageLimit) text.resize(kMessageLimit);
  return text;
}
}  // namespace

void reportAt(const std::string& path, int64_t line, int64_t column, const std::string& message) {
  fatalExit(1, formatText("%s:%lld:%lld: 오류: %s\n", printableText(path).c_str(),
                          static_cast<long long>(line), static_cast<long long>(column),
                          printableMessage(message).c_str()));
}

void reportWithoutPosition(const std::string& message) {
  fatalExit(1, "오류: " + printableMessage(message) + "\n");
}

void errorAt(int64_t line, int64_t column, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatList(format, args);
  va_end(args);
  reportAt(currentPath, line, column, message);
}

void errorAtToken(int64_t tokenIndex, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatList(format, args);
  va_end(args);
  const TokenList& tokens = tokensForReports();
  int64_t line = 0, column = 0;
  if (!tokens.empty()) {
    size_t i = tokenIndex < 0 ? 0 : static_cast<size_t>(tokenIndex);
    if (i >= tokens.size()) i = tokens.size() - 1;
    line = tokens[i].line;
    column = tokens[i].column;
  }
  reportAt(currentPath, line, column, message);
}

void internalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatList(format, args);
  va_end(args);
  fatalExit(2, "내부 오류: " + message + "\n");
}

std::string describeToken(int64_t tokenIndex) {
  const TokenList& tokens = tokensForReports();
  if (tokens.empty()) return "파일 끝";
  size_t i = tokenIndex < 0 ? 0 : static_cast<size_t>(tokenIndex);
  if (i >= tokens.size()) i = tokens.size() - 1;
  const Token& t = tokens[i];
  if (t.kind == TokenKind::EndOfFile) return "파일 끝";
  if (t.kind == TokenKind::SentenceEnd) return "'.'";
  return std::string("'") + t.text + "'";
}

}  // namespace sop
