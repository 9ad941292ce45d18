// The snippet form and the JSON form of records, on the cases the lit tests do not reach:
// places past the end of a line, control bytes and broken UTF-8 in the source line, records
// without a source text, and the escapes of the JSON writer.
#include <gtest/gtest.h>

#include <string>

#include "lexer/diagnostic_render.h"
#include "lexer/diagnostics.h"

namespace sop {
namespace {

std::string snippet(const Diagnostic& d) {
  return renderDiagnostic(d, {DiagnosticForm::Snippet, false});
}

TEST(Snippet, CaretsFollowTerminalColumns) {
  rememberSourceText("s.sop", std::string("값 = 1\n\t\x1b가 b\n\xff\xfe x\n끝"));
  struct Case {
    int64_t line, column;
    const char* shown;  // the source line and the caret line as printed
  };
  const Case cases[] = {
      // one past the end of the line: a single caret there
      {1, 6, "1 | 값 = 1\n  |       ^\n"},
      // the control byte is written \x1b (four columns); the tab is copied
      {2, 2, "2 | \t\\x1b가 b\n  | \t^^^^\n"},
      {2, 3, "2 | \t\\x1b가 b\n  | \t    ^^\n"},
      // each byte of broken UTF-8 is one column
      {3, 4, "3 | \xff\xfe x\n  |    ^\n"},
      // the last line without a line end, and a place well past its end
      {4, 5, "4 | 끝\n  |      ^\n"},
  };
  for (const Case& c : cases) {
    Diagnostic d = diagnosticAt("s.sop", c.line, c.column, "메시지");
    std::string want = oneLineText(d) + "  |\n" + c.shown;
    EXPECT_EQ(snippet(d), want) << c.line << ":" << c.column;
  }
}

TEST(Snippet, WithoutSourceTextOnlyTheLineAndTheHints) {
  Diagnostic d = diagnosticAt("없는파일.sop", 3, 2, "메시지");
  d.hints = {"이유: 없음"};
  EXPECT_EQ(snippet(d), oneLineText(d) + "  = 도움: 이유: 없음\n");
  Diagnostic general;
  general.message = "표준 라이브러리가 없습니다";
  EXPECT_EQ(snippet(general), "오류: 표준 라이브러리가 없습니다\n");
}

TEST(Snippet, ColourPaintsTheSeverityWordAndTheCaretOnly) {
  rememberSourceText("c.sop", "정수 a = 합게.\n");
  Diagnostic d = diagnosticAt("c.sop", 1, 8, "선언되지 않은 이름입니다: '합게'");
  std::string painted = renderDiagnostic(d, {DiagnosticForm::Snippet, true});
  EXPECT_EQ(painted.substr(0, painted.find('\n') + 1),
            "c.sop:1:8: \x1b[1;31m오류\x1b[0m: 선언되지 않은 이름입니다: '합게'\n");
  EXPECT_NE(painted.find("\x1b[1;31m^^^^\x1b[0m"), std::string::npos) << painted;
}

TEST(Json, EscapesAndKeepsUtf8Valid) {
  Diagnostic d;
  d.start.file = "a\"b\\c.sop";
  d.start.absoluteFile = "/x/a\"b\\c.sop";
  d.start.line = 2;
  d.start.column = 3;
  d.start.utf16Column = 4;
  d.endLine = 2;
  d.endColumn = 5;
  d.endUtf16Column = 6;
  d.code = "L0011";
  d.message = std::string("알 수 없는 문자 '\x01' \xed\x95", 28);  // a syllable cut in two
  d.hints = {"탭\t줄\n"};
  d.related = {{placeAt("r.sop", 1, 1), "여기"}};
  std::string json = jsonText(d);
  EXPECT_EQ(json,
            "{\"file\":\"a\\\"b\\\\c.sop\",\"absoluteFile\":\"/x/a\\\"b\\\\c.sop\",\"line\":2,"
            "\"column\":3,\"utf16Column\":4,\"endLine\":2,\"endColumn\":5,\"endUtf16Column\":6,"
            "\"severity\":\"error\",\"code\":\"L0011\",\"message\":\"알 수 없는 문자 '\\u0001' "
            "\\ufffd\",\"hints\":[\"탭\\u0009줄\\u000a\"],\"related\":[{\"file\":\"r.sop\","
            "\"absoluteFile\":\"" +
                placeAt("r.sop", 1, 1).absoluteFile +
                "\",\"line\":1,\"column\":1,\"utf16Column\":1,\"message\":\"여기\"}]}\n");
  d.severity = Severity::Internal;
  EXPECT_NE(jsonText(d).find("\"severity\":\"internal\""), std::string::npos);
}

}  // namespace
}  // namespace sop
