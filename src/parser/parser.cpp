#include "parser/parser.h"

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "parser/parser_core.h"

namespace sop {

void initParser() { resetParserState(); }

namespace {
// Equal path strings are one file, however often it is parsed.
int64_t sourceFileIndex(const std::string& path) {
  std::vector<std::string>& files = parser.sourceFiles;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i] == path) return static_cast<int64_t>(i);
  }
  files.push_back(path);
  return static_cast<int64_t>(files.size()) - 1;
}
}  // namespace

NodeId parseFile() {
  parser.currentFileIndex = sourceFileIndex(currentPath);
  if (lexedTokens.empty()) lexedTokens.push_back(Token{TokenKind::EndOfFile, "", 1, 1});
  SavedCursor saved;  // afterwards nodes made by later stages get no token position
  switchTokens(&lexedTokens, static_cast<int64_t>(lexedTokens.size()));
  return parseSourceFile();
}

}  // namespace sop
