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

}  // namespace sop
