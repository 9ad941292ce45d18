// Rendering diagnostic records: the one line, the snippet form for people at a terminal, and
// one JSON object per line for tools.
#pragma once
#include <string>

#include "lexer/diagnostics.h"

namespace sop {

// The text of one record in the given style, line ends included.
std::string renderDiagnostic(const Diagnostic& d, const DiagnosticStyle& style);

}  // namespace sop
