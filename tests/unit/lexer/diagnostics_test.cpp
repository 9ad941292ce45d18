// The diagnostic line: its shape, the 511-byte cut of the message, and the positions that the
// token form takes from the current token list.
#include <gtest/gtest.h>

#include <string>

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"

namespace sop {
namespace {

std::string reportText(const std::string& message) {
  try {
    reportAt("예제.sop", 3, 9, message);
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.exitCode, 1);
    return fatal.text;
  }
  ADD_FAILURE() << "reportAt returned";
  return "";
}

TEST(Diagnostics, LineShape) {
  EXPECT_EQ(reportText("주석이 닫히지 않았습니다"),
            "예제.sop:3:9: 오류: 주석이 닫히지 않았습니다\n");
}

TEST(Diagnostics, MessagesAreCutAt511BytesEvenInsideACharacter) {
  const std::string prefix = "예제.sop:3:9: 오류: ";
  EXPECT_EQ(reportText(std::string(511, 'a')), prefix + std::string(511, 'a') + "\n");
  EXPECT_EQ(reportText(std::string(600, 'a')), prefix + std::string(511, 'a') + "\n");
  // 170 syllables are 510 bytes: the 171st is cut after its first byte.
  std::string hangul;
  for (int i = 0; i < 200; ++i) hangul += "가";
  EXPECT_EQ(reportText(hangul), prefix + hangul.substr(0, 511) + "\n");
}

TEST(Diagnostics, TokenFormUsesTheCurrentListAndClampsToItsEnd) {
  startLexer("t.sop", "값은 0보다\n  크면");
  runLexer();
  auto textOf = [](int64_t index) {
    try {
      errorAtToken(index, "%s", describeToken(index).c_str());
    } catch (const FatalExit& fatal) {
      return fatal.text;
    }
    return std::string();
  };
  EXPECT_EQ(textOf(1), "t.sop:1:4: 오류: '0'\n");
  EXPECT_EQ(textOf(3), "t.sop:2:3: 오류: '크면'\n");
  EXPECT_EQ(textOf(99), "t.sop:2:5: 오류: 파일 끝\n");  // past the end: the end-of-file token
}

TEST(Diagnostics, InternalErrorsExitWithTwo) {
  try {
    internalError("라벨 없음: %s", ".f.끝1");
    FAIL() << "internalError returned";
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.exitCode, 2);
    EXPECT_EQ(fatal.text, "내부 오류: 라벨 없음: .f.끝1\n");
  }
}

// A kind's code comes from the format the message was made from; a message formatted
// beforehand is matched against the formats, the most specific one winning.
TEST(Diagnostics, CodesNameTheMessageKind) {
  struct Case {
    const char* format;
    const char* message;
    const char* code;
  };
  const Case cases[] = {
      {"주석이 닫히지 않았습니다", "주석이 닫히지 않았습니다", "L0002"},
      {"알 수 없는 문자 '%.*s'", "알 수 없는 문자 '@'", "L0011"},
      {"%s", "'증가하다'에는 '을/를' 대상 하나가 필요합니다", "P9001"},
      {"%s",
       "동사 '먹어다'에 해당하는 함수가 없습니다 (찾은 이름: 먹어기) — '먹어'은(는) 활용형으로 "
       "보입니다. '먹다'처럼 어간을 그대로 쓰세요",
       "C9001"},
      {"%s", "동사 '먹다'에 해당하는 함수가 없습니다 (찾은 이름: 먹기)", "C0115"},
      {"%s", "아무 종류도 아닌 말", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnosticCode(c.format, c.message), c.code) << c.message;
}

TEST(Diagnostics, ALexicalErrorIsARecordWithItsCodeAndTokenEnd) {
  try {
    startLexer("t.sop", "정수 값 = 1.\n(* 열린 주석");
    runLexer();
    FAIL() << "no error";
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.text, "t.sop:2:1: 오류: 주석이 닫히지 않았습니다\n");
  }
  ASSERT_EQ(diagnosticSink.records.size(), 1u);
  const Diagnostic& d = diagnosticSink.records[0];
  EXPECT_EQ(d.code, "L0002");
  EXPECT_EQ(d.endColumn, 2);
  EXPECT_EQ(sourceLine("t.sop", 2), "(* 열린 주석");
}

}  // namespace
}  // namespace sop
