// The answers to the editor's requests about a checked document, as protocol JSON. Positions
// come in as compiler positions (line from 1, column in characters from 1) of the document's
// file; a request that finds nothing answers null (or an empty list).
#pragma once
#include <cstdint>
#include <string>

#include "lsp/protocol.h"

namespace sop::lsp {

// Hover: the type of a name, literal or expression; a function's signature with the roles of
// its parameters; for a verb, the function it resolved to and the parameter each argument took.
json hoverAt(int64_t fileIndex, int64_t line, int64_t column);
// Go to definition: the declaration of a name, field, type or verb, as one location.
json definitionAt(int64_t fileIndex, int64_t line, int64_t column);
// Find references: every place that refers to the same declaration (and the declaration).
json referencesAt(int64_t fileIndex, int64_t line, int64_t column, bool includeDeclaration);
// The outline: functions, structs with their fields, enumerations with their values, globals.
json documentSymbols(int64_t fileIndex);

// The word being typed before the cursor and what can complete it.
struct CompletionContext {
  int64_t fileIndex;
  int64_t line;
  int64_t column;        // the cursor
  std::string lineText;  // the line as the editor has it (the check saw it blanked)
};
json completionsAt(const CompletionContext& where);

// How the functions a verb may name are written: 더하기 → 더하다, 목록_추가하기 → 추가하다.
std::string verbFormOf(const std::string& functionName);

}  // namespace sop::lsp
