// Scanning UTF-8 source text into tokens.
#pragma once
#include <cstdint>
#include <string>

#include "lexer/token.h"

namespace sop {

// The token list of the text lexed last (or the one the driver put back for parsing).
extern TokenList lexedTokens;

// Reads and lexes a whole file; false when it cannot be read (the driver reports that).
bool lexFile(const std::string& path);
// Cleans the text (byte-order mark, CR LF, first NUL ends it) and resets the lexer state.
void startLexer(const std::string& path, std::string text);
// The main loop: appends the tokens of the started text to `lexedTokens`, ends with EndOfFile.
void runLexer();
// Lexes a piece of text standing at (line, column) of the current file (string interpolation);
// the outer lexer state is restored; token positions are moved into the file's coordinates.
TokenList lexText(const std::string& text, int64_t line, int64_t column);

// Clears the lexer's state and token list (tests run several compilations in one process).
void resetLexer();

}  // namespace sop
