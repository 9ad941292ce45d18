// The checker's entry: checks the whole program, annotates the syntax tree in place and
// fills the type table, the symbol table with its lists, the call index and the risk list.
#pragma once
#include <vector>

#include "checker/call_index.h"
#include "checker/symbols.h"
#include "checker/types.h"
#include "parser/node.h"

namespace sop {

// `declarations`: the top-level declarations of all files in load order (standard library
// first). Errors end the run through FatalExit: the first one, or, when the sink allows
// several, all of them once every declaration has been checked (a failed declaration or body
// does not stop the next). The type table must have been made by initTypeTable; everything
// else is made fresh here.
void checkProgram(const std::vector<NodeId>& declarations);

// Tests (--시험): functions named 시험_…, and the generated routine that the start stub then
// calls in place of 시작하기.
bool isTestFunctionName(const char* name);
extern const char* const kTestRunnerName;

}  // namespace sop
