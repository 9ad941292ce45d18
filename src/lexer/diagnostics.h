// Diagnostics: the records every report makes, the sink that collects them, and the fatal exits.
//
// A report builds a `Diagnostic` (where, how severe, which kind, what) and hands it to the
// sink. The sink renders it in the form the driver chose (by default the one line
// "파일:줄:열: 오류: 내용") and then either ends the run or, while fewer errors than
// `maxErrors` have been reported, lets a recovery point go on. Ending the run never exits on
// the spot: a report throws `FatalExit`, which `main` catches; it flushes standard output,
// writes the text to standard error and returns the exit code. Tests run a compilation
// in-process and inspect the text or the records.
//
// Recovery points (only reached when maxErrors > 1): the driver after a file whose lexing or
// parsing failed (the rest of that file is skipped, the other files are still read), and the
// checker after a top-level declaration or a function body (see checker/program_check.cpp).
// A report below the limit throws `DiagnosticRecorded`; a use of a poisoned name (a name
// whose declaration failed) throws `DiagnosticRecorded` without a new record, so one fault
// does not cause a cascade.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sop {

struct FatalExit {
  int exitCode;      // 1 user error, 2 internal error or exhausted memory, 3 usage
  std::string text;  // exactly what goes to standard error, line ends included
};

// Thrown by a report that did not reach the error limit, and by a use of a poisoned name.
// The record (if any) is in the sink already; a recovery point catches it and goes on.
struct DiagnosticRecorded {};

enum class Severity { Error, Internal };

// A place in a source file. Lines and columns count from 1; `column` counts characters (as
// the one-line form prints it), `utf16Column` counts UTF-16 units (what editors speak).
// Line 0 means "no place in the file" (an unreadable file, the missing 시작하기).
struct SourcePlace {
  std::string file;          // the path as given on the command line or in 포함
  std::string absoluteFile;  // the same path made absolute against the working directory
  int64_t line = 0;
  int64_t column = 0;
  int64_t utf16Column = 0;
};

// A second place that belongs to a diagnostic ("the sentence began here").
struct RelatedPlace {
  SourcePlace place;
  std::string message;
};

struct Diagnostic {
  SourcePlace start;
  // Just past the token (or range) at `start`, on the same line; equal to `start` when
  // there is no source text to measure.
  int64_t endLine = 0;
  int64_t endColumn = 0;
  int64_t endUtf16Column = 0;
  Severity severity = Severity::Error;
  std::string code;     // stable per message kind, "P0012"; list in docs/진단.md
  std::string message;  // cut at 511 bytes, as the one-line form prints it
  std::vector<std::string> hints;
  std::vector<RelatedPlace> related;
};

// How the sink renders records into the text of FatalExit. OneLine is the only form that
// tests and tools see unless they ask: "파일:줄:열: 오류: 내용\n" and nothing else.
enum class DiagnosticForm { OneLine, Snippet, Json };

struct DiagnosticStyle {
  DiagnosticForm form = DiagnosticForm::OneLine;
  bool colour = false;  // ANSI colours in the snippet form
};

// The records of one compilation. `resetDiagnostics` empties it and restores the defaults
// (one line, no colour, one error).
struct DiagnosticSink {
  std::vector<Diagnostic> records;
  int64_t maxErrors = 1;
  DiagnosticStyle style;
  std::string text;  // the rendering of every record so far
};
extern DiagnosticSink diagnosticSink;

void resetDiagnostics();

// The one-line text of a record, exactly as the compiler has always printed it:
// "%s:%lld:%lld: 오류: %s\n", or "오류: %s\n" for a record without a file, or
// "내부 오류: %s\n" for an internal error.
std::string oneLineText(const Diagnostic& d);

// Files and their cleaned text (byte-order mark and CR of CR LF dropped), kept for the
// positions and the snippets of reports. The lexer remembers every file it starts on.
void rememberSourceText(const std::string& path, std::string_view text);
// The same without a copy: keeps `text`, of which the first `length` bytes are the file's, and
// returns all of it; the bytes stay in place until the path is remembered again or reset.
std::string_view keepSourceText(const std::string& path, std::string text, size_t length);
// The text of line `line` (from 1) without its line end; empty when unknown.
std::string_view sourceLine(const std::string& path, int64_t line);
// The source text of the token at a place, read roughly the way the lexer reads it (a word,
// a number, a quoted literal, an operator); empty when unknown.
std::string_view tokenTextAt(const std::string& path, int64_t line, int64_t column);
// Whether the text of `path` is remembered and has a line `line`.
bool sourceLineKnown(const std::string& path, int64_t line);

// Fills a place: absolute path and UTF-16 column from the remembered text.
SourcePlace placeAt(const std::string& path, int64_t line, int64_t column);
// A record at a place with the end of the token there measured from the source text.
Diagnostic diagnosticAt(const std::string& path, int64_t line, int64_t column, std::string message);

// Hands a record to the sink: keeps it (an identical record reported twice is kept once),
// renders it, and ends the run through FatalExit when it is the maxErrors-th error or an
// internal error; otherwise throws DiagnosticRecorded. Never returns.
[[noreturn]] void report(Diagnostic d);

// Hints added to the next report only: the code that knows better than the message sets
// them just before it reports (a suggestion, the system's reason for a failed open).
void addHintToNextReport(std::string hint);
void addRelatedToNextReport(RelatedPlace related);

// Whether an error has been reported in this compilation and not yet ended it (only when
// several errors are allowed can one be pending).
bool errorsReported();
// Ends the run with every record so far when there is one; the driver calls it where the
// next stage would need the errors' absence (after loading, after checking).
void finishDiagnostics();

// The path that errorAt and errorAtToken print: the file being lexed or parsed.
extern std::string currentPath;

class Token;
// The token list whose positions errorAtToken and describeToken read: the lexer's list by
// default; the parser points it at the list it is parsing (a verb's argument tokens, an
// interpolation) and back. Null means the lexer's `lexedTokens`.
extern const std::vector<Token>* reportTokens;

// Ends the run with `text` on standard error and `exitCode` (no record: usage texts).
[[noreturn]] void fatalExit(int exitCode, std::string text);

// A report at a place; the message's kind is looked up by its text. Path and message are
// printed through printableText, the message cut at 511 bytes.
[[noreturn]] void reportAt(const std::string& path, int64_t line, int64_t column,
                           const std::string& message);
// The same with the format the message was made from, which names its kind.
[[noreturn]] void reportFormatted(const std::string& path, int64_t line, int64_t column,
                                  const char* format, const std::string& message);
// "오류: " + message + "\n" for errors that have no position (the missing standard library,
// the output file), the message made printable and cut as in reportAt; exit code 1.
[[noreturn]] void reportWithoutPosition(const std::string& message);

// The text with every control byte (0x00-0x1F, 0x7F) written as \xNN, so that a file name or
// a source byte cannot send escape sequences to the terminal or break the one-line shape.
std::string printableText(const std::string& text);

// printf-style formatting into a std::string (the conversions the messages use).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void errorAt(int64_t line, int64_t column, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Position of token `tokenIndex` of the lexer's current token list (past the end: the last).
[[noreturn]] void errorAtToken(int64_t tokenIndex, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// "내부 오류: " + message + "\n", exit code 2.
[[noreturn]] void internalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text that stands for a token inside a message: "파일 끝", "'.'" or "'<text>'".
std::string describeToken(int64_t tokenIndex);

// The stable code of a message kind: the kind is the format the message was made from (or,
// for a message formatted beforehand, the message matched against every known format).
// "" when the message is of no known kind.
std::string diagnosticCode(const char* format, std::string_view message);

}  // namespace sop
