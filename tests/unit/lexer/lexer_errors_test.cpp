// Every lexical error: its exact text and the position it is reported at.
#include <string>
#include <vector>

#include "lex_helpers.h"

namespace sop::test {
namespace {

const char* const kComment = "주석이 닫히지 않았습니다";
const char* const kHex = "16진 리터럴에 숫자가 없습니다";
const char* const kUnderscore = "정수 리터럴의 밑줄은 숫자 사이에만 올 수 있습니다";
const char* const kPeriod = "'.' 뒤에는 공백, 줄바꿈, '}' 또는 ')'가 와야 합니다";
const char* const kString = "문자열이 닫히지 않았습니다";
const char* const kCharEmpty = "문자 리터럴이 비어 있습니다";
const char* const kCharWide = "문자 리터럴은 코드포인트 127 이하만 허용됩니다 (한글은 문자열로)";
const char* const kCharOpen = "문자 리터럴이 닫히지 않았습니다";
const char* const kNfc =
    "한글이 NFC 로 정규화되어 있지 않습니다 (결합형 자모) — 소스를 NFC 로 저장하세요";

struct ErrorCase {
  std::string source;
  int64_t line, column;
  std::string message;
};

void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases)
    EXPECT_EQ(lexError(c.source), diagnostic(c.line, c.column, c.message))
        << "source: " << c.source;
}

TEST(LexerErrors, UnclosedCommentAtItsFirstParenthesis) {
  expectErrors({
      {"(* a (* b *)", 1, 1, kComment},
      {"x\n  (* 값\n\n", 2, 3, kComment},
      {"(*)", 1, 1, kComment},
      {"값 (* (* *) *) (*", 1, 15, kComment},
      {"(* \"*) (* \"", 1, 8, kComment},
  });
}

TEST(LexerErrors, NumberLiteralsAtTheirStart) {
  expectErrors({
      {"0x", 1, 1, kHex},
      {"a 0xg", 1, 3, kHex},
      {"0X_1", 1, 1, kHex},
      {"1__0", 1, 1, kUnderscore},
      {"1_", 1, 1, kUnderscore},
      {"x 12_", 1, 3, kUnderscore},
      {"1_a", 1, 1, kUnderscore},
      {"1_.5", 1, 1, kUnderscore},
      {"값 = 1_000_", 1, 5, kUnderscore},
  });
}

TEST(LexerErrors, PeriodNotEndingASentence) {
  expectErrors({
      {"3.x", 1, 2, kPeriod},
      {"a.b", 1, 2, kPeriod},
      {".5", 1, 1, kPeriod},
      {"값.x", 1, 2, kPeriod},
      {"a..", 1, 2, kPeriod},
      {"1.2.3", 1, 4, kPeriod},
      {"a.,", 1, 2, kPeriod},
      {"a.(* *)", 1, 2, kPeriod},
  });
}

TEST(LexerErrors, StringLiterals) {
  expectErrors({
      {"\"abc", 1, 1, kString},
      {"x \"ab\ncd\"", 1, 3, kString},
      {"값은 \"끝까지", 1, 4, kString},
      {"x \"ab\\q\"", 1, 6, "알 수 없는 이스케이프 '\\q'"},
      {"\"\\x41\"", 1, 2, "알 수 없는 이스케이프 '\\x'"},
      {"\"\\n\\t\\a\"", 1, 6, "알 수 없는 이스케이프 '\\a'"},
      {"\"글\\가\"", 1, 3, "알 수 없는 이스케이프 '\\가'"},
      {"\"\\\xEA\"\"", 1, 2, "알 수 없는 이스케이프 '\\\xEA'"},
      {"\"\\\t\"", 1, 2, "알 수 없는 이스케이프 '\\\\x09'"},  // control bytes as \xNN
      // A backslash that ends the line or the text leaves the string open.
      {"  \"ab\\", 1, 3, kString},
      {"\"ab\\\ncd\"", 1, 1, kString},
  });
}

TEST(LexerErrors, CharacterLiteralsAtTheOpeningQuote) {
  expectErrors({
      {"'가'", 1, 1, kCharWide},
      {"x '\xC3\xA9'", 1, 3, kCharWide},
      {"''", 1, 1, kCharEmpty},
      {"'", 1, 1, kCharEmpty},
      {"'\\q'", 1, 1, "알 수 없는 이스케이프 '\\q'"},
      {"a '\\\"", 1, 3, kCharOpen},  // \" is a valid escape; no closing quote follows
      {"'ab'", 1, 1, kCharOpen},
      {"'a", 1, 1, kCharOpen},
      {"'\\n", 1, 1, kCharOpen},
      {"'\\", 1, 1, kCharOpen},
      {"'\\\n'", 1, 1, kCharOpen},
      {"'\n'", 1, 1, kCharOpen},
      {"x\n '\n", 2, 2, kCharOpen},
      // A byte from 0x80 on never fits, even as a stray continuation byte or an overlong
      // sequence that decodes to a small number.
      {"'\x80'", 1, 1, kCharWide},
      {"'\xC1\xBF'", 1, 1, kCharWide},
  });
}

TEST(LexerErrors, UnknownCharactersQuoteTheWholeSequence) {
  expectErrors({
      {"!", 1, 1, "알 수 없는 문자 '!'"},
      {"a;", 1, 2, "알 수 없는 문자 ';'"},
      {"@", 1, 1, "알 수 없는 문자 '@'"},
      {"#", 1, 1, "알 수 없는 문자 '#'"},
      {"$", 1, 1, "알 수 없는 문자 '$'"},
      {"`", 1, 1, "알 수 없는 문자 '`'"},
      {"\\", 1, 1, "알 수 없는 문자 '\\'"},
      {"값 漢", 1, 3, "알 수 없는 문자 '漢'"},
      {"é", 1, 1, "알 수 없는 문자 'é'"},
      {"x 😀", 1, 3, "알 수 없는 문자 '😀'"},
      {"\x80", 1, 1, "알 수 없는 문자 '\x80'"},
      {"a\xEF\xBB\xBF", 1, 2, "알 수 없는 문자 '\xEF\xBB\xBF'"},  // a mark inside the text
      // Only space, tab, LF and CR are blank; other control bytes are quoted as \xNN, so a
      // source file cannot send escape sequences to the terminal.
      {"\x01", 1, 1, "알 수 없는 문자 '\\x01'"},
      {"\x0B", 1, 1, "알 수 없는 문자 '\\x0b'"},
      {"\x1B[2J", 1, 1, "알 수 없는 문자 '\\x1b'"},
      {"\x7F", 1, 1, "알 수 없는 문자 '\\x7f'"},
      // A lead byte whose sequence runs past the end quotes what is there; in broken UTF-8
      // the quote stops before a byte that is no continuation byte.
      {"a \xF0\x9F", 1, 3, "알 수 없는 문자 '\xF0\x9F'"},
      {"\xE0\nx", 1, 1, "알 수 없는 문자 '\xE0'"},
      {"\xF0\x9F\x98!", 1, 1, "알 수 없는 문자 '\xF0\x9F\x98'"},
  });
}

// A sequence cut short by a byte that is no continuation byte is no Hangul syllable, however
// it would decode: it ends a word and is reported alone, never taking the byte after it (a
// line break would otherwise end up inside the word, the diagnostic and the line count).
TEST(LexerErrors, BrokenUtf8IsAnUnknownCharacterOfItsOwnBytes) {
  expectErrors({
      {"\xEA\xB0\n", 1, 1, "알 수 없는 문자 '\xEA\xB0'"},
      {"값\xEA\xB0!", 1, 2, "알 수 없는 문자 '\xEA\xB0'"},
      {"x\n\xEA\xB0.", 2, 1, "알 수 없는 문자 '\xEA\xB0'"},
      {"값\xEA\n", 1, 2, "알 수 없는 문자 '\xEA'"},
  });
}

TEST(LexerErrors, DecomposedHangulAtTheFirstJamo) {
  expectErrors({
      {"\xE1\x84\x80\xE1\x85\xA1", 1, 1, kNfc},  // U+1100 U+1161
      {"값\xE1\x84\x80", 1, 2, kNfc},            // the word stops before the jamo
      {"x \xEA\xA5\xA0", 1, 3, kNfc},            // U+A960
      {"\xED\x9F\xBF", 1, 1, kNfc},              // U+D7FF
  });
}

TEST(LexerErrors, PositionsAfterHangulAndLineEnds) {
  expectErrors({
      {"값은 !", 1, 4, "알 수 없는 문자 '!'"},
      {"a\r\nb\r\n !", 3, 2, "알 수 없는 문자 '!'"},
      {"a\rb !", 1, 5, "알 수 없는 문자 '!'"},
      {"\xEF\xBB\xBF!", 1, 1, "알 수 없는 문자 '!'"},
      {"(* 주석 *) 정수 값 = \"가나\" ?! ", 1, 23, "알 수 없는 문자 '!'"},
  });
}

TEST(LexerErrors, OnlyTheFirstErrorIsReported) {
  EXPECT_EQ(lexError("a ! \"open"), diagnostic(1, 3, "알 수 없는 문자 '!'"));
  EXPECT_EQ(lexError("a \"open ! "), diagnostic(1, 3, kString));
}

TEST(LexerErrors, PathIsPrintedAsGiven) {
  resetLexer();
  try {
    startLexer("../폴더/예제.sop", "\n\n  (* 열림");
    runLexer();
    FAIL() << "no error";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_EQ(e.text, "../폴더/예제.sop:3:3: 오류: 주석이 닫히지 않았습니다\n");
  }
}

}  // namespace
}  // namespace sop::test
