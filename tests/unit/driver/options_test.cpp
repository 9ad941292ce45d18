/*
 * Checks how a command line becomes a DriverOptions, a change of the global settings, or an ended
 * run. Rows that must be accepted go through expectOptions, which calls readOptions directly and
 * compares both the options and the globals hotSwap, peSubsystem and collectRisks. Rows that end
 * early go through runCaptured, which runs the whole compiler in-process and compares exit code
 * and streams. Because the settings outlive a call, their reset between runs matters and is tested
 * last.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include "driver/pipeline.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace sop {
namespace {

// Both '/' and '\' end a directory, and only a dot after the last of them starts an extension:
// "dir.d/prog" keeps its dot and gains ".exe", while "a.b.sop" loses just ".sop". A leading dot
// counts as an extension too, so ".sop" becomes ".exe". With nothing after the last separator, as
// in "a.sop/", the name is a bare ".exe".
TEST(DefaultOutputName, ReplacesTheExtensionOfTheLastComponentOnly) {
  struct Case {
    const char* source;
    const char* output;
  };
  const Case cases[] = {
      {"prog.sop", "prog.exe"},
      {"a.b.sop", "a.b.exe"},
      {"dir.d/prog", "dir.d/prog.exe"},
      {"dir.d\\prog", "dir.d\\prog.exe"},
      {"dir\\a.b.c", "dir\\a.b.exe"},
      {".sop", ".exe"},
      {"dir/.sop", "dir/.exe"},
      {"prog", "prog.exe"},
      {"prog.", "prog.exe"},
      {"../x.sop", "../x.exe"},
      {"./prog", "./prog.exe"},
      {"예제.sop", "예제.exe"},
      {"a.sop/", "a.sop/.exe"},
      {"", ".exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultOutputName(c.source), c.output) << c.source;
}

// The defaults are the settings expected when no option touches them, so a row spells out only
// what it changes; --gui, for example, moves peSubsystem from 3 to 2.
struct OptionCase {
  std::vector<std::string> args;
  DriverOptions want;
  bool hotSwap = false;
  int64_t peSubsystem = 3;
  bool collectRisks = false;
};

// Leaves run, test, restGiven and programArgs uncompared; the test whose rows set them reads the
// arguments again and checks those fields itself.
void expectOptions(const OptionCase& c) {
  // readOptions changes globals, so without this a --hotswap row would leave hotSwap true for the
  // --gui row after it.
  resetSettings();
  DriverOptions got;
  std::vector<std::string> argv = {"sopc"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::string where = ::testing::PrintToString(c.args);
  EXPECT_EQ(readOptions(argv, got), std::nullopt) << where;
  EXPECT_EQ(got.sourcePath, c.want.sourcePath) << where;
  EXPECT_EQ(got.outputPath, c.want.outputPath) << where;
  EXPECT_EQ(got.checkOnly, c.want.checkOnly) << where;
  EXPECT_EQ(got.dumpIr, c.want.dumpIr) << where;
  EXPECT_EQ(got.dumpCalls, c.want.dumpCalls) << where;
  EXPECT_EQ(got.dumpRisky, c.want.dumpRisky) << where;
  EXPECT_EQ(hotSwap, c.hotSwap) << where;
  EXPECT_EQ(peSubsystem, c.peSubsystem) << where;
  EXPECT_EQ(collectRisks, c.collectRisks) << where;
}

DriverOptions withSource(const char* source) {
  DriverOptions options;
  options.sourcePath = source;
  return options;
}

TEST(OptionLoop, EachRowSetsItsFieldOrSetting) {
  DriverOptions check = withSource("a.sop");
  check.checkOnly = true;
  DriverOptions ir = withSource("a.sop");
  ir.dumpIr = true;
  DriverOptions calls = withSource("a.sop");
  calls.dumpCalls = true;
  DriverOptions risky = withSource("a.sop");
  risky.dumpRisky = true;
  // Flags work before or after the source and may be repeated. --dump-risky sets a field and also
  // the collectRisks setting. The empty row is accepted here because a missing source is not an
  // error for readOptions; the full run answers it with the usage line.
  const OptionCase cases[] = {
      {{"a.sop"}, withSource("a.sop")},
      {{"--check", "a.sop", "--check"}, check},
      {{"a.sop", "--dump-ir"}, ir},
      {{"--dump-calls", "a.sop"}, calls},
      {{"a.sop", "--dump-risky"}, risky, false, 3, true},
      {{"a.sop", "--핫스왑"}, withSource("a.sop"), true},
      {{"--hotswap", "a.sop", "--hotswap"}, withSource("a.sop"), true},
      {{"a.sop", "--창"}, withSource("a.sop"), false, 2},
      {{"--gui", "a.sop"}, withSource("a.sop"), false, 2},
      {{}, DriverOptions{}},
  };
  for (const OptionCase& c : cases) expectOptions(c);
}

TEST(OptionLoop, TheValueOfDashOIsTakenWhateverItIs) {
  // The word after -o is consumed unread, so "--check" becomes the output name and checkOnly must
  // keep its default. "-" is likewise fine as a value, though alone it is an unknown option.
  DriverOptions named = withSource("a.sop");
  named.outputPath = "--check";
  DriverOptions last = withSource("a.sop");
  last.outputPath = "second.exe";
  DriverOptions dash = withSource("a.sop");
  dash.outputPath = "-";
  const OptionCase cases[] = {
      {{"a.sop", "-o", "--check"}, named},
      {{"-o", "first.exe", "a.sop", "-o", "second.exe"}, last},
      {{"-o", "-", "a.sop"}, dash},
  };
  for (const OptionCase& c : cases) expectOptions(c);
}

// Everything after "--" belongs to the program, even what looks like a sopc option.
TEST(OptionLoop, RunTakesTheArgumentsAfterTheDoubleDash) {
  DriverOptions run = withSource("a.sop");
  run.run = true;
  DriverOptions withArgs = run;
  withArgs.restGiven = true;
  // Only the first "--" separates; a later one is passed on as an ordinary argument.
  withArgs.programArgs = {"-o", "--check", "b.sop", "--"};
  DriverOptions empty = run;
  // restGiven records the "--" itself, so it is true even when no argument follows and programArgs
  // stays empty.
  empty.restGiven = true;
  DriverOptions test = withSource("a.sop");
  test.test = true;
  test.restGiven = true;
  const OptionCase cases[] = {
      {{"a.sop", "--실행"}, run},
      {{"--run", "a.sop", "--", "-o", "--check", "b.sop", "--"}, withArgs},
      {{"a.sop", "--run", "--"}, empty},
      {{"a.sop", "--test", "--"}, test},
  };
  for (const OptionCase& c : cases) {
    expectOptions(c);
    // A second read is needed because expectOptions keeps its result to itself.
    DriverOptions got;
    std::vector<std::string> argv = {"sopc"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    readOptions(argv, got);
    EXPECT_EQ(got.run, c.want.run);
    EXPECT_EQ(got.test, c.want.test);
    EXPECT_EQ(got.restGiven, c.want.restGiven);
    EXPECT_EQ(got.programArgs, c.want.programArgs);
  }
}

// Runs the compiler in-process; returns the exit code, with the streams in `out` and `err`.
int runCaptured(std::vector<std::string> args, std::string& out, std::string& err) {
  args.insert(args.begin(), "sopc");
  out.clear();
  err.clear();
  captureOutput(&out, &err);
  int exitCode;
  try {
    exitCode = runCompiler(args);
  } catch (const FatalExit& fatal) {
    // A fatal error carries its message in the exception, so it is appended here to make err hold
    // the complete error text.
    err += fatal.text;
    exitCode = fatal.exitCode;
  }
  // Capture must end before returning, since the strings belong to the caller and may be gone by
  // the next output.
  captureOutput(nullptr, nullptr);
  return exitCode;
}

TEST(OptionLoop, UsageErrorsEndTheRunWithExitCode3) {
  const std::string usage = usageLine;
  const std::string kNotRun = "--실행과 함께 쓸 수 없는 옵션입니다: ";
  const std::string kNotRunWhy = " — 검사나 출력만 하는 옵션이라 프로그램이 실행되지 않습니다\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Arguments are judged from left to right and the first fault wins: "-x --version" reports -x
  // and prints no version, and a second source is reported before a later -x. Conflicts between
  // modes do not depend on their order, and --dump-calls=json is named without its value.
  const Case cases[] = {
      {{}, usage},
      {{"--check", "--gui"}, usage},
      {{"-o"}, usage},
      {{"a.sop", "-o"}, usage},
      {{"-x", "a.sop"}, "알 수 없는 옵션: -x\n" + usage},
      {{"a.sop", "-"}, "알 수 없는 옵션: -\n" + usage},
      {{"a.sop", "--Check"}, "알 수 없는 옵션: --Check\n" + usage},
      {{"a.sop", "--check=1"}, "알 수 없는 옵션: --check=1\n" + usage},
      {{"a.sop", "-o", "x.exe", "--창문"}, "알 수 없는 옵션: --창문\n" + usage},
      {{"-x", "--version"}, "알 수 없는 옵션: -x\n" + usage},
      {{"a.sop", "b.sop"}, "원본 파일은 하나만 줄 수 있습니다: b.sop\n"},
      {{"a.sop", "b.sop", "-x"}, "원본 파일은 하나만 줄 수 있습니다: b.sop\n"},
      {{"a.sop", "--", "x"}, "알 수 없는 옵션: --\n" + usage},
      {{"a.sop", "--check", "--"}, "알 수 없는 옵션: --\n" + usage},
      {{"a.sop", "--실행", "--test"}, "--실행과 --시험은 함께 쓸 수 없습니다\n"},
      {{"a.sop", "--시험", "--", "x"}, "'--' 뒤의 프로그램 인자는 --실행에만 줄 수 있습니다\n"},
      {{"a.sop", "--감시"}, "--감시는 --실행, --시험 또는 --check와 함께 씁니다\n"},
      {{"a.sop", "--시험", "--시험시간=0"},
       "옵션 값이 올바르지 않습니다: --시험시간=0 (1 이상의 정수)\n" + usage},
      {{"a.sop", "--test", "--test-timeout=1s"},
       "옵션 값이 올바르지 않습니다: --test-timeout=1s (1 이상의 정수)\n" + usage},
      {{"--watch", "a.sop", "--dump-ir"}, "--감시는 --실행, --시험 또는 --check와 함께 씁니다\n"},
      // A mode that only checks or prints would run nothing.
      {{"a.sop", "--실행", "--check"}, kNotRun + "--check" + kNotRunWhy},
      {{"--check", "a.sop", "--run", "--감시"}, kNotRun + "--check" + kNotRunWhy},
      {{"a.sop", "--dump-ir", "--실행", "--", "x"}, kNotRun + "--dump-ir" + kNotRunWhy},
      {{"a.sop", "--run", "--dump-calls=json"}, kNotRun + "--dump-calls" + kNotRunWhy},
      {{"a.sop", "--dump-risky", "--실행"}, kNotRun + "--dump-risky" + kNotRunWhy},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(runCaptured(c.args, out, err), 3) << ::testing::PrintToString(c.args);
    EXPECT_EQ(err, c.err) << ::testing::PrintToString(c.args);
    EXPECT_EQ(out, "");
  }
}

TEST(OptionLoop, VersionAndHelpPrintAndStopTheLoop) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Whatever follows --version or --help is not looked at: the third row has an unknown option, a
  // second source and a -o without value, yet exits with 0.
  const Case cases[] = {
      {{"--version"}, versionLine},
      {{"--help"}, helpText},
      {{"missing.sop", "--check", "--version", "-x", "b.sop", "-o"}, versionLine},
      {{"--help", "--version"}, helpText},
  };
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(runCaptured(c.args, out, err), 0);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, "");
  }
  // The rows above compare against the same constants the compiler uses, so the wording itself is
  // pinned here.
  EXPECT_EQ(std::string(versionLine),
            std::string("sopc ") + kVersion + " (솝 2세대, 자체호스팅)\n");
  EXPECT_EQ(std::string(helpText).rfind(usageLine, 0), 0u);
}

// Settings from one in-process run must not leak into the next.
TEST(OptionLoop, EveryRunStartsFromTheDefaultSettings) {
  std::string out, err;
  // --version ends the run without a source, but only after the options before it took effect,
  // which leaves the settings changed for the next run to undo.
  ASSERT_EQ(runCaptured({"--hotswap", "--gui", "--dump-risky", "--version"}, out, err), 0);
  EXPECT_TRUE(hotSwap);
  EXPECT_EQ(peSubsystem, 2);
  EXPECT_TRUE(collectRisks);
  ASSERT_EQ(runCaptured({"--version"}, out, err), 0);
  EXPECT_FALSE(hotSwap);
  EXPECT_EQ(peSubsystem, 3);
  EXPECT_FALSE(collectRisks);
}

}  // namespace
}  // namespace sop
