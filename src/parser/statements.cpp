// Statements: dispatch on the first token, then simple statements located by their end (the
// first `.` or `{` at bracket depth 0) and classified by their first and last tokens.
#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

namespace {
// Keywords that checkMissingPeriod takes as the start of a new statement when they turn up after
// the first token.
constexpr std::string_view kStatementKeywords[] = {
    "반환", "탈출", "계속", "갈래", "반복", "반복하기", "아니면", "정적", "상수",
};

// Compared with the whole token text, so a token such as `==` does not count as an assignment.
constexpr std::string_view kAssignOperators[] = {
    "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=",
};

// Keywords of declarations that belong outside functions; parseKeywordStatement gives them an
// error of their own.
constexpr std::string_view kOuterDeclarations[] = {"포함", "외부", "묶음", "나열", "합침", "별칭"};

template <size_t N>
bool isOneOf(std::string_view text, const std::string_view (&table)[N]) {
  for (std::string_view entry : table) {
    if (entry == text) return true;
  }
  return false;
}

bool isAssignOperator(int64_t i) {
  return isKind(i, TokenKind::Punctuator) && isOneOf(tokenText(i), kAssignOperators);
}

// The first assignment operator at bracket depth 0 in start..end-1, or -1.
int64_t findAssignOperator(int64_t start, int64_t end) {
  return scanAtDepth0(start, end, isAssignOperator);
}

NodeId makeAssign(int64_t start, int64_t op, int64_t end) {
  NodeId target = parseExprRange(start, op);
  NodeId value = parseExprRange(op + 1, end);
  NodeId id = makeNode(NodeKind::Assign, start);
  node(id).child1 = target;
  node(id).text = tokenAt(op).text();
  node(id).child2 = value;
  return id;
}

// A type word right after 로/으로 (or after `x로`) is the target of a conversion.
bool isCastTarget(int64_t i) {
  int64_t before = i - 1;
  // Steps over the sign word: in `x로 부호없는 정수` the token before 정수 is 부호없는, and the particle that
  // decides is one further back.
  if (isKeywordTok(before, "부호없는")) --before;
  if (isParticleTok(before, "로") || isParticleTok(before, "으로")) return true;
  std::string_view word = tokenText(before);
  return isKind(before, TokenKind::Word) && word.size() > 3 && endsWith(word, "로");
}

// A statement keyword or a type word (not the target of a conversion) after a statement's
// first token shows two sentences run together.
bool startsAnotherSentence(int64_t i) {
  if (!isKind(i, TokenKind::Keyword)) return false;
  std::string_view text = tokenText(i);
  bool typeWord = isBuiltinTypeWord(text);
  return (isOneOf(text, kStatementKeywords) || typeWord) && !(typeWord && isCastTarget(i));
}

// Two sentences run together (`값을 출력하다 반환 0.`) show as a statement keyword or a
// type word at depth 0 inside one statement (found by noteDepth0 below). The depth counts
// from the statement's first token, which may itself open a bracket: in
// `(a * 2) != 크기(긴정수) 이면`, 긴정수 is inside.
void checkMissingPeriod(int64_t at) {
  if (at >= 0) {
    pointAtPreviousLineEnd(at);
    errorAtToken(at, "문장 끝에 '.' 필요 — '%s' 앞에서 문장이 끝나야 합니다", tokenText(at).data());
  }
}

// What a simple statement's tokens at depth 0 hold before its end, gathered while its end is
// looked for: the first that starts another sentence (after the first token) and the first
// assignment operator; -1 when there is none.
struct StatementMarks {
  int64_t start;
  int64_t anotherSentence = -1;
  int64_t assign = -1;

  void noteDepth0(int64_t i) {
    if (anotherSentence < 0 && i > start && startsAnotherSentence(i)) anotherSentence = i;
    if (assign < 0 && isAssignOperator(i)) assign = i;
  }
};

// 조건 이면 { … } {아니면 조건 이면 { … }} [아니면 { … }]
NodeId parseIf(int64_t start, int64_t end) {
  NodeId condition = parseCondition(start, end - 1, "이면");
  parser.cursor = end;
  NodeId thenBlock = parseBlock();
  NodeId elseBlock = kNoNode;
  ChildList elseIfs;
  while (isKeywordTok(parser.cursor, "아니면")) {
    consume();
    if (isPunct(parser.cursor, "{")) {
      elseBlock = parseBlock();
      break;
    }
    int64_t clauseStart = parser.cursor;
    StatementEnd clauseEnd = findStatementEnd();
    if (!clauseEnd.block)
      errorAtToken(parser.cursor, "'아니면' 뒤에는 '{' 또는 조건이 와야 합니다");
    NodeId clauseCondition = parseCondition(clauseStart, clauseEnd.index - 1, "이면");
    parser.cursor = clauseEnd.index;
    NodeId clauseBlock = parseBlock();
    NodeId item = makeNode(NodeKind::Item, clauseStart);
    node(item).child1 = clauseCondition;
    node(item).child2 = clauseBlock;
    elseIfs.push(item);
  }
  NodeId id = makeNode(NodeKind::If, start);
  Node& n = node(id);
  n.child1 = condition;
  n.child2 = thenBlock;
  n.child3 = elseBlock;
  elseIfs.store(n.listStart, n.listCount);
  return id;
}

// 조건 동안 { … }
NodeId parseWhile(int64_t start, int64_t end) {
  NodeId condition = parseCondition(start, end - 1, "동안");
  parser.cursor = end;
  NodeId body = parseBlock();
  NodeId id = makeNode(NodeKind::While, start);
  node(id).child1 = condition;
  node(id).child2 = body;
  return id;
}

NodeId parseIfOrWhile(int64_t start, int64_t end) {
  int64_t last = end - 1;
  std::string_view word = tokenText(last);
  // 동안 may be a keyword of its own or the tail of a longer word; it takes 6 bytes, so the word
  // must be longer than that. Whatever else ends at a `{` goes to parseIf, which asks for 이면.
  bool isWhile = isKeywordTok(last, "동안") ||
                 (isKind(last, TokenKind::Word) && word.size() > 6 && endsWith(word, "동안"));
  return isWhile ? parseWhile(start, end) : parseIf(start, end);
}

// 호출(…).  |  교체(a, b).  |  시도 호출(…).
NodeId parseCallStatement(int64_t start, int64_t end) {
  NodeId expr = parseExprRange(start, end);
  parser.cursor = end;
  expectPeriod();
  const Node& e = node(expr);
  bool isCall = e.kind == NodeKind::Call || e.kind == NodeKind::Swap;
  // A Try is judged by its operand, which may be a Call or a VerbCall. Without Try, the accepted
  // kinds are Call and Swap.
  if (e.kind == NodeKind::Try) {
    NodeKind operand = node(e.child1).kind;
    isCall = operand == NodeKind::Call || operand == NodeKind::VerbCall;
  }
  if (!isCall) errorAtToken(start, "호출이 아닌 식은 문장이 될 수 없습니다");
  NodeId id = makeNode(NodeKind::ExprStmt, start);
  node(id).child1 = expr;
  return id;
}

// 대입. | 동사 문장. | 호출. | 조건 { … }
void parseSimpleStatement(ChildList& list) {
  int64_t start = parser.cursor;
  StatementMarks marks{start};
  StatementEnd statementEnd = findStatementEnd([&marks](int64_t i) { marks.noteDepth0(i); });
  int64_t end = statementEnd.index;
  checkMissingPeriod(marks.anotherSentence);
  if (statementEnd.block) {
    list.push(parseIfOrWhile(start, end));
    return;
  }
  if (int64_t op = marks.assign; op >= 0) {
    NodeId assign = makeAssign(start, op, end);
    parser.cursor = end;
    expectPeriod();
    list.push(assign);
    return;
  }
  int64_t last = end - 1;
  if (isVerbWord(last)) {
    parseVerbSentence(start, end, list);
    parser.cursor = end;
    expectPeriod();
    return;
  }
  if (isPunct(last, ")")) {
    list.push(parseCallStatement(start, end));
    return;
  }
  if (isKeywordTok(last, "이면")) errorAtToken(last, "조건문 뒤에는 '{' 블록이 와야 합니다");
  errorAtToken(start, "문장이 아닙니다 — %s(으)로 시작해서 %s(으)로 끝납니다",
               describeToken(start).c_str(), describeToken(last).c_str());
}

// 반환 [식].   탈출.   계속.
NodeId parseJump(NodeKind kind) {
  int64_t keyword = consume();
  NodeId value = kNoNode;
  if (kind == NodeKind::Return && current().kind() != TokenKind::SentenceEnd) {
    value = parseExprToPeriod();
  }
  expectPeriod();
  NodeId id = makeNode(kind, keyword);
  node(id).child1 = value;
  return id;
}

// Statements that a keyword introduces; false when the keyword starts none.
bool parseKeywordStatement(ChildList& list) {
  std::string_view text = current().text();
  if (text == "반환") {
    list.push(parseJump(NodeKind::Return));
  } else if (text == "탈출") {
    list.push(parseJump(NodeKind::Break));
  } else if (text == "계속") {
    list.push(parseJump(NodeKind::Continue));
  } else if (text == "갈래") {
    list.push(parseSwitch());
  } else if (text == "반복") {
    list.push(parseLoop());
  } else if (text == "반복하기") {
    list.push(parseDoWhile());
  } else if (text == "정적" || text == "상수") {
    list.push(parseVarDecl(true));
  } else if (text == "아니면") {
    errorAtToken(parser.cursor, "'아니면' 앞에 조건문이 없습니다");
  } else if (isOneOf(text, kOuterDeclarations)) {
    errorAtToken(parser.cursor, "'%s' 선언은 함수 밖에서만 할 수 있습니다", text.data());
  } else {
    return false;
  }
  return true;
}
}  // namespace

// Unlike parseSimpleStatement, this does not ask for a full stop after the assignment, and a range
// without an operator is an error.
NodeId parseAssignRange(int64_t start, int64_t end) {
  int64_t op = findAssignOperator(start, end);
  if (op < 0) errorAtToken(start, "대입이 필요합니다");
  return makeAssign(start, op, end);
}

namespace {
// 문장 = 반환 | 탈출 | 계속 | 갈래 | 반복 | 반복하기 | 변수 선언 | 블록 | 단순 문장
void parseStatementKind(ChildList& list) {
  int64_t at = parser.cursor;
  if (isKind(at, TokenKind::Keyword) && parseKeywordStatement(list)) return;
  if (isPunct(at, "{")) {
    list.push(parseBlock());
    return;
  }
  std::string_view text = current().text();
  if (isKind(at, TokenKind::Word) &&
      (text == "만약정의" || text == "만약미정의" || text == "정의")) {
    errorAtToken(at, "'%s'는 지원하지 않습니다 (조건부 컴파일과 매크로는 없습니다)", text.data());
  }
  if (isTypeStart(at)) {
    list.push(parseVarDecl(true));
    return;
  }
  if (current().kind() == TokenKind::SentenceEnd) {
    errorAtToken(at, "'.'만 있는 빈 문장은 허용되지 않습니다");
  }
  if (isPunct(at, "[")) errorAtToken(at, "함수 정의는 함수 안에 둘 수 없습니다");
  parseSimpleStatement(list);
}
}  // namespace

// A statement with its trees measured when they may be too deep.
void parseStatement(ChildList& list) {
  ChainLinks links;
  // The list may already hold earlier statements of the caller. Starting from the old size
  // measures just those added by this call, which can be several for a verb sentence. ChainLinks
  // restores the enclosing statement's count when it goes out of scope.
  int64_t first = list.size();
  parseStatementKind(list);
  for (int64_t i = first; i < list.size(); ++i) links.check(list[i]);
}

}  // namespace sop
