// The command as a whole: one compilation (and run), or, with --감시, one after every change
// of the files it read.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sop {

// Runs `run` and turns every way it can end (an error, exhausted memory, an internal fault)
// into its message on standard error and the exit code.
int reportingErrors(const std::function<int()>& run);

// Runs the compiler on the arguments and turns every way a run ends (an error, exhausted
// memory, an internal fault) into its message on standard error and the exit code.
int runReporting(const std::vector<std::string>& args);

// runReporting once, or with --감시 again whenever a file that the last run loaded changes;
// a watching run ends only when it is interrupted (or the files cannot be watched).
int runCommand(const std::vector<std::string>& args);

}  // namespace sop
