/*
 * Runs one compilation with its output captured and returns the text, exit code and records.
 */
#include "driver/diagnostic_run.h"

#include "driver/pipeline.h"
#include "platform/platform.h"

namespace sop {

DiagnosticRun runForDiagnostics(const std::vector<std::string>& args) {
  DiagnosticRun run;
  captureOutput(&run.standardOutput, &run.standardError);
  try {
    run.exitCode = runCompiler(args);
  } catch (const FatalExit& fatal) {
    run.standardError += fatal.text;
    run.exitCode = fatal.exitCode;
  } catch (...) {
    // The capture targets are members of `run`, which unwinding destroys, so capturing ends first.
    captureOutput(nullptr, nullptr);
    throw;
  }
  captureOutput(nullptr, nullptr);
  run.diagnostics = diagnosticSink.records;
  return run;
}

}  // namespace sop
