// The compiler run in-process for tools that want the diagnostic records rather than the
// text on standard error (the language server, tests).
//
// For unsaved editor texts, the one place where source bytes are read is readWholeFile in
// driver/source_files.cpp: an override of a file's text belongs there (the language server
// provides it), so that includes and the standard library are read the same way.
#pragma once
#include <string>
#include <vector>

#include "lexer/diagnostics.h"

namespace sop {

struct DiagnosticRun {
  int exitCode = 0;                      // as main would return it
  std::vector<Diagnostic> diagnostics;   // every record of the run, in report order
  std::string standardOutput;            // what the run wrote to standard output (dumps)
  std::string standardError;             // what main would have written to standard error
};

// Runs the compiler on `args` (program path first, as main receives them; pass "--check" to
// stop after checking and "--최대오류=N" for more than one error). Nothing is written to the
// streams. Every run starts from fresh state, so it may be called again and again.
DiagnosticRun runForDiagnostics(const std::vector<std::string>& args);

}  // namespace sop
