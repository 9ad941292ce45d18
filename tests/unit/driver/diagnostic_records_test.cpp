// Diagnostic records of whole runs: their places and codes, several errors in one run, and
// the poisoned names that keep one fault from causing more reports.
#include "driver/diagnostic_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/temp_dir.h"

namespace sop {
namespace {

using testing::TempDir;

// A run in a temporary folder with a small library of its own.
class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("root/표준/기본.sop", "[문자열 글을 출력하기]는 { }\n");
    setenv("SOP_ROOT", (dir_ / "root").c_str(), 1);
  }
  void TearDown() override { unsetenv("SOP_ROOT"); }

  DiagnosticRun check(const std::string& name, const std::string& text,
                      std::vector<std::string> options = {}) {
    std::string path = dir_.write(name, text);
    std::vector<std::string> args{"sopc", path, "--check"};
    args.insert(args.end(), options.begin(), options.end());
    return runForDiagnostics(args);
  }

  static std::vector<std::string> messages(const DiagnosticRun& run) {
    std::vector<std::string> out;
    for (const Diagnostic& d : run.diagnostics) out.push_back(d.message);
    return out;
  }

  TempDir dir_;
};

TEST_F(Records, PlaceCodeAndTheOneLineText) {
  // The emoji is one column but two UTF-16 units; the name after it spans three syllables.
  DiagnosticRun run =
      check("자리.sop", "[시작하기]는 -> 정수 {\n\t문자열 s = \"😀\" + 없는값.\n  반환 0.\n}\n");
  ASSERT_EQ(run.diagnostics.size(), 1u);
  const Diagnostic& d = run.diagnostics[0];
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(d.start.file, dir_ / "자리.sop");
  EXPECT_EQ(d.start.absoluteFile, dir_ / "자리.sop");
  EXPECT_EQ(d.start.line, 2);
  EXPECT_EQ(d.start.column, 16);
  EXPECT_EQ(d.start.utf16Column, 17);
  EXPECT_EQ(d.endLine, 2);
  EXPECT_EQ(d.endColumn, 19);
  EXPECT_EQ(d.endUtf16Column, 20);
  EXPECT_EQ(d.message, "선언되지 않은 이름입니다: '없는값'");
  EXPECT_EQ(d.code, "C0113");
  EXPECT_EQ(run.standardError, oneLineText(d));
  EXPECT_EQ(run.standardError, dir_ / "자리.sop:2:16: 오류: 선언되지 않은 이름입니다: '없는값'\n");
}

TEST_F(Records, ARelativePathIsMadeAbsoluteBesideTheWorkingDirectory) {
  dir_.write("sub/상대.sop", "정수 값 = \"가\".\n[시작하기]는 { }\n");
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  DiagnosticRun run = runForDiagnostics({"sopc", "./sub/상대.sop", "--check"});
  std::filesystem::current_path(before);
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.diagnostics[0].start.file, "./sub/상대.sop");
  EXPECT_EQ(run.diagnostics[0].start.absoluteFile,
            std::filesystem::canonical(dir_.path()).string() + "/sub/상대.sop");
  EXPECT_EQ(run.diagnostics[0].endColumn - run.diagnostics[0].start.column, 3);  // "가" quoted
}

// Four declarations, each with its own fault: four records, in program order, and the text
// is their lines one after the other. Without the option the run stops at the first.
constexpr const char* kFourFaults =
    "정수 값 = \"가\".\n"
    "[정수 n을 세기]는 -> 정수 {\n  반환 \"둘\".\n}\n"
    "[시작하기]는 -> 정수 {\n  없는것을 출력하다.\n  반환 0.\n}\n"
    "[보기]는 {\n  탈출.\n}\n"
    "실수 비율 = 0.5.\n";

TEST_F(Records, EveryFaultyDeclarationGivesOneRecord) {
  DiagnosticRun all = check("넷.sop", kFourFaults, {"--최대오류=100"});
  EXPECT_EQ(all.exitCode, 1);
  EXPECT_EQ(messages(all),
            (std::vector<std::string>{
                "문자열을 '정수' 변수에 넣을 수 없습니다",
                "반환: '문자열' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입",
                "선언되지 않은 이름입니다: '없는것'",
                "'탈출'은 반복문·갈래문 안에서만 쓸 수 있습니다",
            }));
  std::string lines;
  for (const Diagnostic& d : all.diagnostics) lines += oneLineText(d);
  EXPECT_EQ(all.standardError, lines);

  DiagnosticRun two = check("넷.sop", kFourFaults, {"--max-errors=2"});
  EXPECT_EQ(two.diagnostics.size(), 2u);
  EXPECT_EQ(two.exitCode, 1);

  DiagnosticRun first = check("넷.sop", kFourFaults);
  ASSERT_EQ(first.diagnostics.size(), 1u);
  EXPECT_EQ(first.standardError, oneLineText(all.diagnostics[0]));
}

// A failed declaration's names stay known: their uses report nothing, wherever they are.
TEST_F(Records, UsesOfAFailedDeclarationReportNothingMore) {
  DiagnosticRun run =
      check("독.sop",
            "묶음 점은 정수 x, 공허 y.\n"
            "[점 참조 p를 그리기]는 { }\n"                           // a type of the failed struct
            "[정수 n을 세기]는 { 점 q. }\n"                          // a local of that type
            "[시작하기]는 -> 정수 {\n  0을 그리다.\n  반환 0.\n}\n"  // the failed function
            "[잴기]는 { 정수 z = \"셋\". }\n",                       // an unrelated fault
            {"--최대오류=10"});
  EXPECT_EQ(messages(run),
            (std::vector<std::string>{
                "필드 'y'의 타입이 올바르지 않습니다",
                "초기화: '문자열' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입",
            }));
}

// The parser stops at a file's first error; the other files are still read, and the checker
// does not run on a program with a file missing.
TEST_F(Records, SyntaxErrorsInSeveralFilesAndNoCheckingAfterThem) {
  dir_.write("가.sop", "정수 가값 = 1\n정수 또 = .\n");
  dir_.write("나.sop", "정수 나값 = (1.\n");
  DiagnosticRun run = check("본.sop",
                            "포함 \"가.sop\"\n포함 \"없음.sop\"\n포함 \"나.sop\"\n"
                            "정수 본값 = \"문자열\".\n",
                            {"--최대오류=10"});
  ASSERT_EQ(run.diagnostics.size(), 3u) << run.standardError;
  EXPECT_EQ(run.diagnostics[0].start.file, dir_ / "가.sop");
  EXPECT_EQ(run.diagnostics[1].message, "포함할 파일을 찾을 수 없습니다: 없음.sop");
  EXPECT_EQ(run.diagnostics[1].code, "D0004");
  EXPECT_EQ(run.diagnostics[2].start.file, dir_ / "나.sop");
}

TEST_F(Records, AnUnreadableFileKeepsItsLineAndGetsTheReasonAsAHint) {
  DiagnosticRun run = runForDiagnostics({"sopc", dir_ / "없는.sop", "--check"});
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.standardError, dir_ / "없는.sop:0:0: 오류: 파일을 열 수 없습니다\n");
  EXPECT_EQ(run.diagnostics[0].hints,
            (std::vector<std::string>{"이유: No such file or directory"}));
  EXPECT_EQ(run.diagnostics[0].code, "D0003");

  std::filesystem::create_directory(dir_ / "폴더.sop");
  run = runForDiagnostics({"sopc", dir_ / "폴더.sop", "--check"});
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.diagnostics[0].hints, (std::vector<std::string>{"이유: Is a directory"}));
}

TEST_F(Records, AMissingEntryIsARecordWithoutAPlace) {
  DiagnosticRun run = check("끝.sop", "[보기]는 { }\n", {"--최대오류=5"});
  ASSERT_EQ(run.diagnostics.size(), 1u);
  EXPECT_EQ(run.diagnostics[0].start.line, 0);
  EXPECT_EQ(run.diagnostics[0].endColumn, 0);
  EXPECT_EQ(run.standardError, dir_ / "끝.sop:0:0: 오류: '시작하기' 함수가 없습니다\n");
}

TEST_F(Records, BadErrorLimitsAreUsageErrors) {
  for (const char* option : {"--최대오류=0", "--최대오류=", "--max-errors=x", "--max-errors=-1"}) {
    DiagnosticRun run = check("쓰임.sop", "[시작하기]는 { }\n", {option});
    EXPECT_EQ(run.exitCode, 3) << option;
    EXPECT_TRUE(run.diagnostics.empty()) << option;
    EXPECT_EQ(run.standardError.rfind("옵션 값이 올바르지 않습니다: ", 0), 0u) << run.standardError;
  }
}

}  // namespace
}  // namespace sop
