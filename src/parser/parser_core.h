// What every grammar file of the parser shares: the parser state, the token cursor with its
// range limit, the bracket scanners, the bridges that parse a token sub-range, the particle,
// role and verb-ending rules, and the decoding of literal values.
//
// Most constructs are located first by scanning ahead for a closing token (a full stop, a
// `{`, a matching bracket, an assignment operator, a verb word) and then parsed inside that
// range; `limit` is the end of the range the matching tests may see.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lexer/char_classes.h"
#include "lexer/token.h"
#include "parser/node.h"

namespace sop {

struct ArgumentRole {
  const char* role;    // role word, or null
  int64_t firstToken;  // where the argument starts
};

struct ParserState {
  TokenList* tokens = nullptr;  // the list being parsed (a file's, a verb argument's, ...)
  int64_t cursor = 0;
  int64_t limit = 0;  // exclusive end of the tokens the matching tests see

  // 1: is a type name; 0: was a temporary type name (a type parameter whose scope ended).
  std::unordered_map<std::string_view, int> typeNames;
  std::vector<const char*> genericFunctionOrder;  // in parse order
  std::unordered_set<std::string_view> genericFunctions;
  std::vector<std::string> sourceFiles;
  int64_t currentFileIndex = -1;

  // Scratch stacks behind ChildList and TokenRun, reused so that gathering children and
  // building argument token lists does not allocate per node.
  std::vector<NodeId> childScratch;
  std::vector<ArgumentRole> roleScratch;  // roles of call arguments being gathered
  std::deque<TokenList> runPool;          // a deque: lists in use never move while it grows
  size_t runDepth = 0;
  int64_t nesting = 0;     // depth of nested expressions, blocks and types (see NestingGuard)
  int64_t chainLinks = 0;  // chain links of the statement being parsed (see ChainLinks)
};

extern ParserState parser;

// Clears all parser state, the node pool and the child list.
void resetParserState();
void resetNodePool();

// ---- Token access -------------------------------------------------------------------
// The grammar asks these questions several times for every token, so they are inline and
// compare texts without measuring them first.

// The token of an empty or missing list.
extern const Token kNoToken;

// tokenAt outside the list: the first, the last or kNoToken.
const Token& tokenBeyondList(int64_t i);
// Token `i`; before the start the first, at or past the end the last token of the list (its
// EndOfFile).
inline const Token& tokenAt(int64_t i) {
  const TokenList* list = parser.tokens;
  if (list && static_cast<uint64_t>(i) < list->size()) [[likely]]
    return (*list)[static_cast<size_t>(i)];
  return tokenBeyondList(i);
}
inline const Token& current() { return tokenAt(parser.cursor); }
// Index of the current token; the cursor then moves on, but never past the last token.
inline int64_t consume() {
  int64_t at = parser.cursor;
  if (parser.tokens && parser.cursor + 1 < static_cast<int64_t>(parser.tokens->size())) {
    ++parser.cursor;
  }
  return at;
}

// The NUL-terminated `text` equals `want` (which holds no NUL byte).
inline bool textIs(const char* text, std::string_view want) {
  for (char c : want) {
    if (*text++ != c) return false;
  }
  return *text == 0;
}

inline bool isKind(int64_t i, TokenKind kind) {  // false at or past `limit`
  return i < parser.limit && tokenAt(i).kind() == kind;
}
inline bool isPunct(int64_t i, std::string_view text) {
  return isKind(i, TokenKind::Punctuator) && textIs(tokenAt(i).text(), text);
}
inline bool isKeywordTok(int64_t i, std::string_view text) {
  return isKind(i, TokenKind::Keyword) && textIs(tokenAt(i).text(), text);
}
// A Particle token; with an empty `text` any particle.
inline bool isParticleTok(int64_t i, std::string_view text = {}) {
  return isKind(i, TokenKind::Particle) && (text.empty() || textIs(tokenAt(i).text(), text));
}
inline bool isWordOrIdent(int64_t i) {
  return isKind(i, TokenKind::Word) || isKind(i, TokenKind::Identifier);
}
inline std::string_view tokenText(int64_t i) { return tokenAt(i).text(); }

void expectSymbol(std::string_view text);
void expectPeriod();
// Hints for the report that follows. A missing '.' is usually found at the first token of
// the next line: pointAtPreviousLineEnd adds the end of the line before as a related place
// when token `at` starts a later line than the token before it. hintAtLeftover explains a
// token left over after an expression ('=' where a comparison was meant).
void pointAtPreviousLineEnd(int64_t at);
void hintAtLeftover(int64_t at);
// Token `b` stands directly after token `a`: same line, no gap.
bool adjacent(int64_t a, int64_t b);

// ---- Bracket scanners ---------------------------------------------------------------

struct StatementEnd {
  int64_t index;
  bool block;  // ends at `{` rather than at a full stop
};
StatementEnd findStatementEnd();
int64_t findAtDepth0(std::string_view text);
int64_t findAtDepth0OrNone(std::string_view text);
int64_t matchingClose(int64_t open);
// `(` and `[` open, `)` and `]` close; the scanners do not match the bracket kinds.
inline bool isOpener(int64_t i) {
  const Token& t = tokenAt(i);
  return t.kind() == TokenKind::Punctuator && (t.text()[0] == '(' || t.text()[0] == '[') &&
         !t.text()[1];
}
inline bool isCloser(int64_t i) {
  const Token& t = tokenAt(i);
  return t.kind() == TokenKind::Punctuator && (t.text()[0] == ')' || t.text()[0] == ']') &&
         !t.text()[1];
}

// How a scan treats a full stop: the search for a statement's end is offered the one at depth 0
// and looks past those inside brackets; a search that must stay within one sentence ends at
// any full stop.
enum class FullStop { Offered, EndsScan };

// The bracket scanner every depth-0 search of the parser is built on. It walks the tokens
// start..end-1 keeping the bracket depth counted from `start` itself (a statement that opens
// with `(` is inside that bracket until its `)`), and returns the first token at depth 0 for
// which `stop(i)` holds. A closer that no opener since `start` accounts for stands at depth 0
// and is offered to `stop`, so a search inside a bracket can end at the bracket's own closer;
// if `stop` passes it, the region being searched has ended and the scan returns -1. It also
// returns -1 at `end` and at the end of the file.
template <typename Stop>
int64_t scanAtDepth0(int64_t start, int64_t end, Stop stop, FullStop fullStop = FullStop::Offered) {
  int64_t depth = 0;
  for (int64_t i = start; i < end; ++i) {
    TokenKind kind = tokenAt(i).kind();
    if (kind == TokenKind::EndOfFile) return -1;
    if (kind == TokenKind::SentenceEnd && fullStop == FullStop::EndsScan) return -1;
    if (depth > 0 && isCloser(i)) {
      --depth;
      continue;
    }
    if (depth == 0 && stop(i)) return i;
    if (isCloser(i)) return -1;
    if (isOpener(i)) ++depth;
  }
  return -1;
}

// The end of the statement at the cursor: the first full stop, `{`, `}` or unmatched closer
// at depth 0 (reported when it is no full stop or `{`). `note(i)` sees every token before
// it at depth 0, so that a caller looking for something else there needs no scan of its own.
bool endsStatement(int64_t i);
StatementEnd checkedStatementEnd(int64_t at);
template <typename Note>
StatementEnd findStatementEnd(Note note) {
  // The statement may run past a narrowed limit: its end is looked for in the whole list.
  auto size = static_cast<int64_t>(parser.tokens ? parser.tokens->size() : 0);
  int64_t at = scanAtDepth0(parser.cursor, size, [&note](int64_t i) {
    if (endsStatement(i)) return true;
    note(i);
    return false;
  });
  return checkedStatementEnd(at);
}

// ---- Sub-range parsing --------------------------------------------------------------

NodeId parseExprRange(int64_t start, int64_t end);
NodeId parseExprToPeriod();
NodeId parseExprUntil(std::string_view text);
// Parses `list` (a list built by the parser, without EndOfFile) as one expression.
NodeId parseTokenList(TokenList& list);

// ---- Word, particle and verb helpers ------------------------------------------------

inline bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
// A new arena text without the last `n` bytes.
const char* dropLastBytes(std::string_view s, size_t n);
// A string literal's text without its quotes, escapes left as written.
const char* withoutQuotes(std::string_view literal);

// The particle a word ends with, first match in particle-table order; empty when none.
std::string_view trailingParticle(std::string_view word);
// The role word of a particle (대상, 목적지, 출처, 수단, 동반, 비교, 주어, 주제, 의).
const char* roleOf(std::string_view particle);
// Roles the grammar keeps for itself: 주제, 주어, 의, 비교.
bool isNonArgumentRole(std::string_view role);
// "다", "고" or "서" for a word of at least two syllables ending so; empty otherwise.
std::string_view verbEnding(std::string_view word);
// Token `i` is a word with a verb ending (-다, -고, -서).
bool isVerbWord(int64_t i);
bool isConnective(std::string_view word);
std::string_view stripHa(std::string_view stem);
bool hasNonAscii(std::string_view text);
// The kind a word gets once the parser has cut a suffix off it.
TokenKind retypeWord(std::string_view text);

// ---- Literal values -----------------------------------------------------------------

struct IntLiteralValue {
  int64_t value;
  bool overflow;  // the written value does not fit a signed 64-bit integer
};
IntLiteralValue intLiteralValue(std::string_view text);
int64_t charLiteralValue(std::string_view text);

// ---- Node helpers -------------------------------------------------------------------

// newNode positioned at token `tokenIndex`.
NodeId makeNode(NodeKind kind, int64_t tokenIndex);
NodeId makeNameNode(const char* name, int64_t tokenIndex);
// A Binary node `left op right` positioned at token `at`.
NodeId makeBinary(const char* op, NodeId left, NodeId right, int64_t at);
// An argument as an Item node: its value and role word (null: taken by position), positioned
// where the argument's text starts.
NodeId makeArgumentItem(NodeId value, const char* role, int64_t line, int64_t column);

// Children gathered while a construct is parsed. Lists nest like the grammar: an inner
// list is finished before the outer one takes its next child.
class ChildList {
 public:
  ChildList() : mark_(parser.childScratch.size()) {}
  ~ChildList() { parser.childScratch.resize(mark_); }
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;

  void push(NodeId id);
  int64_t size() const { return static_cast<int64_t>(count_); }
  NodeId& operator[](int64_t i) { return parser.childScratch[mark_ + i]; }
  // Copies the children into the child list; sets `start` (-1 when empty) and `count`.
  void store(int32_t& start, int32_t& count) const;  // a node's list fields
  void store(int64_t& start, int64_t& count) const;

 private:
  size_t mark_;
  size_t count_ = 0;
};

// A token list borrowed from the parser's pool, for verb arguments and interpolations.
class TokenRun {
 public:
  TokenRun();
  ~TokenRun() { --parser.runDepth; }
  TokenRun(const TokenRun&) = delete;
  TokenRun& operator=(const TokenRun&) = delete;
  TokenList& list() { return *list_; }

 private:
  TokenList* list_;
};

// Restores the token list, cursor and limit (and the reporting list) when it goes out of
// scope, also when an error unwinds.
class SavedCursor {
 public:
  SavedCursor();
  ~SavedCursor();
  SavedCursor(const SavedCursor&) = delete;
  SavedCursor& operator=(const SavedCursor&) = delete;

 private:
  TokenList* tokens_;
  int64_t cursor_, limit_;
  const std::vector<Token>* reportTokens_;
};
// Bounds the recursion of the parser, so that absurdly deep nesting is an error and not a
// stack overflow.
class NestingGuard {
 public:
  NestingGuard();
  ~NestingGuard() { --parser.nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// Operator chains (`1 + 2 + …`), postfix chains (`a[0][1]`, `f(x)(y)`, `a의 b의 c`) and type
// suffixes (`정수 참조 참조`) grow a tree as deep as they are long without any recursion in the
// parser, but the checker and the lowering recurse through it. Every link is counted for the
// statement (or declaration) being parsed; everything else that deepens a tree is bounded by
// NestingGuard, so a statement with few links is shallow. One with many has the depth of its
// tree measured, and a tree too deep for the later stages is an error, not a stack overflow.
inline void countChainLink() { ++parser.chainLinks; }

// Counts the links of one statement or declaration (those of a nested block's statements are
// their own) and measures its trees when they may be too deep.
class ChainLinks {
 public:
  ChainLinks() : outer_(parser.chainLinks), firstNode_(nodeCount()) { parser.chainLinks = 0; }
  ~ChainLinks() { parser.chainLinks = outer_; }
  ChainLinks(const ChainLinks&) = delete;
  ChainLinks& operator=(const ChainLinks&) = delete;
  // The statement or declaration `root` has been parsed.
  void check(NodeId root) const;

 private:
  int64_t outer_;
  NodeId firstNode_;
};

// The limit of a sub-range parse, put back on every way out.
class NarrowedLimit {
 public:
  explicit NarrowedLimit(int64_t end) : saved_(parser.limit) { parser.limit = end; }
  ~NarrowedLimit() { parser.limit = saved_; }
  NarrowedLimit(const NarrowedLimit&) = delete;
  NarrowedLimit& operator=(const NarrowedLimit&) = delete;

 private:
  int64_t saved_;
};

// Points the parser (and errorAtToken) at `list`.
void switchTokens(TokenList* list, int64_t limit);

// ---- Grammar entry points shared between the grammar files --------------------------

// Types.
bool isTypeName(std::string_view name);
void enterTypeName(std::string_view name);
bool isTypeStart(int64_t i);
bool isFunctionTypeBracket(int64_t i);
NodeId parseType();
void parseTypeParams(ChildList& list);
// Type parameters entered into `typeNames` for the span of their declaration.
struct TempTypeNames {
  std::vector<const char*> names;
};
// Enters the NameEntry run's names that are not type names yet, and remembers them.
TempTypeNames addTempTypeNames(int64_t start, int64_t count);
void removeTempTypeNames(const TempTypeNames& names);
bool isGenericFunction(std::string_view name);

// Declarations.
NodeId parseSourceFile();
NodeId parseBlock();
NodeId parseVarDecl(bool statementForm);
const char* declaredName(const char* what);
void expectTopic();

// Statements.
void parseStatement(ChildList& list);
NodeId parseCondition(int64_t start, int64_t lastIndex, std::string_view marker);
NodeId parseAssignRange(int64_t start, int64_t end);
NodeId parseLoop();
NodeId parseDoWhile();
NodeId parseSwitch();

// Expressions.
NodeId parseExpr();
NodeId parsePrimary();
NodeId parseMemberChain(NodeId base);

// Verb sentences.
void parseVerbSentence(int64_t start, int64_t end, ChildList& out);
void parseVerbArgs(int64_t start, int64_t end, ChildList& items);

}  // namespace sop
