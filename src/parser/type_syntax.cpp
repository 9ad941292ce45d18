// Types: builtin words, declared names, generic instances, function types, and the suffixes
// 참조, 결과, [N] and [] applied left to right.
#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

// A name counts only while its value is 1. An entry of 0 is a temporary name that was withdrawn,
// and it reads the same as an absent one. find is used because operator[] would insert every name
// asked about.
bool isTypeName(std::string_view name) {
  auto found = parser.typeNames.find(name);
  return found != parser.typeNames.end() && found->second == 1;
}

// `name` must outlive the parser (a token text or an arena text).
void enterTypeName(std::string_view name) { parser.typeNames[name] = 1; }

bool isGenericFunction(std::string_view name) { return parser.genericFunctions.count(name) != 0; }

// Only looks and never moves the cursor. A plain name starts a type only if it has already been
// entered, so the answer depends on what was parsed before.
bool isTypeStart(int64_t i) {
  if (i >= parser.limit) return false;
  const Token& t = tokenAt(i);
  switch (t.kind()) {
    case TokenKind::Keyword:
      return isBuiltinTypeWord(t.text()) || std::string_view(t.text()) == "부호없는";
    case TokenKind::Word:
    case TokenKind::Identifier: return isTypeName(t.text());
    case TokenKind::Punctuator:
      return std::string_view(t.text()) == "[" && isFunctionTypeBracket(i);
    default: return false;
  }
}

// A bracket group followed by 은/는 is a function header `[…]는`, not a function type. Only
// square brackets count here (unlike the parser's depth-0 scans): a stray parenthesis in a
// broken type then still leaves the group a type, and the error is about the type.
bool isFunctionTypeBracket(int64_t i) {
  // The scan runs over the whole token list, not up to parser.limit, since the particle that
  // decides may stand beyond the range being parsed. With no token list the size is 0 and the
  // answer is false.
  auto size = static_cast<int64_t>(parser.tokens ? parser.tokens->size() : 0);
  int64_t depth = 0;
  for (int64_t j = i; j < size; ++j) {
    const Token& t = tokenAt(j);
    if (t.kind() == TokenKind::EndOfFile) return false;
    if (t.kind() != TokenKind::Punctuator) continue;
    std::string_view text = t.text();
    if (text == "[") ++depth;
    // The depth drops only on `]`, and reaching 0 means the bracket at i is closed. In `[[정수 -> ]
    // -> ]` it goes 1, 2, 1, 0, so the inner group does not end the scan.
    if (text == "]" && --depth == 0) {
      // Nothing follows the group, so there is no topic particle to make it a header.
      if (j + 1 >= size) return true;
      const Token& next = tokenAt(j + 1);
      bool topic = next.kind() == TokenKind::Particle &&
                   (std::string_view(next.text()) == "은" || std::string_view(next.text()) == "는");
      return !topic;
    }
  }
  return false;
}

namespace {
NodeId makeTypeNode(NodeKind kind, int64_t first, const char* text) {
  NodeId id = makeNode(kind, first);
  node(id).text = text;
  return id;
}

// 부호없는 정수 | 정수 | 문자열 | ...
NodeId parseBuiltinType(int64_t first) {
  // The prefix and the type word become one node: `부호없는 정수` gets the text 정수 with flag1 set,
  // placed at the prefix. Only an integer type word may follow the prefix.
  bool isUnsigned = isKeywordTok(parser.cursor, "부호없는");
  if (isUnsigned) {
    consume();
    if (!isKind(parser.cursor, TokenKind::Keyword) || !isIntegerTypeWord(current().text())) {
      errorAtToken(parser.cursor, "'부호없는' 뒤에는 정수 타입이 와야 합니다");
    }
  }
  NodeId id = makeTypeNode(NodeKind::BuiltinType, first, tokenAt(consume()).text());
  node(id).flag1 = isUnsigned;
  return id;
}

// 이름 | 이름(타입, ...)
NodeId parseNamedType(int64_t first) {
  const char* name = tokenAt(consume()).text();
  // The parenthesis must touch the name to open type arguments. After a gap the name is a plain
  // type, and the parenthesis is left for the caller.
  if (!isPunct(parser.cursor, "(") || !adjacent(parser.cursor - 1, parser.cursor)) {
    return makeTypeNode(NodeKind::NamedType, first, name);
  }
  consume();
  ChildList args;
  // At least one argument is required: for `이름()` parseType meets `)` and reports a missing type.
  for (;;) {
    args.push(parseType());
    if (!isPunct(parser.cursor, ",")) break;
    consume();
  }
  expectSymbol(")");
  NodeId id = makeTypeNode(NodeKind::GenericType, first, name);
  args.store(node(id).listStart, node(id).listCount);
  return id;
}

// [ 타입, ... -> 반환타입 ]   (반환타입 may be left out)
NodeId parseFunctionType(int64_t first) {
  consume();
  ChildList params;
  // `[정수, 실수 -> 문자열]` gives two parameters, and `[-> 정수]` gives none. The arrow is needed even
  // when the return type is left out, because it is what ends the list.
  while (!isPunct(parser.cursor, "->")) {
    params.push(parseType());
    if (isPunct(parser.cursor, ",")) {
      consume();
    } else if (!isPunct(parser.cursor, "->")) {
      errorAtToken(parser.cursor, "함수 타입: ',' 또는 '->' 필요");
    }
  }
  expectSymbol("->");
  // An omitted return type is kept as kNoNode in child1, so users of a FuncType must expect it to
  // be missing.
  NodeId returns = isPunct(parser.cursor, "]") ? kNoNode : parseType();
  expectSymbol("]");
  NodeId id = makeNode(NodeKind::FuncType, first);
  node(id).child1 = returns;
  params.store(node(id).listStart, node(id).listCount);
  return id;
}

// Unlike isTypeStart, this does not check whether a bracket group is a function header; any `[`
// here is parsed as a function type.
NodeId parseBaseType(int64_t first) {
  const Token& t = current();
  if (t.kind() == TokenKind::Keyword &&
      (isBuiltinTypeWord(t.text()) || std::string_view(t.text()) == "부호없는") &&
      parser.cursor < parser.limit) {
    return parseBuiltinType(first);
  }
  if (isWordOrIdent(parser.cursor) && isTypeName(t.text())) return parseNamedType(first);
  if (isPunct(parser.cursor, "[")) return parseFunctionType(first);
  errorAtToken(parser.cursor, "타입이 필요합니다 — %s이(가) 있습니다",
               describeToken(parser.cursor).c_str());
}

// Callers pass the first token of the whole type, so each wrapper shares the position of the base
// type it encloses.
NodeId wrapType(NodeKind kind, int64_t first, NodeId inner) {
  NodeId id = makeNode(kind, first);
  node(id).child1 = inner;
  return id;
}
}  // namespace

// 기본타입 { 참조 | 결과 | [정수리터럴] | [] }
NodeId parseType() {
  // parseType re-enters itself through generic arguments and function types, so the guard is held
  // for the whole call.
  NestingGuard guard;
  int64_t first = parser.cursor;
  NodeId type = parseBaseType(first);
  // Each suffix wraps what was built so far, so the last one written is the outermost node: `정수
  // 참조[3]` is an array of 3 references to 정수.
  for (;;) {
    int64_t at = parser.cursor;
    if (isKeywordTok(at, "참조")) {
      consume();
      type = wrapType(NodeKind::RefType, first, type);
    } else if (isKeywordTok(at, "결과")) {
      consume();
      type = wrapType(NodeKind::ResultType, first, type);
    } else if (isPunct(at, "[") && isKind(at + 1, TokenKind::IntLiteral) && isPunct(at + 2, "]")) {
      parser.cursor = at + 3;
      type = wrapType(NodeKind::ArrayType, first, type);
      node(type).intValue = intLiteralValue(tokenText(at + 1)).value;
    } else if (isPunct(at, "[") && isPunct(at + 1, "]")) {
      parser.cursor = at + 2;
      type = wrapType(NodeKind::SliceType, first, type);
    } else {
      return type;
    }
    // Suffixes deepen the tree without any recursion, so the guard above does not see them; each
    // one is counted here instead.
    countChainLink();
  }
}

// ( 이름 {, 이름} )
void parseTypeParams(ChildList& list) {
  // The list cannot be empty: `()` fails on the first name. The names are only collected as
  // NameEntry nodes; addTempTypeNames is what makes them types.
  expectSymbol("(");
  for (;;) {
    if (!isWordOrIdent(parser.cursor)) {
      errorAtToken(parser.cursor, "타입 매개변수 이름이 필요합니다 — %s이(가) 있습니다",
                   describeToken(parser.cursor).c_str());
    }
    NodeId entry = newNode(NodeKind::NameEntry);
    node(entry).text = tokenAt(consume()).text();
    list.push(entry);
    if (!isPunct(parser.cursor, ",")) break;
    consume();
  }
  expectSymbol(")");
}

// Returns just the names it added, for removeTempTypeNames to undo. If 점 is already a type and the
// run holds T and 점, only T is recorded, so the later removal leaves 점 alone. A repeated T is
// recorded once, as it is a type by the second visit.
TempTypeNames addTempTypeNames(int64_t start, int64_t count) {
  TempTypeNames entered;
  for (int64_t i = 0; i < count; ++i) {
    const char* name = node(childAt(start, i)).text;
    if (isTypeName(name)) continue;
    enterTypeName(name);
    entered.names.push_back(name);
  }
  return entered;
}

// The entries are set to 0, not erased; isTypeName treats both alike, and entering the name again
// sets it back to 1.
void removeTempTypeNames(const TempTypeNames& entered) {
  for (const char* name : entered.names) parser.typeNames[name] = 0;
}

}  // namespace sop
