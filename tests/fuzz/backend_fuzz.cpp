// The whole compiler on any bytes as the user's file, after a small fixed library that
// defines the four routines the start stub calls: lexing, parsing, checking, lowering, code
// generation and the image writer, into a buffer in memory. An input either compiles or
// ends in exactly one diagnostic with exit code 1. Exit code 2 (an internal error) on a
// program that checked, another exception, a crash, a hang or a sanitizer report is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bytes/byte_buf.h"
#include "checker/checker.h"
#include "checker/types.h"
#include "fuzz_harness.h"
#include "image/pe_writer.h"
#include "image/program.h"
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
  std::fprintf(stderr, "backend_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// BACKEND_FUZZ_VERBOSE=1 prints each outcome, for running the target on single files.
bool verbose() {
  static const bool on = std::getenv("BACKEND_FUZZ_VERBOSE") != nullptr;
  return on;
}

// Which stage was running when a FatalExit came, so that a failure after checking is told
// apart from an error in the user's program.
enum class Stage { Front, Back };

// How many inputs ran and how many of them reached the image, printed when the process ends
// so that a run shows how much of the corpus gets past the checker.
int64_t inputsRun = 0, imagesBuilt = 0;
void printCounts() {
  std::fprintf(stderr, "backend_fuzz: %lld inputs, %lld reached the image (%.1f%%)\n",
               static_cast<long long>(inputsRun), static_cast<long long>(imagesBuilt),
               inputsRun > 0 ? 100.0 * static_cast<double>(imagesBuilt) / inputsRun : 0.0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(printCounts);
  return 0;
}

namespace {

// One compilation from fresh state into `file`; false when it ended in a diagnostic.
bool compile(const std::string& input, sop::ByteBuf& file) {
  // The hot-swap build changes lowering and code generation (no inlining, calls through the
  // function table, 교체); every third input length takes it.
  sopfuzz::freshCompilation(input.size() % 3 == 1, false);

  Stage stage = Stage::Front;
  try {
    sop::checkProgram(sopfuzz::parseProgram(input));
    stage = Stage::Back;
    sop::lowerModule();
    std::string verdict = sop::verifyModule();
    if (!verdict.empty()) fault("the lowered module fails the verifier", verdict);
    sop::generateProgram();
    sop::buildImage(sop::irModule().stringTable, file);
  } catch (const sop::FatalExit& e) {
    if (e.exitCode != 1) fault("a FatalExit whose exit code is not 1", e.text);
    if (e.text.empty() || e.text.find('\n') != e.text.size() - 1)
      fault("the diagnostic is not exactly one line", e.text);
    // After checking, the errors left to a program are limits of the image and the stack:
    // too many distinct string literals, variables or code too large for 32-bit
    // displacements, and a frame larger than the thread's stack.
    if (stage == Stage::Back && e.text.find("서로 다른 문자열 리터럴은") == std::string::npos &&
        e.text.find("너무 큽니다") == std::string::npos &&
        e.text.find("틀이 스택에 들어가지 않습니다") == std::string::npos)
      fault("a diagnostic after the program checked", e.text);
    if (verbose()) std::fprintf(stderr, "%s", e.text.c_str());
    return false;
  } catch (const std::exception& e) {
    fault("an exception other than FatalExit", e.what());
  } catch (...) {
    fault("an exception other than FatalExit", "");
  }
  if (file.length < 0x400) fault("the image is shorter than its headers", "");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  inputsRun++;
  std::string input(reinterpret_cast<const char*>(data), size);
  sop::ByteBuf file = sop::newByteBuf();
  // Inputs that end in a diagnostic are kept out of the corpus (-1), so that the corpus holds
  // programs that compile and mutations start from them; the front-end fuzzer covers errors.
  if (!compile(input, file)) return -1;
  imagesBuilt++;
  if (verbose()) std::fprintf(stderr, "성공: %lld 바이트\n", static_cast<long long>(file.length));

  // Every eighth image is built again straight after itself: the bytes must not depend on
  // what the compilation before left behind in the process-wide tables.
  if (imagesBuilt % 8 == 0) {
    sop::ByteBuf again = sop::newByteBuf();
    if (!compile(input, again)) fault("the second compilation of the same input failed", "");
    if (again.length != file.length || std::memcmp(again.data, file.data, file.length) != 0)
      fault("the same input gave another image after a different compilation", "");
  }
  return 0;
}

// Line and word mutations besides libFuzzer's own (text_mutator.h), one in ten byte mutations.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return sopfuzz::mutate(data, size, maxSize, seed, 10);
}
