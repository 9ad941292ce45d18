/*
 * Holds the one parser state and the operations that grammar code uses to move over it. A
 * construct is typically located first by a forward scan, then parsed in that range by
 * parseExprRange, which lowers the limit and insists that parseExpr stops exactly at the range's
 * end. Token lists built during parsing go through parseTokenList, which swaps the list, cursor
 * and limit and puts them back afterwards. Children gather on a shared scratch stack and are
 * copied out when their list is stored. Two separate bounds keep recursion finite: a nesting
 * counter during parsing, and a depth measurement of finished trees with long chains.
 */
#include "parser/parser_core.h"

#include <cstring>

#include "lexer/char_classes.h"
#include "lexer/diagnostics.h"
#include "lexer/escapes.h"
#include "platform/fresh_start.h"
#include "platform/text_arena.h"

namespace sop {

ParserState parser;

// Must not run while a ChildList, TokenRun or NestingGuard is alive: their destructors would
// resize the scratch stack back to an old mark or count the unsigned runDepth down from 0.
void resetParserState() {
  parser.tokens = nullptr;
  parser.cursor = 0;
  parser.limit = 0;
  parser.typeNames.clear();
  parser.genericFunctionOrder.clear();
  parser.genericFunctions.clear();
  parser.sourceFiles.clear();
  parser.currentFileIndex = -1;
  parser.childScratch.clear();
  parser.roleScratch.clear();
  parser.runPool.clear();
  parser.runDepth = 0;
  parser.nesting = 0;
  parser.chainLinks = 0;
  resetNodePool();
}

// ---- Token access -------------------------------------------------------------------

const Token kNoToken{TokenKind::EndOfFile, "", 0, 0};

// tokenAt casts its index to unsigned, which makes a negative one huge, so both sides of the list
// end up here and the sign is tested again.
const Token& tokenBeyondList(int64_t i) {
  const TokenList* list = parser.tokens;
  if (!list || list->empty()) return kNoToken;
  return i < 0 ? list->front() : list->back();
}

// isPunct fails at or past the limit, so a symbol standing just beyond a narrowed range is
// reported as missing.
void expectSymbol(std::string_view text) {
  if (!isPunct(parser.cursor, text)) {
    errorAtToken(parser.cursor, "'%.*s' 필요 — %s이(가) 있습니다", static_cast<int>(text.size()),
                 text.data(), describeToken(parser.cursor).c_str());
  }
  consume();
}

// Call it before the error function, since both additions attach to the next report. A previous
// token at column 5 with 2 characters gives the place column 7, directly behind it.
void pointAtPreviousLineEnd(int64_t at) {
  if (at <= 0 || !parser.tokens || at >= static_cast<int64_t>(parser.tokens->size())) return;
  const Token& here = tokenAt(at);
  const Token& before = tokenAt(at - 1);
  if (before.line <= 0 || before.line >= here.line) return;
  addHintToNextReport("앞 줄 끝에 '.'이 빠진 것 같습니다");
  addRelatedToNextReport(
      {placeAt(currentPath, before.line, before.column + charCount(before.text())),
       "앞 줄이 여기서 끝납니다"});
}

void hintAtLeftover(int64_t at) {
  if (isPunct(at, "=")) addHintToNextReport("비교는 '=='");
  pointAtPreviousLineEnd(at);
}

// Reads the current token without the limit test, so a full stop standing exactly at a narrowed
// limit is accepted, unlike in expectSymbol.
void expectPeriod() {
  if (current().kind() != TokenKind::SentenceEnd) {
    pointAtPreviousLineEnd(parser.cursor);
    errorAtToken(parser.cursor, "문장 끝에 '.' 필요 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  consume();
}

// A token of 3 characters at column 4 is adjacent to one at column 7 of the same line.
bool adjacent(int64_t a, int64_t b) {
  const Token& first = tokenAt(a);
  const Token& second = tokenAt(b);
  return first.line == second.line && second.column == first.column + charCount(first.text());
}

// ---- Bracket scanners ---------------------------------------------------------------

namespace {
bool isBrace(const Token& t, char brace) {
  return t.kind() == TokenKind::Punctuator && t.text()[0] == brace && !t.text()[1];
}
}  // namespace

// Inside scanAtDepth0 the isCloser test sees only unmatched closers, because the scanner consumes
// matched ones before it asks.
bool endsStatement(int64_t i) {
  const Token& t = tokenAt(i);
  return t.kind() == TokenKind::SentenceEnd || isBrace(t, '{') || isBrace(t, '}') || isCloser(i);
}

StatementEnd findStatementEnd() {
  return findStatementEnd([](int64_t) {});
}

// -1 means the scan ran out of tokens. It is tested before tokenAt, which would turn -1 into the
// first token. Only a full stop or `{` reaches the return.
StatementEnd checkedStatementEnd(int64_t at) {
  if (at >= 0 && isCloser(at)) errorAtToken(at, "짝이 맞지 않는 '%s'", tokenAt(at).text());
  if (at < 0 || isBrace(tokenAt(at), '}')) {
    if (at >= 0) pointAtPreviousLineEnd(at);
    errorAtToken(parser.cursor, "문장 끝에 '.'이 없습니다");
  }
  return {at, isBrace(tokenAt(at), '{')};
}

// Searches to the end of the list, not to the limit, so the result may lie outside a narrowed
// range. A full stop ends the search even inside brackets.
int64_t findAtDepth0OrNone(std::string_view text) {
  auto size = static_cast<int64_t>(parser.tokens ? parser.tokens->size() : 0);
  return scanAtDepth0(
      parser.cursor, size,
      [text](int64_t i) {
        const Token& t = tokenAt(i);
        return t.kind() == TokenKind::Punctuator && text == t.text();
      },
      FullStop::EndsScan);
}

int64_t findAtDepth0(std::string_view text) {
  int64_t at = findAtDepth0OrNone(text);
  if (at < 0) {
    errorAtToken(parser.cursor, "'%.*s' 필요", static_cast<int>(text.size()), text.data());
  }
  return at;
}

// Starting one past the opener makes its inside depth 0, so the first closer offered is its own:
// in `( a ( b ) )` with `open` 0, the inner pair at 2 and 4 is skipped and 5 is returned.
int64_t matchingClose(int64_t open) {
  int64_t close = scanAtDepth0(open + 1, parser.limit, isCloser);
  if (close < 0) errorAtToken(open, "괄호가 닫히지 않았습니다");
  return close;
}

// ---- Sub-range parsing --------------------------------------------------------------

NodeId parseExprRange(int64_t start, int64_t end) {
  if (end <= start) errorAtToken(start, "식이 필요합니다");
  // With the limit at `end`, the matching tests fail there, which keeps parseExpr from reading the
  // token that closes the range. That token is left for the caller to consume.
  NarrowedLimit narrowed(end);
  parser.cursor = start;
  NodeId expr = parseExpr();
  if (parser.cursor != end) {
    hintAtLeftover(parser.cursor);
    errorAtToken(parser.cursor, "식 뒤에 %s이(가) 남았습니다",
                 describeToken(parser.cursor).c_str());
  }
  parser.cursor = end;
  return expr;
}

NodeId parseExprToPeriod() {
  StatementEnd end = findStatementEnd();
  if (end.block) errorAtToken(end.index, "식 뒤에 '.'이 필요합니다");
  return parseExprRange(parser.cursor, end.index);
}

NodeId parseExprUntil(std::string_view text) {
  return parseExprRange(parser.cursor, findAtDepth0(text));
}

NodeId parseTokenList(TokenList& list) {
  // Tested before the switch, so the error is placed in the enclosing list; an empty list has no
  // last token to take a position from.
  if (list.empty()) errorAtToken(parser.cursor, "식이 비어 있습니다");
  int64_t line = list.back().line, column = list.back().column;
  list.push_back(Token{TokenKind::EndOfFile, "", line, column});
  SavedCursor saved;
  // The limit leaves out the appended EndOfFile, while reads past the limit still land on it. It
  // stays in `list` after the return.
  switchTokens(&list, static_cast<int64_t>(list.size()) - 1);
  NodeId expr = parseExpr();
  if (parser.cursor != parser.limit) {
    hintAtLeftover(parser.cursor);
    errorAtToken(parser.cursor, "식 뒤에 %s이(가) 남았습니다",
                 describeToken(parser.cursor).c_str());
  }
  return expr;
}

SavedCursor::SavedCursor()
    : tokens_(parser.tokens),
      cursor_(parser.cursor),
      limit_(parser.limit),
      reportTokens_(reportTokens) {}

SavedCursor::~SavedCursor() {
  parser.tokens = tokens_;
  parser.cursor = cursor_;
  parser.limit = limit_;
  reportTokens = reportTokens_;
}

// Saves nothing itself: a caller that must return to the old list creates a SavedCursor first. The
// reporting list changes too, so that error positions index the same tokens as the cursor.
void switchTokens(TokenList* list, int64_t limit) {
  parser.tokens = list;
  reportTokens = list;
  parser.cursor = 0;
  parser.limit = limit;
}

// ---- Word, particle and verb helpers ------------------------------------------------

const char* dropLastBytes(std::string_view s, size_t n) {
  // `n` counts bytes, and a Hangul syllable takes 3 in UTF-8. Cutting the whole word or more gives
  // an empty text.
  return saveText(s.data(), n < s.size() ? s.size() - n : 0);
}

const char* withoutQuotes(std::string_view literal) {
  return saveText(literal.size() < 2 ? std::string_view() : literal.substr(1, literal.size() - 2));
}

std::string_view trailingParticle(std::string_view word) {
  for (std::string_view particle : particleTable) {
    // The strict comparison keeps a word that is nothing but a particle from being split into an
    // empty stem.
    if (word.size() > particle.size() && endsWith(word, particle)) return particle;
  }
  return {};
}

namespace {
struct ParticleRole {
  std::string_view particle;
  const char* role;
};

constexpr ParticleRole kRoles[] = {
    {"을", "대상"},   {"를", "대상"}, {"에", "목적지"}, {"에서", "출처"}, {"로", "수단"},
    {"으로", "수단"}, {"와", "동반"}, {"과", "동반"},   {"보다", "비교"}, {"이", "주어"},
    {"가", "주어"},   {"은", "주제"}, {"는", "주제"},
};

constexpr std::string_view kNonArgumentRoles[] = {"주제", "주어", "의", "비교"};
}  // namespace

// Compares whole particles, so 에서 is not mistaken for 에. A particle without a row, the empty one
// included, gets 의, which isNonArgumentRole then rejects as an argument role.
const char* roleOf(std::string_view particle) {
  for (const ParticleRole& row : kRoles) {
    if (row.particle == particle) return row.role;
  }
  return "의";
}

bool isNonArgumentRole(std::string_view role) {
  for (std::string_view reserved : kNonArgumentRoles) {
    if (reserved == role) return true;
  }
  return false;
}

std::string_view verbEnding(std::string_view word) {
  // Six bytes are two Hangul syllables: 하다 yields 다, while 다 alone yields nothing.
  if (word.size() < 6) return {};
  for (std::string_view ending : {"다", "고", "서"}) {
    if (endsWith(word, ending)) return ending;
  }
  return {};
}

bool isVerbWord(int64_t i) {
  return isKind(i, TokenKind::Word) && !verbEnding(tokenText(i)).empty();
}

// The particle test is needed because a particle can end in the same syllable as a verb, as 에서
// does.
bool isConnective(std::string_view word) {
  return word.size() >= 6 && (endsWith(word, "고") || endsWith(word, "서")) &&
         trailingParticle(word).empty();
}

std::string_view stripHa(std::string_view stem) {
  // 복사하 becomes 복사; a lone 하 is kept, so the stem never becomes empty.
  if (stem.size() > 3 && endsWith(stem, "하")) return stem.substr(0, stem.size() - 3);
  return stem;
}

bool hasNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

TokenKind retypeWord(std::string_view text) {
  // Decided before the keyword lookup, so a pure ASCII remainder, even an empty one, is an
  // Identifier.
  if (!hasNonAscii(text)) return TokenKind::Identifier;
  return isKeyword(text) ? TokenKind::Keyword : TokenKind::Word;
}

// ---- Literal values -----------------------------------------------------------------

namespace {
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

IntLiteralValue intLiteralValue(std::string_view text) {
  uint64_t value = 0;
  bool overflow = false;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Digits beyond the sixteenth shift the earlier ones out: the low 64 bits remain.
    for (char c : text.substr(2)) {
      // Characters that are no hex digit, such as `_`, give -1 and are skipped.
      int digit = hexDigitValue(c);
      if (digit >= 0) value = value << 4 | static_cast<uint64_t>(digit);
    }
    overflow = (value >> 63) != 0;
    return {static_cast<int64_t>(value), overflow};
  }
  constexpr uint64_t kTenthOfMax = 922337203685477580u;  // INT64_MAX / 10
  int digits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;  // `_` separators
    auto digit = static_cast<uint64_t>(c - '0');
    // After 18 digits, `value` can equal a tenth of the maximum: 9223372036854775807 passes with
    // its last digit 7, and a last digit of 8 sets the flag. The flag is never cleared, so later
    // wrapping cannot hide it.
    if (digits >= 18 && (value > kTenthOfMax || (value == kTenthOfMax && digit > 7))) {
      overflow = true;
    }
    if (digits >= 19) overflow = true;
    value = value * 10 + digit;  // wraps
    ++digits;
  }
  return {static_cast<int64_t>(value), overflow};
}

int64_t charLiteralValue(std::string_view text) {
  if (text.size() < 2) return 0;
  // Index 0 is the opening quote, so 'A' gives 65. The unsigned cast keeps bytes from 0x80 up
  // positive.
  if (text[1] != '\\') return static_cast<unsigned char>(text[1]);
  return static_cast<unsigned char>(escapedByte(text.size() > 2 ? text[2] : 0));
}

// ---- Node helpers -------------------------------------------------------------------

NodeId makeNode(NodeKind kind, int64_t tokenIndex) { return newNodeAt(kind, tokenIndex); }

NodeId makeNameNode(const char* name, int64_t tokenIndex) {
  NodeId id = makeNode(NodeKind::Name, tokenIndex);
  // Stores the pointer, not a copy, so `name` must live as long as the node.
  node(id).text = name;
  return id;
}

NodeId makeBinary(const char* op, NodeId left, NodeId right, int64_t at) {
  NodeId id = makeNode(NodeKind::Binary, at);
  node(id).text = op;
  node(id).child1 = left;
  node(id).child2 = right;
  return id;
}

// Takes a line and column instead of a token index, and overwrites the position newNode took from
// the current token.
NodeId makeArgumentItem(NodeId value, const char* role, int64_t line, int64_t column) {
  NodeId item = newNode(NodeKind::Item);
  node(item).line = line;
  node(item).column = column;
  node(item).child1 = value;
  node(item).text = role;
  return item;
}

void ChildList::push(NodeId id) {
  // All lists share one stack, so this one may grow only while its children are on top. If an
  // outer list holds 2 children and an inner one adds a third, a push to the outer finds 3 instead
  // of 2 and fails until the inner list is destroyed.
  if (parser.childScratch.size() != mark_ + count_) {
    internalError("자식 목록이 다른 목록과 겹칩니다");
  }
  parser.childScratch.push_back(id);
  ++count_;
}

void ChildList::store(int64_t& start, int64_t& count) const {
  count = count_;
  // The copy is what survives, since the destructor cuts the scratch stack back to the mark.
  start = count_ ? appendRun(parser.childScratch.data() + mark_, count_) : -1;
}

void ChildList::store(int32_t& start, int32_t& count) const {
  count = static_cast<int32_t>(count_);
  start = count_ ? static_cast<int32_t>(appendRun(parser.childScratch.data() + mark_, count_)) : -1;
}

NestingGuard::NestingGuard() {
  constexpr int64_t kMaxNesting = 256;
  if (++parser.nesting > kMaxNesting) {
    // A constructor that throws gets no destructor call, so the count is taken back here before
    // the error.
    --parser.nesting;
    errorAtToken(parser.cursor, "식이나 블록이 너무 깊게 중첩되어 있습니다");
  }
}

namespace {
// A tree this deep needs well under a megabyte of stack in the checker and the lowering.
constexpr int32_t kMaxTreeDepth = 2048;
// With at most this many links, a tree is shallower than kMaxTreeDepth: the few nodes that
// each NestingGuard level may add (an argument item, a conversion, a condition) cannot make up
// the difference.
constexpr int64_t kUnmeasuredLinks = 1024;

template <typename F>
void forEachChild(const Node& n, F visit) {
  // Negative ids are absent children. An empty run has count 0, so its start of -1 is never used.
  for (NodeId child : {n.child1, n.child2, n.child3, n.child4})
    if (child >= 0) visit(child);
  for (int64_t i = 0; i < n.listCount; ++i) visit(childAt(n.listStart, i));
  for (int64_t i = 0; i < n.list2Count; ++i) visit(childAt(n.list2Start, i));
}

// Statements and declarations add a level or two above their expressions, and blocks nest
// under NestingGuard: the limit is one of expressions and types.
bool isExpressionOrType(NodeKind kind) {
  // A kind not listed here is held to the depth limit, so a new statement or declaration kind
  // needs its own case.
  switch (kind) {
    case NodeKind::SourceFile:
    case NodeKind::VarDecl:
    case NodeKind::FuncDecl:
    case NodeKind::Param:
    case NodeKind::StructDecl:
    case NodeKind::EnumDecl:
    case NodeKind::AliasDecl:
    case NodeKind::Block:
    case NodeKind::ExprStmt:
    case NodeKind::Assign:
    case NodeKind::IncDec:
    case NodeKind::If:
    case NodeKind::While:
    case NodeKind::For:
    case NodeKind::DoWhile:
    case NodeKind::Switch:
    case NodeKind::Return:
    case NodeKind::Break:
    case NodeKind::Continue:
    case NodeKind::Item:
    case NodeKind::NameEntry:
    case NodeKind::Include: return false;
    default: return true;
  }
}

// The depth of every node under `root` made since `firstNode` (a leaf has depth 0; older
// nodes count as leaves), found without recursion. The first expression or type found deeper
// than kMaxTreeDepth, the one nearest the leaves, is reported.
void checkTreeDepth(NodeId root, NodeId firstNode) {
  // Indexed by distance from `firstNode`, which works because nodes are only appended and ids
  // grow; -1 marks a node not measured yet.
  std::vector<int32_t> depth(static_cast<size_t>(nodeCount() - firstNode), -1);
  std::vector<NodeId> pending{root};
  while (!pending.empty()) {
    NodeId id = pending.back();
    // A node can be pending twice when two parents share it; the second entry is dropped here.
    if (id < firstNode || depth[static_cast<size_t>(id - firstNode)] >= 0) {
      pending.pop_back();
      continue;
    }
    bool waiting = false;
    int32_t deepest = -1;
    // A node stays on the stack until its children are measured. For `a + b` the first visit
    // pushes both names, each gets depth 0, and the second visit gives the Binary 1. A cycle among
    // the nodes would never finish.
    forEachChild(node(id), [&](NodeId child) {
      int32_t d = child < firstNode ? 0 : depth[static_cast<size_t>(child - firstNode)];
      if (d < 0) {
        pending.push_back(child);
        waiting = true;
      } else if (d > deepest) {
        deepest = d;
      }
    });
    if (waiting) continue;
    depth[static_cast<size_t>(id - firstNode)] = deepest + 1;
    if (deepest + 1 > kMaxTreeDepth && isExpressionOrType(node(id).kind)) {
      errorAtNode(id, "식이나 타입이 너무 깊게 이어져 있습니다 — %d단계까지 쓸 수 있습니다",
                  kMaxTreeDepth);
    }
    pending.pop_back();
  }
}
}  // namespace

void ChainLinks::check(NodeId root) const {
  // Measuring visits the whole tree, so it is kept for statements with more than 1024 links. Nodes
  // older than this object are not measured again.
  if (parser.chainLinks > kUnmeasuredLinks && root != kNoNode) checkTreeDepth(root, firstNode_);
}

TokenRun::TokenRun() {
  // Runs are handed out and returned like a stack: at depth 2 with two lists in the pool, a third
  // is added and depth becomes 3. Clearing on entry drops the tokens of the previous borrower.
  if (parser.runDepth == parser.runPool.size()) parser.runPool.emplace_back();
  list_ = &parser.runPool[parser.runDepth++];
  list_->clear();
}

namespace {
// The initializer runs for its side effect during static initialization; the value itself is not
// read.
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Parser, resetParserState);
}  // namespace

}  // namespace sop
