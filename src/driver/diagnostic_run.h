// The compiler run in-process for tools that want the diagnostic records rather than the
// text on standard error (the language server, tests).
//
// Unsaved editor texts are given with setSourceOverrides (driver/source_files.h): every source
// the run reads, includes and the standard library too, comes from there before the disk.
#pragma once
#include <string>
#include <vector>

#include "lexer/diagnostics.h"

namespace sop {

struct DiagnosticRun {
  int exitCode = 0;                     // as main would return it
  std::vector<Diagnostic> diagnostics;  // every record of the run, in report order
  std::string standardOutput;           // what the run wrote to standard output (dumps)
  std::string standardError;            // what main would have written to standard error
};

// Runs the compiler on `args` (program path first, as main receives them; pass "--check" to
// stop after checking and "--최대오류=N" for more than one error). Nothing is written to the
// streams. Every run starts from fresh state, so it may be called again and again.
DiagnosticRun runForDiagnostics(const std::vector<std::string>& args);

}  // namespace sop
