// The external tools that unit tests read their results back with (llvm-mc, llvm-objdump,
// llvm-objcopy, llvm-readobj) or run programs under (Wine). CMake finds them
// (tests/CMakeLists.txt) and passes their paths in as SOP_TOOL_* definitions, so a test never
// guesses a name such as llvm-objdump-14. A test that needs a missing tool is skipped with the
// tool's name on a developer's machine and fails when CI=true: a CI run never passes without
// having run it.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#ifndef SOP_TOOL_LLVM_MC
#define SOP_TOOL_LLVM_MC ""
#endif
#ifndef SOP_TOOL_LLVM_OBJDUMP
#define SOP_TOOL_LLVM_OBJDUMP ""
#endif
#ifndef SOP_TOOL_LLVM_OBJCOPY
#define SOP_TOOL_LLVM_OBJCOPY ""
#endif
#ifndef SOP_TOOL_LLVM_READOBJ
#define SOP_TOOL_LLVM_READOBJ ""
#endif
#ifndef SOP_TOOL_WINE
#define SOP_TOOL_WINE ""
#endif
#ifndef SOP_TOOL_WINE_RUN
#define SOP_TOOL_WINE_RUN ""
#endif

namespace sop::tools {

inline constexpr const char* llvmMc = SOP_TOOL_LLVM_MC;
inline constexpr const char* llvmObjdump = SOP_TOOL_LLVM_OBJDUMP;
inline constexpr const char* llvmObjcopy = SOP_TOOL_LLVM_OBJCOPY;
inline constexpr const char* llvmReadobj = SOP_TOOL_LLVM_READOBJ;
inline constexpr const char* wine = SOP_TOOL_WINE;
// The suite's one way to run a program under Wine (tests/lit/Inputs/wine-run.sh): a start
// that Wine ended before the program ran gets one more try, said on standard error.
inline constexpr const char* wineRun = SOP_TOOL_WINE_RUN;

// CMake leaves "<NAME>-NOTFOUND" for a program it did not find.
inline bool found(std::string_view path) {
  return !path.empty() && !(path.size() >= 9 && path.substr(path.size() - 9) == "-NOTFOUND");
}

inline bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Runs a shell command with its standard output (and standard error, unless `keepErrors` is
// false: then it is dropped) caught in a temporary file, and returns what it wrote; `status`
// gets its exit code, or -1 when it did not exit normally. A file, not a pipe: a wineserver
// that the command starts inherits the output, and reading a pipe would wait for the server
// to end seconds after the program has.
inline std::string runCommand(const std::string& command, int* status = nullptr,
                              bool keepErrors = true) {
  char path[] = "/tmp/sop-command-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    if (status) *status = -1;
    return {};
  }
  close(fd);
  std::string errors = keepErrors ? " 2>&1" : " 2>/dev/null";
  int raw = std::system(("{ " + command + "; } > " + path + errors).c_str());
  if (status) *status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path);
  return text.str();
}

// `exe args` run under Wine through wineRun, in a UTF-8 locale, with nothing on standard
// input; output as runCommand.
inline std::string runUnderWine(const std::string& exeAndArgs, int* status = nullptr,
                                bool keepErrors = true) {
  return runCommand(std::string("env LANG=C.UTF-8 SOPC_WINE=") + wine + " sh " + wineRun + " " +
                        exeAndArgs + " < /dev/null",
                    status, keepErrors);
}

}  // namespace sop::tools

// In a test body or SetUp: go on only when `path` (one of sop::tools) names a found tool.
#define SOP_REQUIRE_TOOL(path, name)                                                           \
  do {                                                                                         \
    if (!::sop::tools::found(path)) {                                                          \
      if (::sop::tools::inCi()) FAIL() << name << " not found, and CI=true needs it";          \
      GTEST_SKIP() << name << " not found (install it, or point CMake at it and reconfigure)"; \
    }                                                                                          \
  } while (0)
