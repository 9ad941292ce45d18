/*
 * Makes and removes the temporary executable, and runs a built program after flushing pending
 * output, so that a failed start ends in a reported error and not in an exit code.
 */
#include "driver/run_program.h"

#include "lexer/diagnostics.h"
#include "platform/platform.h"

namespace sop {

TemporaryExecutable::TemporaryExecutable() {
  std::optional<std::string> path = createTemporaryFile(".exe");
  if (!path) fatalExit(1, "오류: 임시 폴더에 실행 파일을 만들 수 없습니다\n");
  path_ = *path;
}

TemporaryExecutable::~TemporaryExecutable() { removeFile(path_); }

int runProgramOnce(const std::string& exe, const std::vector<std::string>& args) {
  flushOut();  // what we printed comes before what the program prints
  ProgramRun run = runExecutable(exe, args);
  if (!run.started) reportWithoutPosition(run.failure);
  return run.exitCode;
}

}  // namespace sop
