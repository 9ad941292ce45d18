// Verb sentences: `a와 b를 더하다.`, `파일에서 줄을 읽고 화면에 쓰다.` — arguments marked by role
// particles, the verb last. A connective verb (-고, -서) ends one call and begins the next.
#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

namespace {
bool isVerbAt(int64_t i, int64_t last) {
  if (!isKind(i, TokenKind::Word)) return false;
  std::string_view word = tokenText(i);
  return !verbEnding(word).empty() && (i == last || isConnective(word));
}

// Closes the argument gathered in `run`: parses it, checks the particle's role.
void finishArgument(TokenList& run, std::string_view particle, int64_t carrier, ChildList& items) {
  Token first = run.front();
  NodeId expr = parseTokenList(run);
  const char* role = particle.empty() ? nullptr : roleOf(particle);
  if (role && isNonArgumentRole(role)) {
    errorAtToken(carrier, "인자에 쓸 수 없는 조사 '%.*s'", static_cast<int>(particle.size()),
                 particle.data());
  }
  items.push(makeArgumentItem(expr, role, first.line, first.column));
  run.clear();
}

bool touchesBracket(int64_t word, int64_t end) {
  return word + 1 < end && (isPunct(word + 1, "(") || isPunct(word + 1, "[")) &&
         adjacent(word, word + 1);
}

// `증가하다`, `감소하다` and `반환하다` take exactly one object.
NodeId singleObject(ChildList& items, int64_t verb, const char* message) {
  if (items.size() != 1 || !node(items[0]).text ||
      std::string_view(node(items[0]).text) != "대상") {
    errorAtToken(verb, "%s", message);
  }
  return node(items[0]).child1;
}

// The statement of one verb whose arguments are the tokens segmentStart..verb-1.
NodeId buildVerbStatement(int64_t segmentStart, int64_t verb) {
  std::string_view word = tokenText(verb);
  const char* stem = dropLastBytes(word, 3);
  std::string_view base = stripHa(stem);
  ChildList items;
  parseVerbArgs(segmentStart, verb, items);
  if (base == "증가" || base == "감소") {
    std::string message = formatText("'%s'에는 '을/를' 대상 하나가 필요합니다", word.data());
    NodeId target = singleObject(items, verb, message.c_str());
    NodeId id = makeNode(NodeKind::IncDec, verb);
    node(id).child1 = target;
    node(id).intValue = base == "증가" ? 1 : -1;
    return id;
  }
  if (base == "반환") {
    NodeId value = singleObject(items, verb, "'반환하다'에는 '을/를' 대상 하나가 필요합니다");
    NodeId id = makeNode(NodeKind::Return, verb);
    node(id).child1 = value;
    return id;
  }
  NodeId call = makeNode(NodeKind::VerbCall, verb);
  node(call).text = stem;
  items.store(node(call).listStart, node(call).listCount);
  NodeId statement = makeNode(NodeKind::ExprStmt, segmentStart < verb ? segmentStart : verb);
  node(statement).child1 = call;
  return statement;
}
}  // namespace

// 인자 {인자} 동사(-다)  |  인자 … 동사(-고/-서) 인자 … 동사(-다)
void parseVerbSentence(int64_t start, int64_t end, ChildList& out) {
  int64_t last = end - 1;
  std::string_view lastWord = tokenText(last);
  if (!endsWith(lastWord, "다")) {
    errorAtToken(last, "문장은 '-다'로 끝나야 합니다 — '%s'이(가) 있습니다", lastWord.data());
  }
  auto endsSegment = [last](int64_t i) { return i == last || isVerbAt(i, last); };
  for (int64_t segmentStart = start; segmentStart < end;) {
    int64_t verb = scanAtDepth0(segmentStart, end, endsSegment);
    if (verb < 0) break;
    out.push(buildVerbStatement(segmentStart, verb));
    segmentStart = verb + 1;
  }
}

// Each particle at bracket depth 0 closes one argument, which must be one expression; tokens
// after the last particle form one more argument without a role.
void parseVerbArgs(int64_t start, int64_t end, ChildList& items) {
  TokenRun borrowed;
  TokenList& run = borrowed.list();
  // The role particle that token `i` (at depth 0) ends its argument with, if any: a particle
  // written apart, or one attached to a word that does not touch a bracket. 의 joins nouns.
  auto particleAt = [end](int64_t i) -> std::string_view {
    const Token& t = tokenAt(i);
    std::string_view particle;
    if (t.kind() == TokenKind::Particle) particle = t.text();
    if (t.kind() == TokenKind::Word && !touchesBracket(i, end))
      particle = trailingParticle(t.text());
    return particle == "의" ? std::string_view() : particle;
  };
  for (int64_t from = start; from < end;) {
    int64_t at = scanAtDepth0(from, end, [&](int64_t i) { return !particleAt(i).empty(); });
    for (int64_t i = from; i < (at < 0 ? end : at); ++i) run.push_back(tokenAt(i));
    if (at < 0) break;
    const Token& t = tokenAt(at);
    std::string_view particle = particleAt(at);
    if (t.kind() == TokenKind::Particle) {
      if (run.empty()) errorAtToken(at, "조사 '%s' 앞에 인자가 없습니다", t.text());
    } else {
      // The copy stays a Word even when the rest is ASCII or spells a keyword.
      run.push_back(
          Token{TokenKind::Word, dropLastBytes(t.text(), particle.size()), t.line, t.column});
    }
    finishArgument(run, particle, at, items);
    from = at + 1;
  }
  if (!run.empty()) finishArgument(run, {}, -1, items);
}

}  // namespace sop
