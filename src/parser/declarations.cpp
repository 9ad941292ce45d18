// The file level and the declarations other than functions: includes, structures and unions,
// enumerations, aliases, variables, and blocks. Declared names take the topic particle 은/는.
#include <vector>

#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

NodeId parseFunctionDecl();
NodeId parseExternalDecl();

namespace {
bool isTopic(std::string_view text) { return text == "은" || text == "는"; }

// 이름은 | 이름 은 | name 은
const char* topicName() {
  if (isKind(parser.cursor, TokenKind::Word)) {
    std::string_view word = tokenAt(consume()).text();
    if (endsWith(word, "은") || endsWith(word, "는")) {
      if (word.size() < 6) errorAtToken(parser.cursor, "이름이 필요합니다");
      return dropLastBytes(word, 3);
    }
    if (isParticleTok(parser.cursor) && isTopic(current().text())) {
      consume();
      return word.data();
    }
    errorAtToken(parser.cursor, "선언 이름 뒤에는 '은' 또는 '는'이 와야 합니다");
  }
  if (isKind(parser.cursor, TokenKind::Identifier)) {
    const char* name = tokenAt(consume()).text();
    expectTopic();
    return name;
  }
  errorAtToken(parser.cursor, "이름이 필요합니다 — %s이(가) 있습니다",
               describeToken(parser.cursor).c_str());
}

// 포함 "파일.sop"   (no full stop)
NodeId parseInclude() {
  consume();
  if (!isKind(parser.cursor, TokenKind::StringLiteral)) {
    errorAtToken(parser.cursor, "포함 뒤에는 파일 이름 문자열이 필요합니다");
  }
  const char* literal = tokenAt(consume()).text();
  if (current().kind() == TokenKind::SentenceEnd) {
    errorAtToken(parser.cursor, "포함 뒤에는 '.'을 쓰지 않습니다");
  }
  NodeId id = newNode(NodeKind::Include);
  node(id).text = withoutQuotes(literal);
  return id;
}

// 묶음 이름은 타입 필드, ... .   |   묶음 이름(T, ...)는 ...   (합침 likewise)
NodeId parseStructDecl() {
  int64_t keyword = consume();
  bool isUnion = tokenText(keyword) == "합침";
  const char* name;
  int64_t paramsStart = -1, paramsCount = 0;
  TempTypeNames temps;
  if (isWordOrIdent(parser.cursor) && isPunct(parser.cursor + 1, "(") &&
      adjacent(parser.cursor, parser.cursor + 1)) {
    name = tokenAt(consume()).text();
    ChildList params;
    parseTypeParams(params);
    params.store(paramsStart, paramsCount);
    expectTopic();
    temps = addTempTypeNames(paramsStart, paramsCount);
    // A generic structure's fields may name its own instances (목록(T) 참조): the checker
    // enters each instance before it resolves the fields.
    enterTypeName(name);
  } else {
    name = topicName();
  }
  ChildList fields;
  for (;;) {
    NodeId field = newNode(NodeKind::Item);
    node(field).child1 = parseType();
    node(field).text = declaredName("필드 이름");
    fields.push(field);
    if (!isPunct(parser.cursor, ",")) break;
    consume();
  }
  expectPeriod();
  removeTempTypeNames(temps);
  // Only now a type: a structure cannot name itself among its own fields.
  enterTypeName(name);
  NodeId id = makeNode(NodeKind::StructDecl, keyword);
  Node& decl = node(id);
  decl.text = name;
  decl.flag1 = isUnion;
  decl.list2Start = paramsStart;
  decl.list2Count = paramsCount;
  fields.store(decl.listStart, decl.listCount);
  return id;
}

// 나열 이름은 { 값, 값, ... }   (a trailing comma is allowed; no full stop)
NodeId parseEnumDecl() {
  int64_t keyword = consume();
  const char* name = topicName();
  expectSymbol("{");
  ChildList values;
  while (!isPunct(parser.cursor, "}")) {
    NodeId entry = newNode(NodeKind::NameEntry);
    node(entry).text = declaredName("나열 값 이름");
    values.push(entry);
    if (isPunct(parser.cursor, ",")) {
      consume();
    } else if (!isPunct(parser.cursor, "}")) {
      errorAtToken(parser.cursor, "나열: ',' 또는 '}' 필요");
    }
  }
  expectSymbol("}");
  enterTypeName(name);
  NodeId id = makeNode(NodeKind::EnumDecl, keyword);
  node(id).text = name;
  values.store(node(id).listStart, node(id).listCount);
  return id;
}

// 별칭 이름은 타입.
NodeId parseAliasDecl() {
  int64_t keyword = consume();
  const char* name = topicName();
  NodeId type = parseType();
  expectPeriod();
  enterTypeName(name);
  NodeId id = makeNode(NodeKind::AliasDecl, keyword);
  node(id).text = name;
  node(id).child1 = type;
  return id;
}

// One declaration at file level; includes go to `includes`.
NodeId parseDeclaration(std::vector<NodeId>& includes) {
  const Token& t = current();
  std::string_view text = t.text();
  if (t.kind() == TokenKind::Keyword) {
    if (text == "포함") {
      includes.push_back(parseInclude());
      return kNoNode;
    }
    if (text == "외부") return parseExternalDecl();
    if (text == "묶음" || text == "합침") return parseStructDecl();
    if (text == "나열") return parseEnumDecl();
    if (text == "별칭") return parseAliasDecl();
  }
  // A `[` here always begins a function, so a global of function type needs a modifier.
  if (isPunct(parser.cursor, "[")) return parseFunctionDecl();
  if (isKeywordTok(parser.cursor, "정적") || isKeywordTok(parser.cursor, "상수") ||
      isTypeStart(parser.cursor)) {
    int64_t first = parser.cursor;
    NodeId decl = parseVarDecl(true);
    if (node(decl).flag1) errorAtToken(first, "'정적'은 함수 안의 변수에만 쓸 수 있습니다");
    return decl;
  }
  if (t.kind() == TokenKind::SentenceEnd) {
    errorAtToken(parser.cursor, "'.'만 있는 빈 문장은 허용되지 않습니다");
  }
  errorAtToken(parser.cursor, "선언이 필요합니다 — %s이(가) 있습니다",
               describeToken(parser.cursor).c_str());
}

// A declaration with its trees measured when they may be too deep.
NodeId parseTopLevel(std::vector<NodeId>& includes) {
  ChainLinks links;
  NodeId decl = parseDeclaration(includes);
  links.check(decl);
  return decl;
}
}  // namespace

// 은 | 는 after a declared name.
void expectTopic() {
  if (!isParticleTok(parser.cursor, "은") && !isParticleTok(parser.cursor, "는")) {
    errorAtToken(parser.cursor, "'은' 또는 '는' 필요 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  consume();
}

const char* declaredName(const char* what) {
  if (!isWordOrIdent(parser.cursor) && !isKeywordTok(parser.cursor, "시작하기")) {
    errorAtToken(parser.cursor, "%s이 필요합니다 — %s이(가) 있습니다", what,
                 describeToken(parser.cursor).c_str());
  }
  std::string_view name = current().text();
  // A name ending in 의 would read as a member access wherever it is used.
  if (current().kind() == TokenKind::Word && name.size() > 3 && endsWith(name, "의")) {
    errorAtToken(parser.cursor, "'의'로 끝나는 이름은 선언할 수 없습니다: '%s'", name.data());
  }
  return tokenAt(consume()).text();
}

// 파일 = { 포함 | 외부 함수 | 함수 | 묶음 | 합침 | 나열 | 별칭 | 전역 변수 }
NodeId parseSourceFile() {
  NodeId file = newNode(NodeKind::SourceFile);
  std::vector<NodeId> includes;
  std::vector<NodeId> decls;
  while (current().kind() != TokenKind::EndOfFile) {
    NodeId decl = parseTopLevel(includes);
    if (decl != kNoNode) decls.push_back(decl);
  }
  Node& n = node(file);
  if (!includes.empty()) {
    n.listStart = appendRun(includes);
    n.listCount = static_cast<int64_t>(includes.size());
  }
  if (!decls.empty()) {
    n.list2Start = appendRun(decls);
    n.list2Count = static_cast<int64_t>(decls.size());
  }
  return file;
}

// {정적 | 상수} 타입 이름 [= 식] [.]
NodeId parseVarDecl(bool statementForm) {
  int64_t first = parser.cursor;
  bool isStatic = false, isConstant = false;
  for (;;) {
    if (isKeywordTok(parser.cursor, "정적")) {
      isStatic = true;
    } else if (isKeywordTok(parser.cursor, "상수")) {
      isConstant = true;
    } else {
      break;
    }
    consume();
  }
  NodeId type = parseType();
  if (isPunct(parser.cursor, "=")) {
    errorAtToken(parser.cursor, "변수 이름이 필요합니다 — '='이(가) 있습니다");
  }
  // `정수 값은 3.` reads like a sentence but is no declaration; `수은 = ...` is a name.
  std::string_view word = current().text();
  if (isKind(parser.cursor, TokenKind::Word) && word.size() > 3 &&
      (endsWith(word, "은") || endsWith(word, "는")) && !isPunct(parser.cursor + 1, "=") &&
      tokenAt(parser.cursor + 1).kind() != TokenKind::SentenceEnd) {
    errorAtToken(parser.cursor, "선언 초기화는 '=' 를 씁니다 ('이름은 값' 형식은 없습니다)");
  }
  const char* name = declaredName("변수 이름");
  NodeId init = kNoNode;
  if (isPunct(parser.cursor, "=")) {
    consume();
    init = statementForm ? parseExprToPeriod() : parseExpr();
  }
  if (statementForm) expectPeriod();
  NodeId id = makeNode(NodeKind::VarDecl, first);
  Node& decl = node(id);
  decl.child1 = type;
  decl.text = name;
  decl.child2 = init;
  decl.flag1 = isStatic;
  decl.flag2 = isConstant;
  return id;
}

// { 문장 ... }
NodeId parseBlock() {
  NestingGuard guard;
  int64_t open = parser.cursor;
  expectSymbol("{");
  ChildList statements;
  while (!isPunct(parser.cursor, "}")) {
    if (current().kind() == TokenKind::EndOfFile) errorAtToken(open, "'}'가 닫히지 않았습니다");
    parseStatement(statements);
  }
  expectSymbol("}");
  NodeId id = makeNode(NodeKind::Block, open);
  statements.store(node(id).listStart, node(id).listCount);
  return id;
}

}  // namespace sop
