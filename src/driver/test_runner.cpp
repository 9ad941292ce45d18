#include "driver/test_runner.h"

#include <cstring>
#include <optional>
#include <unordered_map>

#include "checker/checker.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"

namespace sop {

const char* const kTestRunnerPath = "<시험 시작 루틴>";

namespace {
// The aliases among the declarations, by name, to see through them below.
std::unordered_map<std::string, NodeId> aliasTypes(const std::vector<NodeId>& declarations) {
  std::unordered_map<std::string, NodeId> aliases;
  for (NodeId id : declarations) {
    const Node& decl = node(id);
    if (decl.kind == NodeKind::AliasDecl && decl.text) aliases.emplace(decl.text, decl.child1);
  }
  return aliases;
}

// Without a written result type, or with 공허 written (or an alias of it), a test returns
// nothing; anything else must be 공허 결과, which the checker makes sure of. Aliases are
// followed a bounded number of steps, so that a cycle (an error the checker reports) ends.
bool writtenWithResult(const Node& decl, const std::unordered_map<std::string, NodeId>& aliases) {
  NodeId type = decl.child1;
  for (int step = 0; type != kNoNode && step < 64; ++step) {
    const Node& written = node(type);
    if (written.kind == NodeKind::BuiltinType) return std::strcmp(written.text, "공허") != 0;
    if (written.kind != NodeKind::NamedType) return true;
    auto alias = aliases.find(written.text);
    if (alias == aliases.end()) return true;
    type = alias->second;
  }
  return type != kNoNode;
}

// One branch of the routine that runs test number `number`: the library names the test in
// its messages, then reports the test's result as a line and an exit code.
std::string testBranch(size_t number, const TestFunction& test) {
  std::string call = test.returnsResult ? test.name + "()" : "__솝_시험성공()";
  std::string branch = "    번호 == " + std::to_string(number) + " 이면 {\n" +
                       "        __솝_시험이름 = \"" + test.name + "\".\n";
  if (!test.returnsResult) branch += "        " + test.name + "().\n";
  branch += "        반환 __솝_시험결과알리기(" + call + ").\n    }\n";
  return branch;
}

// The end of a test's run, read from what it printed and its exit code.
struct Outcome {
  bool passed = false;
  bool reported = false;  // the program printed its own 통과 or 실패 line last
  std::string before;     // what the test printed before the reason (passed through)
  std::string reason;     // why it failed, when it did not say so itself
  std::string after;      // lines after the error message (more about the error)
};

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) text += lines[i] + "\n";
  return text;
}

// The lines after a crash message (where it happened, the calls that led there) without the
// runner's own frames, which every test has below its own.
std::string withoutRunnerFrames(const std::vector<std::string>& lines, size_t from) {
  std::string text;
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i].find("(__솝_시험") != std::string::npos) continue;
    text += lines[i] + "\n";
  }
  return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A test that ended without its verdict line crashed, hit a run-time error or ended the
// program itself: the last "오류: " line printed says why, if there is one.
Outcome unreported(const std::vector<std::string>& lines, int exitCode) {
  Outcome outcome;
  for (size_t i = lines.size(); i-- > 0;) {
    if (!startsWith(lines[i], "오류: ")) continue;
    outcome.before = joinLines(lines, 0, i);
    outcome.reason = lines[i].substr(std::strlen("오류: "));
    outcome.after = withoutRunnerFrames(lines, i + 1);
    return outcome;
  }
  outcome.before = joinLines(lines, 0, lines.size());
  outcome.reason =
      "시험이 끝나기 전에 프로그램이 종료 코드 " + std::to_string(exitCode) + "(으)로 끝났습니다";
  return outcome;
}

// A test ended for taking too long: what it printed, and why it failed.
Outcome timedOut(const std::string& output, int64_t timeoutSeconds) {
  Outcome outcome;
  outcome.before = output;
  outcome.reason = std::to_string(timeoutSeconds) + "초 안에 끝나지 않아 멈췄습니다";
  return outcome;
}

Outcome readOutcome(const TestFunction& test, const std::string& output, int exitCode) {
  std::vector<std::string> lines = splitLines(output);
  if (!lines.empty()) {
    const std::string& last = lines.back();
    bool passed = exitCode == 0 && last == "통과 " + test.name;
    bool failed = exitCode == 1 && startsWith(last, "실패 " + test.name + ": ");
    if (passed || failed) {
      Outcome outcome;
      outcome.passed = passed;
      outcome.reported = true;
      outcome.before = output;
      return outcome;
    }
  }
  return unreported(lines, exitCode);
}

void printOutcome(const TestFunction& test, const Outcome& outcome) {
  writeOut(outcome.before);
  if (!outcome.before.empty() && outcome.before.back() != '\n') writeOut("\n", 1);
  if (outcome.reported) return;
  writeOut("실패 " + test.name + ": " + outcome.reason + "\n");
  writeOut(outcome.after);
}

// Runs test `number` with its output collected in `outputFile`. Wine on a busy machine now
// and then ends a start with exit code 1 before the program ran, printing nothing; a test
// always prints its verdict, so such a run is tried once more.
struct TestRun {
  ProgramRun run;
  std::string output;
};

TestRun runOneTest(const std::string& exe, size_t number, const std::string& outputFile,
                   int64_t timeoutSeconds) {
  TestRun test;
  for (int attempt = 0; attempt < 2; ++attempt) {
    test.run = runExecutable(exe, {std::to_string(number)}, &outputFile, timeoutSeconds * 1000);
    if (!test.run.started) reportWithoutPosition(test.run.failure);
    test.output = readFileBytes(outputFile).value_or("");
    if (!(test.run.exitCode == 1 && !test.run.timedOut && test.output.empty())) break;
  }
  return test;
}
}  // namespace

std::vector<TestFunction> findTests(const std::vector<NodeId>& declarations, size_t first) {
  std::unordered_map<std::string, NodeId> aliases = aliasTypes(declarations);
  std::vector<TestFunction> tests;
  for (size_t i = first; i < declarations.size(); ++i) {
    const Node& decl = node(declarations[i]);
    if (decl.kind != NodeKind::FuncDecl || !isTestFunctionName(decl.text)) continue;
    tests.push_back({decl.text, writtenWithResult(decl, aliases)});
  }
  return tests;
}

std::string testRunnerSource(const std::vector<TestFunction>& tests) {
  std::string source = "[정수 번호로 __솝_시험하나]는 -> 정수 {\n";
  for (size_t i = 0; i < tests.size(); ++i) source += testBranch(i, tests[i]);
  source += "    반환 __솝_시험번호없음(번호).\n}\n\n";
  source += std::string("[정수 argc 문자열 참조 argv ") + kTestRunnerName + "]는 -> 정수 {\n";
  source += "    __솝_시험개수 = " + std::to_string(tests.size()) + ".\n";
  source += "    반환 __솝_시험돌리기(argc, argv, __솝_시험하나).\n}\n";
  return source;
}

int runTests(const std::string& exe, const std::vector<TestFunction>& tests,
             int64_t timeoutSeconds) {
  std::optional<std::string> outputFile = createTemporaryFile(".txt");
  if (!outputFile) fatalExit(1, "오류: 임시 폴더에 시험 출력을 담을 파일을 만들 수 없습니다\n");
  struct RemoveAtEnd {
    const std::string& path;
    ~RemoveAtEnd() { removeFile(path); }
  } removeAtEnd{*outputFile};

  size_t passed = 0;
  for (size_t i = 0; i < tests.size(); ++i) {
    TestRun test = runOneTest(exe, i, *outputFile, timeoutSeconds);
    Outcome outcome = test.run.timedOut ? timedOut(test.output, timeoutSeconds)
                                        : readOutcome(tests[i], test.output, test.run.exitCode);
    printOutcome(tests[i], outcome);
    flushOut();  // a line per test as it ends
    if (outcome.passed) ++passed;
  }
  writeOut(std::to_string(passed) + " passed, " + std::to_string(tests.size() - passed) +
           " failed\n");
  return passed == tests.size() ? 0 : 1;
}

}  // namespace sop
