// Function declarations: `[매개변수들 이름]는 -> 타입 { … }`, the name standing last as a
// verb stands at the end of a sentence, and external functions `외부 "dll" "이름" [ … ]는.`
#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

namespace {
struct FunctionHeader {
  NodeId decl;
  TempTypeNames temps;  // type parameters entered into typeNames for the declaration
};

// Type parameters stand in `이름(T, U)` right before the closing `]`; they are found before
// the header is parsed so that `T` is a type in the parameters already.
void prescanTypeParams(int64_t open, int64_t& start, int64_t& count) {
  start = -1;
  count = 0;
  int64_t close = matchingClose(open);
  if (!isPunct(close - 1, ")")) return;
  int64_t depth = 0, paren = -1;
  for (int64_t i = close - 1; i > open; --i) {
    if (isPunct(i, ")")) ++depth;
    if (isPunct(i, "(") && --depth == 0) {
      paren = i;
      break;
    }
  }
  if (paren <= open + 1 || !isWordOrIdent(paren - 1) || !adjacent(paren - 1, paren)) return;
  for (int64_t i = paren + 1; i < close - 1; ++i) {
    if (!isWordOrIdent(i) && !isPunct(i, ",")) return;
  }
  ChildList names;
  for (int64_t i = paren + 1; i < close - 1; ++i) {
    if (!isWordOrIdent(i)) continue;
    NodeId entry = makeNode(NodeKind::NameEntry, i);
    node(entry).text = tokenAt(i).text();
    names.push(entry);
  }
  names.store(start, count);
}

// 타입 이름+조사 — the particle gives the parameter's role.
NodeId parseParam() {
  NodeId type = parseType();
  if (!isWordOrIdent(parser.cursor)) {
    errorAtToken(parser.cursor, "매개변수 이름이 필요합니다 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  int64_t nameToken = consume();
  std::string_view written = tokenAt(nameToken).text();
  std::string_view particle;
  const char* name = written.data();
  if (tokenAt(nameToken).kind() == TokenKind::Word) {
    particle = trailingParticle(written);
    if (!particle.empty()) name = dropLastBytes(written, particle.size());
  } else if (isParticleTok(parser.cursor)) {
    particle = tokenAt(consume()).text();
  }
  std::string_view bare = name;
  if (bare.size() > 3 && endsWith(bare, "의")) {
    errorAtToken(parser.cursor - 1, "'의'로 끝나는 이름은 선언할 수 없습니다: '%s'", name);
  }
  const char* role = particle.empty() ? nullptr : roleOf(particle);
  if (particle == "의") {
    // Adding a particle after 의 would make a name that ends in 의, which is refused; a role
    // particle in place of 의 is what can be written.
    errorAtToken(
        parser.cursor - 1,
        "매개변수에 쓸 수 없는 조사 '의' — 이름은 '의'로 끝날 수 없으니 '%s%s'처럼 '의' 대신 "
        "역할 조사를 붙이세요",
        name, objectParticleFor(name));
  }
  if (role && isNonArgumentRole(role)) {
    std::string message = formatText(
        "매개변수에 쓸 수 없는 조사 '%.*s' — 이름 전체가 '%s'라면 '%s%s'처럼 역할 조사를 "
        "덧붙이세요",
        static_cast<int>(particle.size()), particle.data(), written.data(), written.data(),
        objectParticleFor(written));
    errorAtToken(parser.cursor - 1, "%s", message.c_str());
  }
  NodeId id = makeNode(NodeKind::Param, nameToken);
  node(id).child1 = type;
  node(id).text = name;
  node(id).text2 = role;
  return id;
}

// The name in the header, with its `(T, ...)` when the pre-scan found type parameters.
const char* parseFunctionName(bool generic) {
  const char* name = declaredName("함수 이름");
  if (generic && isPunct(parser.cursor, "(")) {
    ChildList check;  // the pre-scanned NameEntry nodes are the ones kept
    parseTypeParams(check);
    if (!isGenericFunction(name)) {
      parser.genericFunctions.insert(name);
      parser.genericFunctionOrder.push_back(name);
    }
  }
  if (!isPunct(parser.cursor, "]")) {
    errorAtToken(parser.cursor, "함수 이름 뒤에는 ']'가 와야 합니다 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
  return name;
}

// [ {매개변수 | ...} 이름 ] 은/는 [-> 타입]
FunctionHeader parseFunctionHeader() {
  if (!isPunct(parser.cursor, "[")) expectSymbol("[");
  int64_t open = parser.cursor;
  int64_t typeParamsStart, typeParamsCount;
  prescanTypeParams(open, typeParamsStart, typeParamsCount);
  FunctionHeader header{kNoNode, addTempTypeNames(typeParamsStart, typeParamsCount)};
  consume();
  bool variadic = false;
  const char* name = nullptr;
  ChildList params;
  while (!isPunct(parser.cursor, "]")) {
    if (isPunct(parser.cursor, "...")) {
      consume();
      variadic = true;
    } else if ((isWordOrIdent(parser.cursor) && isPunct(parser.cursor + 1, "]")) ||
               !isTypeStart(parser.cursor)) {
      name = parseFunctionName(typeParamsCount > 0);
      break;
    } else {
      params.push(parseParam());
    }
  }
  if (!name) errorAtToken(open, "함수 이름이 없습니다");
  expectSymbol("]");
  expectTopic();
  NodeId returns = kNoNode;
  if (isPunct(parser.cursor, "->")) {
    consume();
    returns = parseType();
  }
  header.decl = makeNode(NodeKind::FuncDecl, open);
  Node& decl = node(header.decl);
  decl.text = name;
  decl.child1 = returns;
  decl.flag1 = variadic;
  decl.list2Start = typeParamsStart;
  decl.list2Count = typeParamsCount;
  params.store(decl.listStart, decl.listCount);
  return header;
}
}  // namespace

// 함수 머리 블록
NodeId parseFunctionDecl() {
  FunctionHeader header = parseFunctionHeader();
  NodeId body = parseBlock();
  removeTempTypeNames(header.temps);
  node(header.decl).child2 = body;
  return header.decl;
}

// 외부 ["dll"] ["이름"] 함수 머리 .
NodeId parseExternalDecl() {
  int64_t keyword = consume();
  const char* dll = nullptr;
  const char* importName = nullptr;
  if (isKind(parser.cursor, TokenKind::StringLiteral)) {
    importName = withoutQuotes(tokenText(consume()));
    if (isKind(parser.cursor, TokenKind::StringLiteral)) {
      dll = importName;
      importName = withoutQuotes(tokenText(consume()));
      if (!*dll) errorAtToken(keyword, "DLL 이름이 비어 있습니다");
    }
  }
  FunctionHeader header = parseFunctionHeader();
  removeTempTypeNames(header.temps);
  Node& decl = node(header.decl);
  if (decl.list2Count > 0) errorAtToken(keyword, "외부 함수는 제네릭일 수 없습니다");
  decl.text2 = importName ? importName : decl.text;
  decl.text3 = dll;
  setPosFromToken(header.decl, keyword);
  expectPeriod();
  return header.decl;
}

}  // namespace sop
