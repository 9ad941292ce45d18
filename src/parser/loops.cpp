// Loops and the switch: 반복 (초기화 : 조건 : 증감), the range loop 반복 (정수 i는 0부터 n까지),
// 반복하기 { … } (조건) 동안., and 갈래 (식) { 경우 값: { … } 기본: { … } }.
#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

namespace {
// The `부터` word (written alone or attached: `1부터`, `n부터`) at depth 0 before `close`.
int64_t findFromWord(int64_t close) {
  return scanAtDepth0(parser.cursor, close, [](int64_t i) {
    return isKind(i, TokenKind::Word) && endsWith(tokenText(i), "부터");
  });
}

// Cuts `suffix` off word `i` for good (`n까지` becomes `n`) and returns the end of the range
// the value occupies: the word itself when something is left, else the tokens before it.
int64_t separateSuffix(int64_t i, std::string_view suffix) {
  Token& word = (*parser.tokens)[i];
  std::string_view text = word.text();
  if (text == suffix) return i;
  word.setText(dropLastBytes(text, suffix.size()));
  word.setKind(retypeWord(word.text()));
  return i + 1;
}

// 반복 ( 초기화 : 조건 : 증감 ) 블록 as a For node; the range loop builds the same four parts.
NodeId makeFor(int64_t keyword, NodeId init, NodeId condition, NodeId step, NodeId body) {
  NodeId id = makeNode(NodeKind::For, keyword);
  Node& loop = node(id);
  loop.child1 = init;
  loop.child2 = condition;
  loop.child3 = step;
  loop.child4 = body;
  return id;
}

// 반복 ( 타입 이름는 시작부터 끝까지 ) 블록   — also `끝전까지`, which leaves out the end.
NodeId parseRangeLoop(int64_t keyword, int64_t from, int64_t close) {
  if (!isTypeStart(parser.cursor)) {
    errorAtToken(parser.cursor,
                 "범위 반복에는 '정수 i는' 처럼 변수 선언이 필요합니다 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  int64_t typeStart = parser.cursor;
  NodeId type = parseType();
  std::string_view word = current().text();
  if (!isKind(parser.cursor, TokenKind::Word) || word.size() <= 3 ||
      !(endsWith(word, "는") || endsWith(word, "은"))) {
    errorAtToken(parser.cursor, "범위 반복의 변수 뒤에는 '는' 이 필요합니다 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  const char* name = dropLastBytes(word, 3);
  consume();
  NodeId startValue = parseExprRange(parser.cursor, separateSuffix(from, "부터"));

  int64_t endWord = close - 1;
  std::string_view endText = tokenText(endWord);
  if (endWord <= from || !isKind(endWord, TokenKind::Word) || !endsWith(endText, "까지")) {
    errorAtToken(endWord,
                 "범위 반복의 끝에는 '까지' 또는 '전까지' 가 필요합니다 — %s이(가) 있습니다",
                 describeToken(endWord).c_str());
  }
  bool exclusive = endsWith(endText, "전까지");
  NodeId limitValue =
      parseExprRange(from + 1, separateSuffix(endWord, exclusive ? "전까지" : "까지"));
  parser.cursor = close;
  expectSymbol(")");
  NodeId body = parseBlock();

  NodeId init = makeNode(NodeKind::VarDecl, typeStart);
  node(init).child1 = type;
  node(init).text = name;
  node(init).child2 = startValue;
  NodeId condition =
      makeBinary(exclusive ? "<" : "<=", makeNameNode(name, typeStart), limitValue, typeStart);
  NodeId one = makeNode(NodeKind::IntLit, typeStart);
  node(one).text = "1";
  node(one).intValue = 1;
  NodeId step = makeNode(NodeKind::Assign, typeStart);
  node(step).text = "+=";
  node(step).child1 = makeNameNode(name, typeStart);
  node(step).child2 = one;

  return makeFor(keyword, init, condition, step, body);
}

// The step of a counted loop: an assignment or a verb sentence with one verb.
NodeId parseLoopStep() {
  int64_t end = findAtDepth0(")");
  if (end - 1 >= parser.cursor && isVerbWord(end - 1)) {
    ChildList statements;
    parseVerbSentence(parser.cursor, end, statements);
    if (statements.size() != 1) {
      errorAtToken(end - 1, "반복문 증감 단계에는 문장 하나만 올 수 있습니다");
    }
    parser.cursor = end;
    return statements[0];
  }
  return parseAssignRange(parser.cursor, end);
}

// 반복 ( [초기화] : 조건 : [증감] ) 블록
NodeId parseCountedLoop(int64_t keyword) {
  NodeId init = kNoNode;
  if (!isPunct(parser.cursor, ":")) {
    if (isTypeStart(parser.cursor) || isKeywordTok(parser.cursor, "상수")) {
      init = parseVarDecl(false);
    } else {
      init = parseAssignRange(parser.cursor, findAtDepth0(":"));
    }
  }
  expectSymbol(":");
  NodeId condition = parseExprUntil(":");
  expectSymbol(":");
  NodeId step = isPunct(parser.cursor, ")") ? kNoNode : parseLoopStep();
  expectSymbol(")");
  NodeId body = parseBlock();
  return makeFor(keyword, init, condition, step, body);
}
}  // namespace

// 반복 ( … ) 블록
NodeId parseLoop() {
  int64_t keyword = consume();
  expectSymbol("(");
  int64_t close = findAtDepth0OrNone(")");
  int64_t from = close >= 0 ? findFromWord(close) : -1;
  return from >= 0 ? parseRangeLoop(keyword, from, close) : parseCountedLoop(keyword);
}

// 반복하기 블록 ( 조건 ) 동안 .
NodeId parseDoWhile() {
  int64_t keyword = consume();
  NodeId body = parseBlock();
  expectSymbol("(");
  NodeId condition = parseExprUntil(")");
  expectSymbol(")");
  if (!isKeywordTok(parser.cursor, "동안")) {
    errorAtToken(parser.cursor, "'동안' 필요 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  consume();
  expectPeriod();
  NodeId id = makeNode(NodeKind::DoWhile, keyword);
  node(id).child1 = body;
  node(id).child2 = condition;
  return id;
}

// 갈래 ( 식 ) { {경우 값: 블록} [기본: 블록] }
NodeId parseSwitch() {
  int64_t keyword = consume();
  expectSymbol("(");
  NodeId subject = parseExprUntil(")");
  expectSymbol(")");
  expectSymbol("{");
  NodeId defaultBlock = kNoNode;
  ChildList cases;
  while (!isPunct(parser.cursor, "}")) {
    if (isKeywordTok(parser.cursor, "경우")) {
      consume();
      int64_t valueStart = parser.cursor;
      NodeId value = parseExprUntil(":");
      expectSymbol(":");
      NodeId block = parseBlock();
      NodeId item = makeNode(NodeKind::Item, valueStart);
      node(item).child1 = value;
      node(item).child2 = block;
      cases.push(item);
    } else if (isKeywordTok(parser.cursor, "기본")) {
      consume();
      expectSymbol(":");
      if (defaultBlock != kNoNode) errorAtToken(keyword, "'기본'은 하나만 둘 수 있습니다");
      defaultBlock = parseBlock();
    } else {
      errorAtToken(parser.cursor, "'경우' 또는 '기본' 필요 — %s이(가) 있습니다",
                   describeToken(parser.cursor).c_str());
    }
  }
  expectSymbol("}");
  NodeId id = makeNode(NodeKind::Switch, keyword);
  node(id).child1 = subject;
  node(id).child2 = defaultBlock;
  cases.store(node(id).listStart, node(id).listCount);
  return id;
}

}  // namespace sop
