// The compiler's entry: runs one compilation and turns its end into the exit code.
#include <new>

#include "driver/pipeline.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  sop::platformStartup();
  int exitCode;
  try {
    exitCode = sop::runCompiler(sop::programArguments(argc, argv));
  } catch (const sop::FatalExit& fatal) {
    sop::writeErr(fatal.text);  // flushes standard output first
    exitCode = fatal.exitCode;
  } catch (const std::bad_alloc&) {
    sop::writeErr("오류: 메모리가 부족합니다\n");
    exitCode = 2;
  }
  sop::platformShutdown();
  return exitCode;
}
