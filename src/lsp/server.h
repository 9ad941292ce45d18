// The language server: `sopc --lsp` (or `--언어서버`) speaks the Language Server Protocol on
// standard input and output until the editor sends `exit` or closes the input.
#pragma once

namespace sop::lsp {

// Runs the server; the process's exit code: 0 after `shutdown` and `exit` or at the end of
// input, 1 for an `exit` without `shutdown` first (as the protocol asks).
int runLanguageServer();

}  // namespace sop::lsp
