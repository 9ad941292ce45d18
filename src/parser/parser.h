// Parser entry points used by the driver.
#pragma once
#include "parser/node.h"

namespace sop {

// Creates the node pool, the child list, the type-name set, the generic-function set and
// the source-file list. Also resets them, so tests can run several compilations in-process.
void initParser();
// Parses the lexer's current token list as the file `currentPath`; returns its SourceFile node.
// The token list is released afterwards (the nodes hold the token texts, which stay).
NodeId parseFile();

}  // namespace sop
