// The one diagnostic line of the compiler and the fatal exits.
//
// Every report ends the compilation. Instead of exiting on the spot, a report throws
// `FatalExit`, which `main` catches: it flushes standard output, writes the text to standard
// error and returns the exit code. Tests run a compilation in-process and inspect the text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sop {

struct FatalExit {
  int exitCode;      // 1 user error, 2 internal error or exhausted memory, 3 usage
  std::string text;  // exactly what goes to standard error, line ends included
};

// The path that errorAt and errorAtToken print: the file being lexed or parsed.
extern std::string currentPath;

struct Token;
// The token list whose positions errorAtToken and describeToken read: the lexer's list by
// default; the parser points it at the list it is parsing (a verb's argument tokens, an
// interpolation) and back. Null means the lexer's `lexedTokens`.
extern const std::vector<Token>* reportTokens;

// Ends the run with `text` on standard error and `exitCode`.
[[noreturn]] void fatalExit(int exitCode, std::string text);

// Formats "%s:%lld:%lld: 오류: %s\n" with the message cut at 511 bytes; exit code 1. Path and
// message go through printableText first.
[[noreturn]] void reportAt(const std::string& path, int64_t line, int64_t column,
                           const std::string& message);
// "오류: " + message + "\n" for errors that have no position (the output file), the message
// made printable and cut as in reportAt; exit code 1.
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

}  // namespace sop
