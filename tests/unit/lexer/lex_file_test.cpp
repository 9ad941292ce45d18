/*
 * Runs the lexer's file entry point on a real temporary file, from raw bytes to the token list,
 * and on paths that cannot be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lex_helpers.h"

namespace sop::test {
namespace {

TEST(LexFile, ReadsCleansAndLexesTheWholeFile) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "sop_lex_file_test.sop";
  {
    // Binary mode keeps the CR LF pairs as written, and the inner scope closes the stream so the
    // bytes are on disk before lexing.
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBF정수 a = 1.\r\n값은 0보다 크면\r\n";
  }
  resetLexer();
  ASSERT_TRUE(lexFile(path.string()));
  EXPECT_EQ(currentPath, path.string());
  // The byte order mark takes no column, so the first token is at 1:1, and the last CR LF puts the
  // end of file at 3:1.
  EXPECT_EQ(toLexed(lexedTokens), (std::vector<Lexed>{{TokenKind::Keyword, "정수", 1, 1},
                                                      {TokenKind::Identifier, "a", 1, 4},
                                                      {TokenKind::Punctuator, "=", 1, 6},
                                                      {TokenKind::IntLiteral, "1", 1, 8},
                                                      {TokenKind::SentenceEnd, ".", 1, 9},
                                                      {TokenKind::Word, "값은", 2, 1},
                                                      {TokenKind::IntLiteral, "0", 2, 4},
                                                      {TokenKind::Particle, "보다", 2, 5},
                                                      {TokenKind::Word, "크면", 2, 8},
                                                      {TokenKind::EndOfFile, "", 3, 1}}));
  std::filesystem::remove(path);
}

// Failure to read comes back as false; a thrown FatalExit would fail the test.
TEST(LexFile, UnreadableFileIsNoLexicalError) {
  resetLexer();
  EXPECT_FALSE(lexFile((std::filesystem::temp_directory_path() / "sop_없는_파일.sop").string()));
  EXPECT_FALSE(lexFile(std::filesystem::temp_directory_path().string()));  // a directory
}

}  // namespace
}  // namespace sop::test
