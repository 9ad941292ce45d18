// The driver on any bytes as the user's file, with the real standard library: source loading
// (byte-order mark, line ends, includes), the whole front end, the output modes, code
// generation and the image written to a file. The input is saved as fuzz.sop in a private
// folder that also holds an includable 부품.sop, and the compiler runs in-process with one
// set of options chosen by the input's length. A run either ends normally with exit code 0,
// or in exactly one diagnostic line with exit code 1. Exit code 2 (an internal error), any
// other code, another exception, a crash, a hang or a sanitizer report is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"
#include "text_mutator.h"

#ifndef SOPC_SOURCE_ROOT
#error "SOPC_SOURCE_ROOT must name the source tree (its 표준/ folder is the library)"
#endif

namespace {

std::string folder;  // the private folder, ends with "/"

// A file that the input may include: a struct, a function and a global of its own.
constexpr const char* kPart = R"(묶음 부품점은 정수 가로, 정수 세로.
정수 부품수 = 2.
[정수 a와 정수 b를 부품더하기]는 -> 정수 { 반환 a + b + 부품수. }
)";

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "pipeline_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// PIPELINE_FUZZ_VERBOSE=1 prints each outcome, for running the target on single files.
bool verbose() {
  static const bool on = std::getenv("PIPELINE_FUZZ_VERBOSE") != nullptr;
  return on;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fault("cannot write", path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    fault("cannot write", path);
  std::fclose(f);
}

int64_t lineCount(const std::string& text) {
  int64_t lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One line "<file>:<line>:<column>: 오류: <message>\n" naming the user's file, the included
// file or the library, at a position inside that file, with a message of at most 511 bytes.
void checkDiagnostic(const sop::FatalExit& e, const std::string& input) {
  const std::string& t = e.text;
  if (e.exitCode != 1) fault("a FatalExit whose exit code is not 1", t);
  if (t.empty() || t.find('\n') != t.size() - 1) fault("the diagnostic is not exactly one line", t);
  size_t label = t.find(": 오류: ");
  if (label == std::string::npos) fault("the diagnostic lacks its label", t);
  size_t columnColon = t.rfind(':', label - 1);
  size_t lineColon = columnColon == std::string::npos || columnColon == 0
                         ? std::string::npos
                         : t.rfind(':', columnColon - 1);
  if (lineColon == std::string::npos) fault("the diagnostic has no position", t);
  std::string path = t.substr(0, lineColon);
  long long line = std::atoll(t.c_str() + lineColon + 1);
  long long column = std::atoll(t.c_str() + columnColon + 1);
  size_t message = label + std::string(": 오류: ").size();
  if (t.size() - 1 - message > 511) fault("the message is longer than 511 bytes", t);
  int64_t lastLine = -1;
  if (path == folder + "fuzz.sop")
    lastLine = lineCount(input);
  else if (path == folder + "부품.sop")
    lastLine = lineCount(kPart);
  else if (!endsWith(path, "표준/기본.sop"))
    fault("the diagnostic names another file", t);
  if (!(line == 0 && column == 0) && (line < 1 || column < 1))
    fault("the position is before the start", t);
  if (lastLine > 0 && line > lastLine) fault("the position is after the end of the file", t);
}

// Each mode of the driver, and the two build variants.
const std::vector<std::vector<std::string>> kModes = {
    {}, {"--check"}, {"--dump-ir"}, {"--dump-calls"}, {"--dump-risky"}, {"--hotswap"}, {"--gui"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pipeline_fuzz.XXXXXX";
  if (mkdtemp(pattern) == nullptr) fault("mkdtemp failed", "");
  folder = std::string(pattern) + "/";
  writeFile(folder + "부품.sop", kPart);
  std::atexit([] {
    for (const char* name : {"부품.sop", "fuzz.sop", "fuzz.exe"}) unlink((folder + name).c_str());
    rmdir(folder.c_str());
  });
  setenv("SOP_ROOT", SOPC_SOURCE_ROOT, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  writeFile(folder + "fuzz.sop", input);
  std::vector<std::string> args = {"sopc", folder + "fuzz.sop", "-o", folder + "fuzz.exe"};
  for (const std::string& option : kModes[size % kModes.size()]) args.push_back(option);

  std::string out, err;
  sop::captureOutput(&out, &err);
  int code = -1;
  try {
    code = sop::runCompiler(args);
  } catch (const sop::FatalExit& e) {
    sop::captureOutput(nullptr, nullptr);
    checkDiagnostic(e, input);
    if (verbose()) std::fprintf(stderr, "%s", e.text.c_str());
    return 0;
  } catch (const std::exception& e) {
    fault("an exception other than FatalExit", e.what());
  } catch (...) {
    fault("an exception other than FatalExit", "");
  }
  sop::captureOutput(nullptr, nullptr);
  if (code != 0) fault("a run that ended normally with a code other than 0", std::to_string(code));
  if (!err.empty()) fault("a successful run wrote to standard error", err);
  if (verbose())
    std::fprintf(stderr, "성공 (%s): %zu 바이트 출력\n", args.size() > 4 ? args[4].c_str() : "빌드",
                 out.size());
  return 0;
}

// Line and word mutations besides libFuzzer's own (text_mutator.h), one in ten byte mutations.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return sopfuzz::mutate(data, size, maxSize, seed, 10);
}
