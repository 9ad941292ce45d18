// The fresh start of a compilation. A compilation can run many times in one process (the
// language server checks every edit; the unit tests and fuzzers compile thousands of
// snippets), and every stage keeps its tables in process-wide state. Each stage registers
// how to empty its own tables, next to them; resetCompilerState runs those resets in stage
// order, so every caller starts from the same clean state whichever stages it links.
#pragma once

namespace sop {

// The order in which the registered resets run: the front of the pipeline first.
enum class ResetStage { Lexer, Parser, Checker, Ir, Codegen, Image, Driver };

// Called once per stage table from a namespace-scope initializer in the file that holds the
// table (so the reset is linked exactly when the table is). Returns true, for that use.
bool registerReset(ResetStage stage, void (*reset)());

// Settings back to their defaults, every text of the last run freed (nothing may hold one),
// then every registered table emptied in stage order.
void resetCompilerState();

}  // namespace sop
