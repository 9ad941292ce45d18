// Expressions: the conditional and the binary levels, prefix operators, the conversion
// `식 로 타입`, and the postfix chain of indexing, slicing, calls and member access.
#include <array>

#include "lexer/diagnostics.h"
#include "parser/parser_core.h"
#include "platform/text_arena.h"

namespace sop {

namespace {
// Binary levels, loosest first; 혹은 (below all of them) is handled by parseExpr.
constexpr std::string_view kBinaryLevels[][4] = {
    {"또는"},     {"그리고"}, {"|"},           {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
    {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
};
constexpr int kLevelCount = sizeof kBinaryLevels / sizeof kBinaryLevels[0];

// The first bytes of the operators above: most tokens after an operand (`)`, `,`, `.`, a
// verb) start with none of them and need no comparison.
constexpr std::array<bool, 256> operatorFirstBytes() {
  std::array<bool, 256> table{};
  for (int level = 0; level < kLevelCount; ++level)
    for (size_t k = 0; k < std::size(kBinaryLevels[level]); ++k)
      if (!kBinaryLevels[level][k].empty())
        table[static_cast<unsigned char>(kBinaryLevels[level][k][0])] = true;
  return table;
}
constexpr std::array<bool, 256> kOperatorFirstByte = operatorFirstBytes();

// The level of the binary operator at token `i`, or -1. Every operand ends with this one
// question, so it is asked once per token instead of once per level and operator.
int binaryLevelAt(int64_t i) {
  if (i >= parser.limit) return -1;
  const Token& t = tokenAt(i);
  if (t.kind() != TokenKind::Punctuator && t.kind() != TokenKind::Keyword) return -1;
  if (!kOperatorFirstByte[static_cast<unsigned char>(t.text()[0])]) return -1;
  for (int level = 0; level < kLevelCount; ++level) {
    for (std::string_view op : kBinaryLevels[level]) {
      if (!op.empty() && textIs(t.text(), op)) return level;
    }
  }
  return -1;
}

NodeId makeUnaryAt(NodeKind kind, int64_t opToken, NodeId operand) {
  NodeId id = makeNode(kind, opToken);
  if (kind == NodeKind::Unary) node(id).text = tokenAt(opToken).text();
  node(id).child1 = operand;
  return id;
}

NodeId parsePrefix();

// 식 {연산자 식} over the levels from `level` on, each left-associative: an operator of a
// tighter level binds its operands first (precedence climbing, the same tree as one rule
// per level of the table).
NodeId parseBinaryLevel(int level) {
  NodeId left = parsePrefix();
  for (;;) {
    int opLevel = binaryLevelAt(parser.cursor);
    if (opLevel < level) return left;
    int64_t op = consume();
    countChainLink();
    left = makeBinary(tokenAt(op).text(), left, parseBinaryLevel(opLevel + 1), op);
  }
}

// - 리터럴 folds into the literal: `-5` is the literal −5, `-2.5` the text "-2.5".
NodeId negate(int64_t minus, NodeId operand) {
  Node& n = node(operand);
  if (n.kind == NodeKind::IntLit) {
    n.intValue = static_cast<int64_t>(0 - static_cast<uint64_t>(n.intValue));
    setPosFromToken(operand, minus);
    return operand;
  }
  if (n.kind == NodeKind::RealLit) {
    // A second minus cancels the first instead of giving the unreadable "--2.5".
    std::string_view text = n.text;
    if (text[0] == '-') {
      n.text = saveText(text.substr(1));
    } else {
      std::string negated(1, '-');
      negated.append(text);
      n.text = saveText(negated);
    }
    return operand;
  }
  return makeUnaryAt(NodeKind::Unary, minus, operand);
}

// 크기 ( 타입 )
NodeId parseSizeOf() {
  int64_t keyword = consume();
  expectSymbol("(");
  NodeId type = parseType();
  expectSymbol(")");
  NodeId id = makeNode(NodeKind::SizeOf, keyword);
  node(id).child1 = type;
  return id;
}

// 교체 ( 식 , 식 )
NodeId parseSwap() {
  int64_t keyword = consume();
  expectSymbol("(");
  NodeId first = parseExpr();
  expectSymbol(",");
  NodeId second = parseExpr();
  expectSymbol(")");
  NodeId id = makeNode(NodeKind::Swap, keyword);
  node(id).child1 = first;
  node(id).child2 = second;
  return id;
}

NodeId parseConversion();

// - ~ & 아닌 시도 식 | 크기(타입) | 교체(식, 식)
// The operand of a prefix operator; a long run of operators nests as deeply as brackets.
NodeId parsePrefixOperand() {
  NestingGuard guard;
  consume();
  return parsePrefix();
}

NodeId parsePrefix() {
  int64_t at = parser.cursor;
  if (at < parser.limit) {
    // Every operand passes here, so the token is looked at once, by kind.
    const Token& t = tokenAt(at);
    if (t.kind() == TokenKind::Punctuator) {
      bool minus = textIs(t.text(), "-");
      if (minus || textIs(t.text(), "~") || textIs(t.text(), "&")) {
        NodeId operand = parsePrefixOperand();
        return minus ? negate(at, operand) : makeUnaryAt(NodeKind::Unary, at, operand);
      }
      if (textIs(t.text(), "*")) errorAtToken(at, "단항 '*'는 없습니다 — 역참조는 p[0] 을 씁니다");
    } else if (t.kind() == TokenKind::Keyword) {
      if (textIs(t.text(), "아닌")) return makeUnaryAt(NodeKind::Unary, at, parsePrefixOperand());
      if (textIs(t.text(), "시도")) return makeUnaryAt(NodeKind::Try, at, parsePrefixOperand());
      if (textIs(t.text(), "크기")) return parseSizeOf();
      if (textIs(t.text(), "교체")) return parseSwap();
    }
  }
  return parseConversion();
}

NodeId parsePostfix();

// 식 로 타입 | 식 으로 타입   (particle written apart; `x로 정수` is a primary)
NodeId parseConversion() {
  NodeId operand = parsePostfix();
  int64_t at = parser.cursor;
  if ((isParticleTok(at, "로") || isParticleTok(at, "으로")) && !isPunct(at + 1, "[") &&
      isTypeStart(at + 1)) {
    consume();
    NodeId type = parseType();
    NodeId id = newNode(NodeKind::Cast);
    copyPos(id, operand);
    node(id).child1 = operand;
    node(id).child2 = type;
    return id;
  }
  return operand;
}

// A `:` at depth 0 before the closing bracket, with no `?` before it, makes `a[…]` a slice.
bool bracketHoldsSlice() {
  int64_t at = scanAtDepth0(
      parser.cursor, parser.limit,
      [](int64_t i) { return isCloser(i) || isPunct(i, "?") || isPunct(i, ":"); },
      FullStop::EndsScan);
  return at >= 0 && isPunct(at, ":");
}

// 식[색인] | 식[시작:끝]  (either end may be left out)
NodeId parseIndexOrSlice(NodeId base) {
  int64_t open = consume();
  if (!bracketHoldsSlice()) {
    NodeId index = parseExprUntil("]");
    expectSymbol("]");
    NodeId id = makeNode(NodeKind::Index, open);
    node(id).child1 = base;
    node(id).child2 = index;
    return id;
  }
  NodeId from = isPunct(parser.cursor, ":") ? kNoNode : parseExprUntil(":");
  expectSymbol(":");
  NodeId to = isPunct(parser.cursor, "]") ? kNoNode : parseExprUntil("]");
  expectSymbol("]");
  NodeId id = makeNode(NodeKind::Slice, open);
  node(id).child1 = base;
  node(id).child2 = from;
  node(id).child3 = to;
  return id;
}

NodeId makeMember(NodeId base, const char* name, int64_t at, bool arrow) {
  NodeId id = makeNode(NodeKind::Member, at);
  node(id).child1 = base;
  node(id).text = name;
  node(id).flag1 = arrow;
  return id;
}

void requireMemberName() {
  if (!isWordOrIdent(parser.cursor)) {
    errorAtToken(parser.cursor, "멤버 이름이 필요합니다 — %s이(가) 있습니다",
                 describeToken(parser.cursor).c_str());
  }
}

bool endsWithPossessive(const Token& t) {
  std::string_view text = t.text();
  return t.kind() == TokenKind::Word && text.size() > 3 && endsWith(text, "의");
}

// 식 -> 멤버
NodeId parseArrowMember(NodeId base) {
  int64_t arrow = consume();
  requireMemberName();
  const Token& name = tokenAt(consume());
  if (!endsWithPossessive(name)) return makeMember(base, name.text(), arrow, true);
  // `p->다음의 값`: the member's own 의 goes on to the next member.
  NodeId member = makeMember(base, dropLastBytes(name.text(), 3), arrow, true);
  return parseMemberChain(member);
}

// 함수(타입, ...) — explicit type arguments of a generic function.
NodeId parseGenericFuncRef(NodeId name) {
  int64_t open = consume();
  ChildList types;
  for (;;) {
    types.push(parseType());
    if (!isPunct(parser.cursor, ",")) break;
    consume();
  }
  expectSymbol(")");
  NodeId id = makeNode(NodeKind::GenericFuncRef, open);
  node(id).text = node(name).text;
  types.store(node(id).listStart, node(id).listCount);
  return id;
}

struct CallArg {
  NodeId expr;
  const char* role;
};

// One expression in start..end-1; what follows it is left to the caller.
NodeId parseExprWithin(int64_t start, int64_t end) {
  NarrowedLimit narrowed(end);
  parser.cursor = start;
  return parseExpr();
}

// 식 [조사]  — a particle written apart (or after a literal or bracket) gives the role.
// Tokens left over after the expression are reported by the argument loop of parseCall.
CallArg parseCallArg() {
  int64_t start = parser.cursor;
  int64_t end =
      scanAtDepth0(start, parser.limit, [](int64_t i) { return isCloser(i) || isPunct(i, ","); });
  if (end < 0) end = parser.limit;
  if (end > start && isParticleTok(end - 1)) {
    const char* role = roleOf(tokenText(end - 1));
    if (isNonArgumentRole(role)) {
      errorAtToken(end - 1, "인자에 쓸 수 없는 조사 '%s'", tokenAt(end - 1).text());
    }
    NodeId expr = parseExprWithin(start, end - 1);
    if (parser.cursor != end - 1) errorAtToken(parser.cursor, "호출 인자: ',' 또는 ')' 필요");
    parser.cursor = end;  // past the particle
    return {expr, role};
  }
  return {parseExprWithin(start, end), nullptr};
}

// 식(인자, ...)
NodeId parseCall(NodeId callee) {
  int64_t open = consume();
  ChildList args;
  size_t roleMark = parser.roleScratch.size();
  bool anyRole = false;
  while (!isPunct(parser.cursor, ")")) {
    int64_t first = parser.cursor;
    CallArg arg = parseCallArg();
    args.push(arg.expr);
    parser.roleScratch.push_back({arg.role, first});
    anyRole |= arg.role != nullptr;
    if (isPunct(parser.cursor, ",")) {
      consume();
    } else if (!isPunct(parser.cursor, ")")) {
      parser.roleScratch.resize(roleMark);
      errorAtToken(parser.cursor, "호출 인자: ',' 또는 ')' 필요");
    }
  }
  expectSymbol(")");
  if (anyRole) {
    for (int64_t i = 0; i < args.size(); ++i) {
      const ArgumentRole& role = parser.roleScratch[roleMark + i];
      const Token& first = tokenAt(role.firstToken);
      args[i] = makeArgumentItem(args[i], role.role, first.line, first.column);
    }
  }
  parser.roleScratch.resize(roleMark);
  NodeId id = makeNode(NodeKind::Call, open);
  node(id).child1 = callee;
  node(id).flag1 = anyRole;
  args.store(node(id).listStart, node(id).listCount);
  return id;
}

// 일차식 { [색인] | (인자) | 의 멤버 | -> 멤버 }   — brackets only when written touching.
NodeId parsePostfix() {
  NodeId expr = parsePrimary();
  while (parser.cursor < parser.limit) {
    int64_t at = parser.cursor;
    bool bracket = isPunct(at, "[") || isPunct(at, "(");
    if (bracket && !adjacent(at - 1, at)) break;
    bool link = bracket || isParticleTok(at, "의") || isPunct(at, "->");
    if (!link) break;
    countChainLink();
    if (isPunct(at, "[")) {
      expr = parseIndexOrSlice(expr);
    } else if (isParticleTok(at, "의")) {
      consume();
      expr = parseMemberChain(expr);
    } else if (isPunct(at, "->")) {
      expr = parseArrowMember(expr);
    } else if (isPunct(at, "(") && node(expr).kind == NodeKind::Name &&
               isGenericFunction(node(expr).text) && isTypeStart(at + 1)) {
      expr = parseGenericFuncRef(expr);
    } else if (isPunct(at, "(")) {
      expr = parseCall(expr);
    } else {
      break;
    }
  }
  return expr;
}
}  // namespace

// 식 = 혹은식 [? 식 : 식]
NodeId parseExpr() {
  NestingGuard guard;
  NodeId left = parseBinaryLevel(0);
  while (isKeywordTok(parser.cursor, "혹은")) {
    int64_t op = consume();
    countChainLink();
    left = makeBinary(tokenAt(op).text(), left, parseBinaryLevel(0), op);
  }
  if (!isPunct(parser.cursor, "?")) return left;
  consume();
  NodeId thenValue = parseExpr();
  expectSymbol(":");
  NodeId elseValue = parseExpr();
  NodeId id = newNode(NodeKind::Conditional);
  copyPos(id, left);
  node(id).child1 = left;
  node(id).child2 = thenValue;
  node(id).child3 = elseValue;
  return id;
}

// 의 멤버 {의 멤버}   — `사람의 주소의 도시`: each word ending in 의 continues the chain.
NodeId parseMemberChain(NodeId base) {
  for (;;) {
    requireMemberName();
    int64_t at = consume();
    countChainLink();
    const Token& name = tokenAt(at);
    if (!endsWithPossessive(name)) return makeMember(base, name.text(), at, false);
    base = makeMember(base, dropLastBytes(name.text(), 3), at, false);
  }
}

}  // namespace sop
