#include "lexer/diagnostic_render.h"

namespace sop {

std::string renderDiagnostic(const Diagnostic& d, const DiagnosticStyle&) { return oneLineText(d); }

}  // namespace sop
