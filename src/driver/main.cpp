// The compiler's entry: runs the command (one compilation, one per change with --감시, or the
// language server) and returns its exit code.
#include <string>
#include <vector>

#include "driver/command.h"
#include "driver/pipeline.h"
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
  std::vector<std::string> args = sop::programArguments(argc, argv);
  int exitCode = asksForLanguageServer(args) ? sop::reportingErrors(sop::lsp::runLanguageServer)
                                             : sop::runCommand(args);
  sop::platformShutdown();
  if (sop::standardOutputLost() && exitCode == 0) {
    sop::writeErr("오류: 표준 출력에 쓰지 못했습니다\n");
    exitCode = 1;
  }
  return exitCode;
}
