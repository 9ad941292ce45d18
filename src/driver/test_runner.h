// --시험: the program's tests are its functions named 시험_…; a generated start routine runs
// the one whose number it is given, and the driver runs each in a process of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parser/node.h"

namespace sop {

struct TestFunction {
  std::string name;
  bool returnsResult;  // 공허 결과; otherwise it returns nothing
};

// The functions named 시험_… among the declarations from `first` on (the program's, after the
// library's), in declaration order.
std::vector<TestFunction> findTests(const std::vector<NodeId>& declarations, size_t first);

// The source of the generated start routine "__솝_시험시작" for these tests.
std::string testRunnerSource(const std::vector<TestFunction>& tests);

// The name under which that source is loaded (no file has it).
extern const char* const kTestRunnerPath;

// Runs every test of the executable in its own process and prints one line per test, then
// "N passed, N failed". A test still running after `timeoutSeconds` is ended and fails.
// Returns 0 when all passed, else 1.
int runTests(const std::string& exe, const std::vector<TestFunction>& tests,
             int64_t timeoutSeconds);

}  // namespace sop
