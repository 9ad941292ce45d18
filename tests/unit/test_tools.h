// The external tools that unit tests read their results back with (llvm-mc, llvm-objdump,
// llvm-objcopy, llvm-readobj) or run programs under (Wine). CMake finds them
// (tests/CMakeLists.txt) and passes their paths in as SOP_TOOL_* definitions, so a test never
// guesses a name such as llvm-objdump-14. A test that needs a missing tool is skipped with the
// tool's name on a developer's machine and fails when CI=true: a CI run never passes without
// having run it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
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

namespace sop::tools {

inline constexpr const char* llvmMc = SOP_TOOL_LLVM_MC;
inline constexpr const char* llvmObjdump = SOP_TOOL_LLVM_OBJDUMP;
inline constexpr const char* llvmObjcopy = SOP_TOOL_LLVM_OBJCOPY;
inline constexpr const char* llvmReadobj = SOP_TOOL_LLVM_READOBJ;
inline constexpr const char* wine = SOP_TOOL_WINE;

// CMake leaves "<NAME>-NOTFOUND" for a program it did not find.
inline bool found(std::string_view path) {
  return !path.empty() && !(path.size() >= 9 && path.substr(path.size() - 9) == "-NOTFOUND");
}

inline bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace sop::tools

// In a test body or SetUp: go on only when `path` (one of sop::tools) names a found tool.
#define SOP_REQUIRE_TOOL(path, name)                                                        \
  do {                                                                                      \
    if (!::sop::tools::found(path)) {                                                       \
      if (::sop::tools::inCi()) FAIL() << name << " not found, and CI=true needs it";       \
      GTEST_SKIP() << name << " not found (install it, or point CMake at it and reconfigure)"; \
    }                                                                                       \
  } while (0)
