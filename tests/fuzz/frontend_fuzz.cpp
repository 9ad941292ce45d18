// The whole front end on any bytes as the user's file, after a small fixed library: lexing,
// parsing, checking and lowering either succeed with a module that passes the verifier, or
// end in exactly one diagnostic line with exit code 1. Anything else (an internal error, an
// exception of another kind, a crash, a hang, a sanitizer report) is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/types.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "parser/parser.h"
#include "platform/settings.h"
#include "platform/text_arena.h"
#include "text_mutator.h"

namespace {

constexpr const char* kLibraryPath = "표준/기본.sop";
constexpr const char* kUserPath = "fuzz.sop";

// A library with what user programs lean on: the four routines generated code calls, output
// through a variadic 쓰기, a struct, a generic function, a result type and an import.
constexpr const char* kLibrary = R"(
외부 "WriteFile" [공허 참조 핸들 문자열 바이트들 정수 개수 중간정수 참조 쓴수 공허 참조 겹침 파일쓰기]는 -> 중간정수.
외부 "ExitProcess" [정수 코드 끝내기]는.
묶음 위치는 정수 줄, 정수 칸.
정수 출력채움 = 0.
[문자열 글 글길이]는 -> 정수 {
    정수 n = 0.
    글[n] != 0 동안 { n += 1. }
    반환 n.
}
[문자열 바이트들 정수 n 표준출력쓰기]는 {
    n <= 0 이면 { 반환. }
    중간정수 쓴수 = 0.
    파일쓰기(없음, 바이트들, n, &쓴수, 없음).
    출력채움 += n.
}
[__솝_출력비우기]는 { 출력채움 = 0. }
[__솝_예외설치]는 { }
[정수 색인 정수 한계 __솝_범위오류]는 { 끝내기(1). }
[정수 시작 정수 끝 정수 한계 __솝_조각오류]는 { 끝내기(1). }
[문자열 형식을 ... 쓰기]는 -> 중간정수 {
    정수 처음인자 = 가변인자(0).
    표준출력쓰기(형식, 글길이(형식)).
    반환 0.
}
[문자열 글을 출력하기]는 {
    글 != 없음 이면 { 표준출력쓰기(글, 글길이(글)). }
    표준출력쓰기("\n", 1).
}
[T a T b 더큰값(T)]는 -> T {
    a > b 이면 { 반환 a. }
    반환 b.
}
[정수 n을 반으로나누기]는 -> 정수 결과 {
    n % 2 != 0 이면 { 반환 오류(1). }
    반환 n / 2.
}
)";

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "frontend_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

void require(bool condition, const char* what, const std::string& detail = "") {
  if (!condition) fault(what, detail);
}

// FRONTEND_FUZZ_VERBOSE=1 prints each outcome, for running the target on single files.
bool verbose() {
  static const bool on = std::getenv("FRONTEND_FUZZ_VERBOSE") != nullptr;
  return on;
}

int64_t lineCount(const std::string& text) {
  int64_t lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

// One line "<file>:<line>:<column>: 오류: <message>\n", in the user's file or the library,
// at a position inside the file (line 0, column 0 only for errors without a place).
void checkDiagnostic(const sop::FatalExit& e, const std::string& input) {
  require(e.exitCode == 1, "exit code is not 1", e.text);
  require(!e.text.empty() && e.text.back() == '\n', "diagnostic does not end with a line end",
          e.text);
  require(e.text.find('\n') == e.text.size() - 1, "diagnostic spans several lines", e.text);
  std::string path = e.text.substr(0, e.text.find(':'));
  require(path == kUserPath || path == kLibraryPath, "diagnostic names another file", e.text);
  long long line = -1, column = -1;
  int consumed = 0;
  std::string format = path + ":%lld:%lld: %n";
  require(std::sscanf(e.text.c_str(), format.c_str(), &line, &column, &consumed) == 2 &&
              consumed > 0,
          "diagnostic has no position", e.text);
  require(e.text.compare(consumed, std::string("오류: ").size(), "오류: ") == 0,
          "diagnostic lacks its label", e.text);
  size_t message = static_cast<size_t>(consumed) + std::string("오류: ").size();
  require(e.text.size() - 1 - message <= 511, "message longer than 511 bytes", e.text);
  bool noPlace = line == 0 && column == 0;
  require(noPlace || (line >= 1 && column >= 1), "position before the start", e.text);
  int64_t lastLine = lineCount(path == kUserPath ? input : std::string(kLibrary));
  require(line <= lastLine, "position after the end of the file", e.text);
}

void parseInto(const char* path, const std::string& text, std::vector<sop::NodeId>& decls) {
  sop::currentPath = path;
  sop::resetLexer();
  sop::startLexer(path, text);
  sop::runLexer();
  sop::NodeId file = sop::parseFile();
  const sop::Node& n = sop::node(file);
  for (int64_t i = 0; i < n.list2Count; i++) decls.push_back(sop::childAt(n.list2Start, i));
}

// Lex, parse, check and lower, as the driver runs them for one source file.
void compile(const std::string& input) {
  std::vector<sop::NodeId> decls;
  parseInto(kLibraryPath, kLibrary, decls);
  parseInto(kUserPath, input, decls);
  sop::checkProgram(decls);
  sop::lowerModule();
}

}  // namespace

namespace {

// One compilation from fresh state. The outcome is the diagnostic, or "성공" and the IR dump.
std::string runOnce(const std::string& input) {
  // The settings that change checking and lowering vary with the input's length, so that
  // the corpus reaches the risk collection and the hot-swap build too.
  sop::resetSettings();
  sop::hotSwap = input.size() % 3 == 1;
  sop::collectRisks = input.size() % 3 == 2;
  sop::reportTokens = nullptr;
  sop::resetLexer();
  sop::resetTextArena();  // every text of the last run goes, or memory would grow run by run
  sop::initTables();
  sop::initParser();
  sop::initTypeTable();
  sop::resetIr();

  try {
    compile(input);
  } catch (const sop::FatalExit& e) {
    checkDiagnostic(e, input);
    if (verbose()) std::fprintf(stderr, "%s", e.text.c_str());
    return e.text;
  } catch (const std::exception& e) {
    fault("an exception other than FatalExit", e.what());
  } catch (...) {
    fault("an exception other than FatalExit", "");
  }
  std::string verdict = sop::verifyModule();
  require(verdict.empty(), "the lowered module fails the verifier", verdict);
  // The dump reads every instruction and type of the module (the DLL choice belongs to the
  // image stage; any name does here).
  std::string dump = sop::dumpIr([](const char*) { return "fuzz.dll"; });
  require(dump.find("함수 시작하기(") != std::string::npos, "the dump lacks the entry function",
          dump.substr(0, 200));
  if (verbose()) std::fprintf(stderr, "성공: 함수 %zu개\n", sop::irModule().functions.size());
  return "성공\n" + dump;
}

int64_t inputsRun = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string outcome = runOnce(input);
  // Every eighth input runs again straight after itself: the diagnostic or the IR must not
  // depend on what the run before left behind in the process-wide tables.
  if (++inputsRun % 8 == 0)
    require(runOnce(input) == outcome, "the same input gave another outcome after another run",
            outcome.substr(0, 300));
  return 0;
}

// Line and word mutations besides libFuzzer's own (text_mutator.h), half of them byte mutations.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return sopfuzz::mutate(data, size, maxSize, seed, 2);
}
