#include "lexer/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#include "lexer/char_classes.h"
#include "lexer/diagnostic_render.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "platform/fresh_start.h"
#include "platform/platform.h"

namespace sop {

std::string currentPath;
const std::vector<Token>* reportTokens = nullptr;
DiagnosticSink diagnosticSink;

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

// A file's cleaned text and, once a report needs them, the offsets where its lines start.
// `text` may go on past `length` (the lexer's padding).
struct RememberedText {
  std::string text;
  size_t length = 0;
  std::vector<size_t> lineStarts;
};
std::unordered_map<std::string, RememberedText> rememberedTexts;

// Hints and related places that the next report takes along.
std::vector<std::string> pendingHints;
std::vector<RelatedPlace> pendingRelated;

const RememberedText* rememberedFor(const std::string& path) {
  auto it = rememberedTexts.find(path);
  if (it == rememberedTexts.end()) return nullptr;
  RememberedText& r = it->second;
  if (r.lineStarts.empty()) {
    r.lineStarts.push_back(0);
    for (size_t i = 0; i < r.length; ++i) {
      if (r.text[i] == '\n') r.lineStarts.push_back(i + 1);
    }
  }
  return &r;
}

bool isAbsolutePath(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 2 && path[1] == ':' && static_cast<unsigned>((path[0] | 0x20) - 'a') < 26u;
}

std::string absolutePath(const std::string& path) {
  // A text the compiler made itself ("<시험 시작 루틴>") is named as it is: it has no folder.
  if (path.empty() || isAbsolutePath(path) || (path.front() == '<' && path.back() == '>'))
    return path;
  std::optional<std::string> directory = workingDirectory();
  if (!directory) return path;
  std::string_view rest(path);
  while (rest.size() > 2 && rest[0] == '.' && (rest[1] == '/' || rest[1] == '\\'))
    rest.remove_prefix(2);
  std::string out = *directory;
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += kPathSeparator;
  out += rest;
  return out;
}

// Byte offset of `column` (from 1) in `line`; columns past the end continue one byte each.
size_t byteOfColumn(std::string_view line, int64_t column, int64_t* utf16) {
  size_t i = 0;
  int64_t units = 0;
  for (int64_t c = 1; c < column; ++c) {
    if (i < line.size()) {
      int length = sequenceLength(line, i);
      units += length == 4 ? 2 : 1;
      i += static_cast<size_t>(length);
    } else {
      ++units;
      ++i;
    }
  }
  if (utf16) *utf16 = units + 1;
  return i;
}

bool isWordByte(std::string_view line, size_t i) {
  uint32_t b = byteAt(line, i);
  if (b >= 0x80) {
    uint32_t c = codePointAt(line, i);
    return c != 0x2192 && c != 0x3000;  // `→` is a punctuator, the ideographic space a space
  }
  return isLatinStart(b) || isDigit(b);
}

// Bytes of the token that starts at byte `i` of `line`, read the way the lexer reads it,
// roughly: a quoted literal to its closing quote, a word or a number to its end, a
// punctuator of the lexer's table, otherwise one character.
size_t tokenBytesAt(std::string_view line, size_t i) {
  if (i >= line.size()) return 0;
  char first = line[i];
  if (first == '"' || first == '\'') {
    size_t j = i + 1;
    while (j < line.size() && line[j] != first) j += line[j] == '\\' ? 2 : 1;
    return (j < line.size() ? j + 1 : line.size()) - i;
  }
  if (isWordByte(line, i)) {
    size_t j = i;
    while (j < line.size()) {
      if (isWordByte(line, j)) {
        j += static_cast<size_t>(sequenceLength(line, j));
      } else if (line[j] == '.' && isDigit(byteAt(line, j + 1)) && isDigit(byteAt(line, i))) {
        ++j;  // the point of a real literal
      } else {
        break;
      }
    }
    return j - i;
  }
  // A punctuator of the lexer's table; the bytes are copied because the matcher reads three.
  char bytes[4] = {};
  line.substr(i, 3).copy(bytes, 3);
  if (int64_t p = matchPunctuator(bytes); p >= 0) return punctuatorTable[p].size();
  return static_cast<size_t>(sequenceLength(line, i));
}

void measureEnd(Diagnostic& d, std::string_view tokenText) {
  d.endLine = d.start.line;
  d.endColumn = d.start.column;
  d.endUtf16Column = d.start.utf16Column;
  std::string_view line = sourceLine(d.start.file, d.start.line);
  if (d.start.line <= 0 || d.start.column <= 0) return;
  size_t at = byteOfColumn(line, d.start.column, nullptr);
  if (at >= line.size()) return;
  size_t length = !tokenText.empty() && line.substr(at, tokenText.size()) == tokenText
                      ? tokenText.size()
                      : tokenBytesAt(line, at);
  std::string_view token = line.substr(at, length);
  d.endColumn = d.start.column + charCount(token);
  int64_t units = 0;
  for (size_t i = 0; i < token.size(); i += static_cast<size_t>(sequenceLength(token, i))) {
    units += sequenceLength(token, i) == 4 ? 2 : 1;
  }
  d.endUtf16Column = d.start.utf16Column + units;
}

Diagnostic makeRecord(const std::string& path, int64_t line, int64_t column, std::string message,
                      std::string_view tokenText) {
  Diagnostic d;
  d.start = placeAt(path, line, column);
  d.message = std::move(message);
  measureEnd(d, tokenText);
  return d;
}

bool sameRecord(const Diagnostic& a, const Diagnostic& b) {
  return a.start.file == b.start.file && a.start.line == b.start.line &&
         a.start.column == b.start.column && a.message == b.message;
}

int64_t errorCount() { return static_cast<int64_t>(diagnosticSink.records.size()); }

// With one error allowed (the default) the sink holds only the latest record, so harnesses
// that run many compilations without a reset see each report on its own; with more, an
// identical record reported twice (a generic body checked for two instances) is kept once.
void keepRecord(Diagnostic d) {
  DiagnosticSink& sink = diagnosticSink;
  if (sink.maxErrors <= 1) {
    sink.records.clear();
    sink.text.clear();
  }
  for (const Diagnostic& earlier : sink.records) {
    if (sameRecord(earlier, d)) return;
  }
  sink.text += renderDiagnostic(d, sink.style);
  sink.records.push_back(std::move(d));
}

[[noreturn]] void reportWithCode(Diagnostic d, const char* format, const std::string& message) {
  d.code = diagnosticCode(format, message);
  report(std::move(d));
}
}  // namespace

void resetDiagnostics() {
  diagnosticSink = DiagnosticSink{};
  rememberedTexts.clear();
  pendingHints.clear();
  pendingRelated.clear();
}

std::string oneLineText(const Diagnostic& d) {
  if (d.severity == Severity::Internal) return "내부 오류: " + d.message + "\n";
  if (d.start.file.empty()) return "오류: " + d.message + "\n";
  return formatText("%s:%lld:%lld: 오류: %s\n", printableText(d.start.file).c_str(),
                    static_cast<long long>(d.start.line), static_cast<long long>(d.start.column),
                    d.message.c_str());
}

void rememberSourceText(const std::string& path, std::string_view text) {
  keepSourceText(path, std::string(text), text.size());
}

std::string_view keepSourceText(const std::string& path, std::string text, size_t length) {
  RememberedText& r = rememberedTexts[path];
  r.text = std::move(text);
  r.length = length;
  r.lineStarts.clear();
  return r.text;
}

std::string_view sourceLine(const std::string& path, int64_t line) {
  const RememberedText* r = rememberedFor(path);
  if (!r || line < 1 || static_cast<size_t>(line) > r->lineStarts.size()) return {};
  size_t start = r->lineStarts[static_cast<size_t>(line - 1)];
  size_t end = static_cast<size_t>(line) < r->lineStarts.size()
                   ? r->lineStarts[static_cast<size_t>(line)] - 1
                   : r->length;
  return std::string_view(r->text).substr(start, end - start);
}

bool sourceLineKnown(const std::string& path, int64_t line) {
  const RememberedText* r = rememberedFor(path);
  return r && line >= 1 && static_cast<size_t>(line) <= r->lineStarts.size();
}

std::string_view tokenTextAt(const std::string& path, int64_t line, int64_t column) {
  if (line <= 0 || column <= 0) return {};
  std::string_view text = sourceLine(path, line);
  size_t at = byteOfColumn(text, column, nullptr);
  if (at >= text.size()) return {};
  return text.substr(at, tokenBytesAt(text, at));
}

SourcePlace placeAt(const std::string& path, int64_t line, int64_t column) {
  SourcePlace p;
  p.file = path;
  p.absoluteFile = absolutePath(path);
  p.line = line;
  p.column = column;
  p.utf16Column = column;
  if (line > 0 && column > 0) byteOfColumn(sourceLine(path, line), column, &p.utf16Column);
  return p;
}

Diagnostic diagnosticAt(const std::string& path, int64_t line, int64_t column,
                        std::string message) {
  return makeRecord(path, line, column, std::move(message), {});
}

void addHintToNextReport(std::string hint) { pendingHints.push_back(std::move(hint)); }
void addRelatedToNextReport(RelatedPlace related) { pendingRelated.push_back(std::move(related)); }

void report(Diagnostic d) {
  // The limit is in bytes and counts the message as printed: the cut may fall inside a UTF-8
  // sequence or a \xNN.
  d.message = printableText(d.message);
  if (d.message.size() > kMessageLimit) d.message.resize(kMessageLimit);
  for (std::string& hint : pendingHints) d.hints.push_back(std::move(hint));
  for (RelatedPlace& r : pendingRelated) d.related.push_back(std::move(r));
  pendingHints.clear();
  pendingRelated.clear();
  bool internal = d.severity == Severity::Internal;
  keepRecord(std::move(d));
  if (internal) fatalExit(2, diagnosticSink.text);
  if (errorCount() >= diagnosticSink.maxErrors) fatalExit(1, diagnosticSink.text);
  throw DiagnosticRecorded{};
}

// With one error allowed the first report has ended the run already, and the record kept is
// an earlier run's.
bool errorsReported() { return diagnosticSink.maxErrors > 1 && errorCount() > 0; }

void finishDiagnostics() {
  if (errorsReported()) fatalExit(1, diagnosticSink.text);
}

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

void reportAt(const std::string& path, int64_t line, int64_t column, const std::string& message) {
  reportWithCode(makeRecord(path, line, column, message, {}), nullptr, message);
}

void reportFormatted(const std::string& path, int64_t line, int64_t column, const char* format,
                     const std::string& message) {
  reportWithCode(makeRecord(path, line, column, message, {}), format, message);
}

void reportWithoutPosition(const std::string& message) {
  Diagnostic d;
  d.message = message;
  reportWithCode(std::move(d), nullptr, message);
}

void errorAt(int64_t line, int64_t column, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatList(format, args);
  va_end(args);
  reportFormatted(currentPath, line, column, format, message);
}

void errorAtToken(int64_t tokenIndex, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatList(format, args);
  va_end(args);
  const TokenList& tokens = tokensForReports();
  int64_t line = 0, column = 0;
  std::string_view text;
  if (!tokens.empty()) {
    size_t i = tokenIndex < 0 ? 0 : static_cast<size_t>(tokenIndex);
    if (i >= tokens.size()) i = tokens.size() - 1;
    line = tokens[i].line;
    column = tokens[i].column;
    if (tokens[i].text()) text = tokens[i].text();
  }
  reportWithCode(makeRecord(currentPath, line, column, message, text), format, message);
}

void internalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = formatList(format, args);
  va_end(args);
  Diagnostic d;
  d.severity = Severity::Internal;
  d.code = "I0001";
  d.message = std::move(message);  // not cut: the text is for the compiler's developers
  keepRecord(std::move(d));
  fatalExit(2, diagnosticSink.text);
}

std::string describeToken(int64_t tokenIndex) {
  const TokenList& tokens = tokensForReports();
  if (tokens.empty()) return "파일 끝";
  size_t i = tokenIndex < 0 ? 0 : static_cast<size_t>(tokenIndex);
  if (i >= tokens.size()) i = tokens.size() - 1;
  const Token& t = tokens[i];
  if (t.kind() == TokenKind::EndOfFile) return "파일 끝";
  if (t.kind() == TokenKind::SentenceEnd) return "'.'";
  return std::string("'") + t.text() + "'";
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Lexer, resetDiagnostics);
}  // namespace

}  // namespace sop
