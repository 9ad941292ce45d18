// Primary expressions: literals (with string interpolation), names with an attached 의 or
// 로/으로, and parentheses, which may hold a verb sentence used as a value.
#include "lexer/char_classes.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "parser/parser_core.h"

namespace sop {

namespace {
// An overflowing literal is not rejected here. The flag records the overflow next to the value,
// and the text keeps the spelling as written.
NodeId parseIntLiteral() {
  int64_t at = consume();
  IntLiteralValue literal = intLiteralValue(tokenText(at));
  NodeId id = makeNode(NodeKind::IntLit, at);
  node(id).text = tokenAt(at).text();
  node(id).intValue = literal.value;
  node(id).flag1 = literal.overflow;
  return id;
}

// Only the spelling is stored; no numeric conversion happens at this point.
NodeId parseTextLiteral(NodeKind kind) {
  int64_t at = consume();
  NodeId id = makeNode(kind, at);
  node(id).text = tokenAt(at).text();
  return id;
}

// Unlike the other literals, this node gets no text, only the character's code in intValue.
NodeId parseCharLiteral() {
  int64_t at = consume();
  NodeId id = makeNode(NodeKind::CharLit, at);
  node(id).intValue = charLiteralValue(tokenText(at));
  return id;
}

// One `{식}` of a string literal: lexed at its place in the file and parsed as an expression.
NodeId parseInterpolation(int64_t literal, std::string_view inside, int64_t column) {
  const Token& token = tokenAt(literal);
  TokenList tokens = lexText(std::string(inside), token.line, column);
  // The end marker would hide an empty `{}` from the check below and would be handed to the
  // expression parser as a token, so it is dropped first.
  if (!tokens.empty() && tokens.back().kind() == TokenKind::EndOfFile) tokens.pop_back();
  if (tokens.empty()) errorAtToken(literal, "보간이 비어 있습니다");
  return parseTokenList(tokens);
}

// "…{식}…" — `\{` is no interpolation; interpolations do not nest.
NodeId parseStringLiteral() {
  int64_t at = consume();
  NodeId id = makeNode(NodeKind::StringLit, at);
  std::string_view text = tokenAt(at).text();
  node(id).text = tokenAt(at).text();
  ChildList parts;
  // The loop covers the bytes between the quotes. For `"a{x}"` the size is 6 and end is 5; the
  // brace is found at i = 2 and its close at 4, so the inside is the one byte at 3.
  size_t end = text.size() > 0 ? text.size() - 1 : 0;  // the closing quote
  for (size_t i = 1; i < end; ++i) {
    // The byte after a backslash is skipped whatever it is, which keeps `\{` literal. Going byte
    // by byte is fine for Korean text, since no byte of a multi-byte UTF-8 character equals an
    // ASCII backslash or brace.
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] != '{') continue;
    size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos || close >= end) {
      errorAtToken(at, "보간 '{'가 닫히지 않았습니다");
    }
    // The column is that of the first character after the brace, so errors inside the expression
    // point into the literal. It uses charCount, not the byte offset: in `"a{x}"` three characters
    // precede `x`, giving the token's column plus 3.
    int64_t column = tokenAt(at).column + charCount(text.substr(0, i + 1));
    parts.push(parseInterpolation(at, text.substr(i + 1, close - i - 1), column));
    i = close;
  }
  // The ids are gathered first and stored as one run at the end, because childAt reads a list by
  // its start and an offset.
  parts.store(node(id).listStart, node(id).listCount);
  return id;
}

// Only true, false and null are values among the keywords. Everything else ends in an error, with
// a separate message for type words; nothing is returned after it, so errorAtToken must not
// return.
NodeId parseKeywordPrimary() {
  std::string_view text = current().text();
  if (text == "참" || text == "거짓") {
    // The text was taken before consume() moves the cursor, so the comparison below still sees
    // this literal's word.
    NodeId id = makeNode(NodeKind::BoolLit, consume());
    node(id).intValue = text == "참";
    return id;
  }
  if (text == "없음") return makeNode(NodeKind::NullLit, consume());
  if (isBuiltinTypeWord(text) || text == "부호없는") {
    errorAtToken(parser.cursor, "식이 필요합니다 — 타입 '%s'이(가) 있습니다", text.data());
  }
  errorAtToken(parser.cursor, "식이 필요합니다 — 키워드 '%s'이(가) 있습니다", text.data());
}

// The particle of `x로 정수` / `값으로 실수`, when a type follows the word; else 0 bytes.
size_t attachedConversionParticle(std::string_view word) {
  // The cursor already stands after the word. `[` can begin a function type, so isTypeStart might
  // accept it; refusing it first keeps a bracket after the name from being read as a conversion
  // target.
  if (isPunct(parser.cursor, "[") || !isTypeStart(parser.cursor)) return 0;
  // 으로 must be tried before 로, because it ends in 로 too. `값으로` has 9 bytes and loses 6, leaving
  // `값`; `x로` has 4 and loses 3, leaving `x`. The size tests keep the cut from leaving an empty
  // name.
  if (word.size() > 6 && endsWith(word, "으로")) return 6;
  if (word.size() > 3 && endsWith(word, "로")) return 3;
  return 0;
}

// 이름 | 이름의 멤버 | 이름로 타입
NodeId parseNamePrimary() {
  int64_t at = consume();
  const Token& word = tokenAt(at);
  std::string_view text = word.text();
  // Particles are split off Word tokens only; an Identifier is taken whole, whatever it ends in.
  if (word.kind() != TokenKind::Word) return makeNameNode(word.text(), at);
  // 의 takes 3 bytes in UTF-8, so `값의` becomes the base `값` and the member chain goes on from the
  // next token. A lone 의 stays an ordinary name.
  if (text.size() > 3 && endsWith(text, "의")) {
    return parseMemberChain(makeNameNode(dropLastBytes(text, 3), at));
  }
  if (size_t cut = attachedConversionParticle(text)) {
    NodeId operand = makeNameNode(dropLastBytes(text, cut), at);
    NodeId type = parseType();
    NodeId id = makeNode(NodeKind::Cast, at);
    node(id).child1 = operand;
    node(id).child2 = type;
    return id;
  }
  return makeNameNode(word.text(), at);
}

// ( 식 ) | ( 동사 문장 )   — parentheses make no node of their own.
NodeId parseParenthesised() {
  int64_t open = parser.cursor;
  // The matching parenthesis is looked up while the cursor is still on the opening one; it bounds
  // both ways of parsing the inside.
  int64_t close = matchingClose(open);
  consume();
  int64_t last = close - 1;
  std::string_view word = tokenText(last);
  NodeId value;
  // For `()` last is the opening parenthesis itself and lies before the cursor, so the first test
  // fails and the empty range goes to the expression parser.
  if (last >= parser.cursor && isKind(last, TokenKind::Word) && endsWith(word, "다") &&
      !verbEnding(word).empty()) {
    ChildList statements;
    parseVerbSentence(parser.cursor, close, statements);
    // A verb sentence may push several statements or one that is not a call. Only a single
    // ExprStmt has a value to give, and its child is taken out so that the statement wrapper does
    // not end up inside an expression.
    if (statements.size() != 1 || node(statements[0]).kind != NodeKind::ExprStmt) {
      errorAtToken(open, "괄호 안의 SOV 문은 값을 내는 호출 하나여야 합니다");
    }
    value = node(statements[0]).child1;
    parser.cursor = close;
  } else {
    value = parseExprRange(parser.cursor, close);
  }
  expectSymbol(")");
  return value;
}
}  // namespace

NodeId parsePrimary() {
  int64_t at = parser.cursor;
  // The limit is tested before the token kind: a token may well exist there, but it lies outside
  // the range being parsed.
  if (at >= parser.limit) errorAtToken(at, "식이 필요합니다");
  switch (current().kind()) {
    case TokenKind::IntLiteral: return parseIntLiteral();
    case TokenKind::RealLiteral: return parseTextLiteral(NodeKind::RealLit);
    case TokenKind::CharLiteral: return parseCharLiteral();
    case TokenKind::StringLiteral: return parseStringLiteral();
    case TokenKind::Keyword: return parseKeywordPrimary();
    case TokenKind::Word:
    case TokenKind::Identifier: return parseNamePrimary();
    case TokenKind::Particle:
      errorAtToken(at, "식이 필요합니다 — 조사 '%s'이(가) 있습니다", current().text());
    default:
      if (isPunct(at, "(")) return parseParenthesised();
      errorAtToken(at, "식이 필요합니다 — %s이(가) 있습니다", describeToken(at).c_str());
  }
}

}  // namespace sop
