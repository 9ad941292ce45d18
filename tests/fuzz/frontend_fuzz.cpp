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
#include "fuzz_harness.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "parser/parser.h"
#include "platform/settings.h"
#include "platform/text_arena.h"
#include "text_mutator.h"

namespace {

using sopfuzz::kLibrary;
using sopfuzz::kLibraryPath;
using sopfuzz::kUserPath;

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
  require(
      std::sscanf(e.text.c_str(), format.c_str(), &line, &column, &consumed) == 2 && consumed > 0,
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

// Lex, parse, check and lower, as the driver runs them for one source file.
void compile(const std::string& input) {
  sop::checkProgram(sopfuzz::parseProgram(input));
  sop::lowerModule();
}

}  // namespace

namespace {

// One compilation from fresh state. The outcome is the diagnostic, or "성공" and the IR dump.
std::string runOnce(const std::string& input) {
  // The settings that change checking and lowering vary with the input's length, so that
  // the corpus reaches the risk collection and the hot-swap build too.
  sopfuzz::freshCompilation(input.size() % 3 == 1, input.size() % 3 == 2);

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
