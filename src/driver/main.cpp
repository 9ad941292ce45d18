// The compiler's entry: runs the command (one compilation, one per change with --감시, or the
// language server) and returns its exit code.
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/command.h"
#include "driver/pipeline.h"
#include "lsp/server.h"
#include "platform/platform.h"

// Built with AddressSanitizer (GCC says so with a macro, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define SOPC_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOPC_SANITIZED 1
#endif
#endif

#if defined(SOPC_SANITIZED) && defined(__linux__)
#include <pthread.h>
#endif

namespace {
// `sopc --lsp` (or `--언어서버`) alone runs the language server instead of a compilation.
// A following `--stdio` names the only transport there is: vscode-languageclient and other
// clients add it when told to talk over the standard streams.
bool asksForLanguageServer(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) return false;
  if (args.size() == 3 && args[2] != "--stdio") return false;
  return args[1] == "--lsp" || args[1] == "--언어서버";
}

int compilerMain(int argc, char** argv) {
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

#if defined(SOPC_SANITIZED) && defined(__linux__)
// The sanitizers give every id and temporary a guarded slot of its own, so a frame of the
// recursive checker is tens of times its plain size and the deepest expression the parser
// accepts runs out of the 8 MiB main stack. A sanitized compiler runs on a thread with a
// stack that holds it; a plain one needs a fraction of the main stack.
struct MainCall {
  int argc;
  char** argv;
  int exitCode;
};

void* runOnThread(void* call) {
  auto* c = static_cast<MainCall*>(call);
  c->exitCode = compilerMain(c->argc, c->argv);
  return nullptr;
}

int runWithLargeStack(int argc, char** argv) {
  constexpr size_t kStackBytes = size_t{512} << 20;
  MainCall call{argc, argv, 2};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0) return compilerMain(argc, argv);
  bool started = pthread_attr_setstacksize(&attributes, kStackBytes) == 0 &&
                 pthread_create(&thread, &attributes, runOnThread, &call) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return compilerMain(argc, argv);
  pthread_join(thread, nullptr);
  return call.exitCode;
}
#endif
}  // namespace

int main(int argc, char** argv) {
#if defined(SOPC_SANITIZED) && defined(__linux__)
  return runWithLargeStack(argc, argv);  // the sanitizer's leak check runs at a normal exit
#elif defined(SOPC_SANITIZED)
  return compilerMain(argc, argv);
#else
  int exitCode = compilerMain(argc, argv);
  // Everything is written and flushed. The tables of the run (nodes, IR, code) go with the
  // process: freeing them one by one costs a tenth of a large compilation.
  std::_Exit(exitCode);
#endif
}
