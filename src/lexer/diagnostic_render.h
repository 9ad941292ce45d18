// Rendering diagnostic records: the one line, the snippet form for people at a terminal, and
// one JSON object per line for tools.
#pragma once
#include <string>

#include "lexer/diagnostics.h"

namespace sop {

// The text of one record in the given style, line ends included.
std::string renderDiagnostic(const Diagnostic& d, const DiagnosticStyle& style);

// One JSON object on one line, for --진단형식=json: the record's fields by the names of
// docs/진단.md. Strings are valid UTF-8 whatever the source held (a broken sequence, or a
// message cut inside a character, becomes U+FFFD) and control characters are escaped.
std::string jsonText(const Diagnostic& d);

// The text as a JSON string, quotes included, made valid UTF-8 and escaped as in jsonText:
// for the driver's other JSON lines (the --감시 status).
std::string jsonString(std::string_view text);

// One JSON object on one line with a place's fields and one more text field.
std::string jsonRecord(const SourcePlace& place, const char* name, std::string_view text);

}  // namespace sop
