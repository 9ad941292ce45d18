#include "lexer/lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "lexer/char_classes.h"
#include "lexer/diagnostics.h"
#include "lexer/escapes.h"
#include "platform/fresh_start.h"
#include "platform/text_arena.h"

namespace sop {

TokenList lexedTokens;

namespace {

// NUL bytes kept after the cleaned text. A character whose length (from its first byte) runs
// past the end, and the two or three bytes of look-ahead that the rules take, read zeros
// there, which is what reading past the end means; no rule needs to test the length first.
constexpr size_t kPadding = 8;

constexpr size_t kMaxReservedTokens = size_t{1} << 22;  // 64 MB of tokens
// `→` is read as the arrow and stored as "->", so the parser sees one spelling.
constexpr int64_t kArrowIndex = tableIndex(punctuatorTable, "→");
constexpr int64_t kAsciiArrowIndex = tableIndex(punctuatorTable, "->");
constexpr int64_t kEllipsisIndex = tableIndex(punctuatorTable, "...");
constexpr uint32_t kBrokenChar = 0xFFFD;  // stands for broken UTF-8 outside any class

// The ASCII bytes that continue a word: letters, `_` and digits.
constexpr auto kAsciiWordByte = [] {
  std::array<bool, 128> table{};
  for (uint32_t b = 0; b < 128; ++b) table[b] = isLatinStart(b) || isDigit(b);
  return table;
}();
static_assert(!kAsciiWordByte[0], "the NUL padding ends a word");

struct LexerState {
  // The cleaned text followed by kPadding NUL bytes: a file's is kept by the reports (which
  // quote its lines), an interpolated text's is owned here.
  std::string ownSource;
  std::string_view fileSource;
  size_t sourceLength = 0;
  size_t position = 0;
  int64_t line = 1;
  int64_t column = 1;
  // Set while lexText runs: every reported position is moved to (shiftLine, shiftColumn +
  // column - 1), the place of the interpolated text in its file.
  bool shifted = false;
  int64_t shiftLine = 0;
  int64_t shiftColumn = 0;

  const char* source() const { return shifted ? ownSource.data() : fileSource.data(); }
};

LexerState lexer;

// `kind`: the format the message was made from, when it is not the message itself.
[[noreturn]] void failAt(int64_t line, int64_t column, const char* message,
                         const char* kind = nullptr) {
  if (lexer.shifted) {
    line = lexer.shiftLine;
    column = lexer.shiftColumn + column - 1;
  }
  reportFormatted(currentPath, line, column, kind ? kind : message, message);
}

// Messages that quote a character are formatted into at most 63 bytes first.
[[noreturn]] void failWithChar(int64_t line, int64_t column, const char* format,
                               const unsigned char* character, int length) {
  char message[64];
  std::snprintf(message, sizeof message, format, length, reinterpret_cast<const char*>(character));
  failAt(line, column, message, format);
}

// The bytes of the character at `p` that a message quotes: the sequence as the scanner passes
// it, so that a line break or the next character cannot end up inside the one-line diagnostic.
int quotedLength(const unsigned char* p) { return sequenceLength(p); }

// The scanner works on local copies of the state so the hot loops keep them in registers;
// runLexer writes them back.
struct Scanner {
  const unsigned char* s;
  size_t end;
  size_t pos;
  int64_t line;
  int64_t col;
  TokenList& out;

  void advance() {
    if (pos >= end) return;
    if (s[pos] == '\n') {
      ++pos;
      ++line;
      col = 1;
    } else {
      pos += sequenceLength(s + pos);
      ++col;
    }
  }

  void push(TokenKind kind, const char* text, int64_t tokenLine, int64_t tokenColumn) {
    out.push_back(Token{kind, text, tokenLine, tokenColumn});
  }

  // Source bytes [start, pos), cut at the end of the text (a last character may claim more).
  const char* saveSource(size_t start) const {
    size_t stop = pos < end ? pos : end;
    return saveText(reinterpret_cast<const char*>(s) + start, stop - start);
  }

  void run() {
    for (;;) {
      skipSpaceAndComments();
      if (pos >= end) break;
      uint32_t b = s[pos];
      if (b < 0x80) {
        if (isDigit(b))
          number();
        else if (isLatinStart(b))
          word(true);
        else if (b == '"')
          string();
        else if (b == '\'')
          character();
        else if (b == '.')
          period();
        else
          punctuator();
        continue;
      }
      uint32_t c = decodedChar(b);
      if (isCombiningJamo(c))
        failAt(line, col,
               "한글이 NFC 로 정규화되어 있지 않습니다 (결합형 자모) — 소스를 NFC 로 저장하세요");
      if (isHangul(c) || isLatinStart(c))
        word(isLatinStart(c));
      else
        punctuator();
    }
    push(TokenKind::EndOfFile, "", line, col);
  }

  // The first byte from `p` on that is no space, eight at a time (indentation is most of the
  // blank text). `p` is at most the end of the text, so the eight bytes read lie within the
  // text and its padding.
  size_t pastSpaces(size_t p) const {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    static_assert(kPadding >= sizeof(uint64_t), "eight bytes past the end are readable");
    for (;;) {
      uint64_t bytes;
      std::memcpy(&bytes, s + p, sizeof bytes);
      if (uint64_t other = bytes ^ 0x2020202020202020u) return p + std::countr_zero(other) / 8;
      p += sizeof bytes;
    }
  }

  // The NUL bytes after the text stop both loops: the text itself holds none.
  void skipSpaceAndComments() {
    for (;;) {
      uint32_t b = s[pos];
      if (b == ' ' || b == '\t' || b == '\r') {
        size_t from = pos;
        for (;;) {
          pos = pastSpaces(pos);
          if (s[pos] != '\t' && s[pos] != '\r') break;
          ++pos;
        }
        col += static_cast<int64_t>(pos - from);
      } else if (b == '\n') {
        ++pos;
        ++line;
        col = 1;
      } else if (b == '(' && s[pos + 1] == '*') {
        comment();
      } else {
        return;
      }
    }
  }

  // (* ... *), nesting; reported at its first `(` when the text ends inside.
  void comment() {
    int64_t startLine = line, startColumn = col;
    int64_t depth = 0;
    for (;;) {
      uint32_t b = s[pos];
      if (b >= 0x80) {
        pos += sequenceLength(s + pos);
        ++col;
      } else if (b == '\n') {
        ++pos;
        ++line;
        col = 1;
      } else if (b == '(' && s[pos + 1] == '*') {
        ++depth;
        pos += 2;
        col += 2;
      } else if (b == '*' && s[pos + 1] == ')') {
        pos += 2;
        col += 2;
        if (--depth == 0) return;
      } else if (b == 0) {
        failAt(startLine, startColumn, "주석이 닫히지 않았습니다");
      } else {
        ++pos;
        ++col;
      }
    }
  }

  // The code point of the character at `pos` (first byte `b`, at least 0x80); a broken
  // sequence is no character of any class, so it ends a word and is reported as unknown.
  uint32_t decodedChar(uint32_t b) const {
    // Hangul syllables take three bytes; they are decoded without the general length rules.
    if ((b & 0xF0u) == 0xE0u) {
      uint32_t b1 = s[pos + 1], b2 = s[pos + 2];
      if ((b1 & 0xC0u) != 0x80u || (b2 & 0xC0u) != 0x80u) return kBrokenChar;
      return (b & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
    }
    int length = charLength(b);
    return sequenceLength(s + pos) == length ? decodeChar(s + pos, length) : kBrokenChar;
  }

  // Latin-first words without Hangul are identifiers; anything else is looked up whole.
  // The NUL bytes after the text end every word, so the loop needs no test of the end. A
  // letter or digit may also come as an overlong sequence (C1 8C decodes to 'L'), which
  // continues a word as the ASCII byte would.
  void word(bool latinFirst) {
    size_t start = pos;
    int64_t startColumn = col;
    bool sawHangul = false;
    for (;;) {
      uint32_t b = s[pos];
      if (b < 0x80) {
        if (!kAsciiWordByte[b]) break;
        ++pos;
        ++col;
        continue;
      }
      uint32_t c = decodedChar(b);
      if (isHangul(c))
        sawHangul = true;
      else if (!isWordChar(c))
        break;  // a combining jamo stops here and is reported next
      pos += charLength(b);
      ++col;
    }
    if (latinFirst && !sawHangul) {
      push(TokenKind::Identifier, saveSource(start), line, startColumn);
      return;
    }
    size_t stop = pos < end ? pos : end;
    WordMatch match = matchWord({reinterpret_cast<const char*>(s) + start, stop - start});
    if (match.kind == TokenKind::Keyword)
      push(TokenKind::Keyword, keywordTable[match.index].data(), line, startColumn);
    else if (match.kind == TokenKind::Particle)
      push(TokenKind::Particle, particleTable[match.index].data(), line, startColumn);
    else
      push(TokenKind::Word, saveSource(start), line, startColumn);
  }

  void number() {
    size_t start = pos;
    int64_t startColumn = col;
    if (s[pos] == '0' && (s[pos + 1] | 0x20u) == 'x') {
      pos += 2;
      col += 2;
      if (!isHexDigit(s[pos])) failAt(line, startColumn, "16진 리터럴에 숫자가 없습니다");
      while (isHexDigit(s[pos])) ++pos, ++col;
      push(TokenKind::IntLiteral, saveSource(start), line, startColumn);
      return;
    }
    for (;; ++pos, ++col) {
      uint32_t b = s[pos];
      if (b == '_') {
        if (s[pos - 1] == '_' || !isDigit(s[pos + 1]))
          failAt(line, startColumn, "정수 리터럴의 밑줄은 숫자 사이에만 올 수 있습니다");
      } else if (!isDigit(b)) {
        break;
      }
    }
    bool real = false;
    if (s[pos] == '.' && isDigit(s[pos + 1])) {
      pos += 1;
      col += 1;
      while (isDigit(s[pos])) ++pos, ++col;
      real = true;
    }
    if ((s[pos] | 0x20u) == 'e') {
      size_t digitAt = (s[pos + 1] == '+' || s[pos + 1] == '-') ? 2 : 1;
      if (isDigit(s[pos + digitAt])) {
        pos += digitAt;
        col += static_cast<int64_t>(digitAt);
        while (isDigit(s[pos])) ++pos, ++col;
        real = true;
      }
    }
    push(real ? TokenKind::RealLiteral : TokenKind::IntLiteral, saveSource(start), line,
         startColumn);
  }

  // The byte after a backslash that is no escape letter is quoted in the message, as a
  // whole UTF-8 character when it starts one so that the line stays valid UTF-8.
  [[noreturn]] void failEscape(int64_t reportLine, int64_t reportColumn) {
    failWithChar(reportLine, reportColumn, "알 수 없는 이스케이프 '\\%.*s'", s + pos + 1,
                 quotedLength(s + pos + 1));
  }

  // A backslash that ends the line or the text leaves the literal open: quoting the byte
  // after it would put a line break or nothing into the message.
  bool endsLine(uint32_t byte) const { return byte == 0 || byte == '\n'; }

  void string() {
    size_t start = pos;
    int64_t startColumn = col;
    ++pos;
    ++col;
    for (;;) {
      uint32_t b = s[pos];
      if (pos >= end || b == '\n') failAt(line, startColumn, "문자열이 닫히지 않았습니다");
      if (b == '"') break;
      if (b == '\\') {
        if (!isEscapeLetter(s[pos + 1])) {
          // An unclosed string is reported at its start, a bad escape at the backslash.
          if (endsLine(s[pos + 1])) failAt(line, startColumn, "문자열이 닫히지 않았습니다");
          failEscape(line, col);
        }
        pos += 2;
        col += 2;
      } else {
        pos += sequenceLength(s + pos);
        ++col;
      }
    }
    ++pos;
    ++col;
    push(TokenKind::StringLiteral, saveSource(start), line, startColumn);
  }

  void character() {
    size_t start = pos;
    int64_t startLine = line, startColumn = col;
    ++pos;
    ++col;
    uint32_t b = s[pos];
    if (b == '\\') {
      if (!isEscapeLetter(s[pos + 1])) {
        if (endsLine(s[pos + 1])) failAt(startLine, startColumn, "문자 리터럴이 닫히지 않았습니다");
        failEscape(startLine, startColumn);
      }
      pos += 2;
      col += 2;
    } else {
      if (pos >= end || b == '\'') failAt(startLine, startColumn, "문자 리터럴이 비어 있습니다");
      // Like a string, a character literal ends on its line: a line break leaves it open.
      if (b == '\n') failAt(startLine, startColumn, "문자 리터럴이 닫히지 않았습니다");
      // Every byte from 0x80 on starts (or breaks) a sequence beyond code point 127; decoding
      // a stray or overlong one could give a small number for a byte the literal cannot hold.
      if (b >= 0x80)
        failAt(startLine, startColumn,
               "문자 리터럴은 코드포인트 127 이하만 허용됩니다 (한글은 문자열로)");
      advance();
    }
    if (s[pos] != '\'') failAt(startLine, startColumn, "문자 리터럴이 닫히지 않았습니다");
    advance();
    push(TokenKind::CharLiteral, saveSource(start), startLine, startColumn);
  }

  // `.` ends a sentence only before blank space, `}`, `)` or the end; `...` is the ellipsis.
  void period() {
    uint32_t next = s[pos + 1];
    if (next == 0 || isSpaceByte(next) || next == '}' || next == ')') {
      push(TokenKind::SentenceEnd, ".", line, col);
      ++pos;
      ++col;
    } else if (next == '.' && s[pos + 2] == '.') {
      push(TokenKind::Punctuator, punctuatorTable[kEllipsisIndex].data(), line, col);
      pos += 3;
      col += 3;
    } else {
      failAt(line, col, "'.' 뒤에는 공백, 줄바꿈, '}' 또는 ')'가 와야 합니다");
    }
  }

  void punctuator() {
    int64_t index = matchPunctuator(reinterpret_cast<const char*>(s) + pos);
    if (index < 0)
      failWithChar(line, col, "알 수 없는 문자 '%.*s'", s + pos, quotedLength(s + pos));
    if (index == kArrowIndex) {
      push(TokenKind::Punctuator, punctuatorTable[kAsciiArrowIndex].data(), line, col);
      pos += charLength(s[pos]);
      ++col;
      return;
    }
    size_t length = punctuatorTable[index].size();
    push(TokenKind::Punctuator, punctuatorTable[index].data(), line, col);
    pos += length;
    col += static_cast<int64_t>(length);
  }
};

// Cuts the text at its first NUL, drops a byte-order mark, turns CR LF into LF and pads.
void cleanSource(std::string& text) {
  char* d = text.data();
  const void* nul = std::memchr(d, 0, text.size());
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - d) : text.size();
  size_t read = 0;
  if (n > 2 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0) read = 3;
  size_t write = 0;
  while (read < n) {
    const void* cr = std::memchr(d + read, '\r', n - read);
    size_t stop = cr ? static_cast<size_t>(static_cast<const char*>(cr) - d) : n;
    if (write != read) std::memmove(d + write, d + read, stop - read);
    write += stop - read;
    read = stop;
    if (read < n) {  // at a CR: keep it unless a LF follows
      if (read + 1 >= n || d[read + 1] != '\n') d[write++] = '\r';
      ++read;
    }
  }
  text.resize(write);
  text.resize(write + kPadding, '\0');
}

}  // namespace

void startLexer(const std::string& path, std::string text) {
  initTables();
  currentPath = path;
  cleanSource(text);
  lexer.sourceLength = text.size() - kPadding;
  // Reports show and measure the file's lines; an interpolation's text is no file.
  if (lexer.shifted) {
    lexer.ownSource = std::move(text);
  } else {
    // A file's buffer is kept for the whole compilation; the reader's may be up to twice
    // the file (it doubles while the file goes on), so the text moves to one of its size.
    if (text.capacity() > text.size() + text.size() / 8) text.shrink_to_fit();
    lexer.fileSource = keepSourceText(path, std::move(text), lexer.sourceLength);
  }
  lexer.position = 0;
  lexer.line = 1;
  lexer.column = 1;
  lexedTokens = TokenList();
  // Typical source has a token per five or six bytes and dense code one per three; reserving
  // for that avoids a late doubling (a copy of the whole list) while untouched room costs
  // little. Denser texts, and huge ones past the cap, still grow the list.
  lexedTokens.reserve(std::min(lexer.sourceLength / 3 + 16, kMaxReservedTokens));
}

void runLexer() {
  Scanner scanner{reinterpret_cast<const unsigned char*>(lexer.source()),
                  lexer.sourceLength,
                  lexer.position,
                  lexer.line,
                  lexer.column,
                  lexedTokens};
  scanner.run();
  lexer.position = scanner.pos;
  lexer.line = scanner.line;
  lexer.column = scanner.col;
}

TokenList lexText(const std::string& text, int64_t line, int64_t column) {
  TokenList tokens;
  {
    // Restores the outer file's state on every way out, errors included.
    struct Restore {
      LexerState state = std::move(lexer);
      TokenList tokens = std::move(lexedTokens);
      std::string path = currentPath;
      ~Restore() {
        lexer = std::move(state);
        lexedTokens = std::move(tokens);
        currentPath = std::move(path);
      }
    } saved;
    lexer = LexerState{};
    lexer.shifted = true;
    lexer.shiftLine = line;
    lexer.shiftColumn = column;
    startLexer(saved.path, text);
    runLexer();
    tokens = std::move(lexedTokens);
  }
  for (Token& token : tokens) {
    token.line = line;
    token.column = column + token.column - 1;
  }
  return tokens;
}

void resetLexer() {
  lexer = LexerState{};
  lexedTokens = TokenList();
  currentPath.clear();
}

namespace {
// The token tables are built once; the lexer's list and the list reports read start empty.
void resetLexerStage() {
  initTables();
  resetLexer();
  reportTokens = nullptr;
}
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Lexer, resetLexerStage);
}  // namespace

}  // namespace sop
