// The compiler's entry: runs one compilation and turns its end into the exit code.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "lexer/diagnostics.h"
#include "lsp/server.h"
#include "platform/platform.h"

namespace {
// `sopc --lsp` (or `--언어서버`) alone runs the language server instead of a compilation.
bool asksForLanguageServer(const std::vector<std::string>& args) {
  return args.size() == 2 && (args[1] == "--lsp" || args[1] == "--언어서버");
}
}  // namespace

int main(int argc, char** argv) {
  sop::platformStartup();
  sop::standardErrorIsTerminal = sop::stderrIsTerminal();
  int exitCode;
  try {
    std::vector<std::string> args = sop::programArguments(argc, argv);
    exitCode = asksForLanguageServer(args) ? sop::lsp::runLanguageServer() : sop::runCompiler(args);
  } catch (const sop::FatalExit& fatal) {
    sop::writeErr(fatal.text);  // flushes standard output first
    exitCode = fatal.exitCode;
  } catch (const std::bad_alloc&) {
    static constexpr char outOfMemory[] = "오류: 메모리가 부족합니다\n";
    sop::writeErr(outOfMemory, sizeof outOfMemory - 1);  // no allocation on this path
    exitCode = 2;
  } catch (const std::exception& failure) {
    // A library exception is a fault of the compiler, not of the program being compiled.
    sop::writeErr(std::string("내부 오류: ") + failure.what() + "\n");
    exitCode = 2;
  }
  sop::platformShutdown();
  return exitCode;
}
