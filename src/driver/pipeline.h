// One compilation, front to back.
#pragma once
#include <string>
#include <vector>

namespace sop {

// Runs the compiler on the arguments (program path first, as main receives them) and returns
// the exit code of a run that ends normally. Errors end the run by throwing FatalExit, which
// carries the text for standard error and the exit code. Every run starts from fresh state,
// so tests may call it several times in one process.
int runCompiler(const std::vector<std::string>& args);

// Whether standard error is a terminal, which makes the snippet form (and colour) the
// default. main sets it; runs in-process leave it false, so their text never depends on
// where the test's own output goes.
extern bool standardErrorIsTerminal;

}  // namespace sop
