// Reading a whole file and lexing it. Kept apart from the scanner so that programs which only
// lex texts (the unit tests, the fuzzer, the benchmark) need no file access from the platform.
#include "lexer/lexer.h"
#include "platform/platform.h"

namespace sop {

bool lexFile(const std::string& path) {
  std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes) return false;
  startLexer(path, std::move(*bytes));
  runLexer();
  return true;
}

}  // namespace sop
