// Korean conditions: `조건 이면`, `x이면`, `i < 10 동안`, and the comparison sentence
// `값이 0보다 크면` (subject with 이/가, comparand with 보다, comparison word with 면).
#include "lexer/diagnostics.h"
#include "parser/parser_core.h"

namespace sop {

namespace {
struct ComparisonWord {
  std::string_view stem;
  const char* op;
};

constexpr ComparisonWord kComparisonWords[] = {
    {"크거나같", ">="}, {"작거나같", "<="}, {"크", ">"}, {"작", "<"}, {"같", "=="}, {"다르", "!="},
};

const char* comparisonOperator(std::string_view stem) {
  for (const ComparisonWord& row : kComparisonWords) {
    if (row.stem == stem) return row.op;
  }
  return nullptr;
}

// A word token that loses a suffix for the parse of a range and gets its text and kind back
// afterwards (also when an error unwinds).
class ShortenedToken {
 public:
  ShortenedToken(int64_t index, size_t cut)
      : list_(parser.tokens), index_(index), saved_((*list_)[index]) {
    Token& token = (*list_)[index_];
    token.setText(dropLastBytes(saved_.text(), cut));
    token.setKind(retypeWord(token.text()));
  }
  // By index: the list's storage may have been replaced meanwhile (an interpolation lexes).
  ~ShortenedToken() { (*list_)[index_] = saved_; }
  ShortenedToken(const ShortenedToken&) = delete;
  ShortenedToken& operator=(const ShortenedToken&) = delete;

 private:
  TokenList* list_;
  int64_t index_;
  Token saved_;
};

bool isSubjectParticle(std::string_view text) { return text == "이" || text == "가"; }

// 주어이/가 비교대상 보다 … 비교어면
NodeId parseComparison(int64_t start, int64_t last) {
  std::string_view word = tokenText(last);
  std::string_view stem = word.substr(0, word.size() - 3);
  if (endsWith(stem, "으")) stem.remove_suffix(3);
  const char* op = comparisonOperator(stem);
  if (!op)
    errorAtToken(last, "조건문의 끝에 '이면'이 필요합니다 — '%s'이(가) 있습니다", word.data());

  int64_t subject = -1;
  bool attached = false;
  for (int64_t i = start; i < last && subject < 0; ++i) {
    std::string_view text = tokenText(i);
    if (isParticleTok(i) && isSubjectParticle(text)) {
      subject = i;
    } else if (isKind(i, TokenKind::Word) && text.size() > 3 &&
               (endsWith(text, "이") || endsWith(text, "가"))) {
      subject = i;
      attached = true;
    }
  }
  if (subject < 0) {
    errorAtToken(start, "비교 조건: '이/가' 주어가 필요합니다 (예: 값이 0보다 크면)");
  }
  int64_t than = -1;
  for (int64_t i = subject + 1; i < last; ++i) {
    if (isParticleTok(i, "보다")) than = i;
  }
  if (than < 0) errorAtToken(start, "비교 조건: '보다'가 필요합니다");

  NodeId left;
  if (attached) {
    if (subject != start) errorAtToken(subject, "비교 조건의 주어는 하나의 이름이어야 합니다");
    left = makeNameNode(dropLastBytes(tokenText(subject), 3), subject);
  } else {
    left = parseExprRange(start, subject);
  }
  NodeId right = parseExprRange(subject + 1, than);
  return makeBinary(op, left, right, start);
}
}  // namespace

NodeId parseCondition(int64_t start, int64_t lastIndex, std::string_view marker) {
  if (isKeywordTok(lastIndex, marker)) {
    if (lastIndex <= start) errorAtToken(lastIndex, "조건식이 비어 있습니다");
    return parseExprRange(start, lastIndex);
  }
  std::string_view word = tokenText(lastIndex);
  bool isWord = isKind(lastIndex, TokenKind::Word);
  if (isWord && word.size() > marker.size() && endsWith(word, marker)) {
    // `참이면` reads as the literal 참, `x이면` as the identifier x.
    ShortenedToken shortened(lastIndex, marker.size());
    return parseExprRange(start, lastIndex + 1);
  }
  if (marker == "이면" && isWord && endsWith(word, "면")) return parseComparison(start, lastIndex);
  errorAtToken(lastIndex, "조건문의 끝에 '%.*s'이 필요합니다 — %s이(가) 있습니다",
               static_cast<int>(marker.size()), marker.data(), describeToken(lastIndex).c_str());
}

}  // namespace sop
