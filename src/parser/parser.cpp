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
  NodeId file;
  {
    SavedCursor saved;  // afterwards nodes made by later stages get no token position
    switchTokens(&lexedTokens, static_cast<int64_t>(lexedTokens.size()));
    file = parseSourceFile();
  }
  // The nodes keep the token texts (they live in the text arena), not the tokens: the list,
  // a tenth of the memory of a large file, is not needed by checking and lowering.
  TokenList().swap(lexedTokens);
  return file;
}

}  // namespace sop
