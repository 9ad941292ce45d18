// Arbitrary token sequences end in a tree or in exactly one diagnostic line: never a crash,
// a hang, an internal error or a position outside the file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lexer/char_classes.h"

#include "parse_test_util.h"

namespace sop {
namespace {

// Words that steer the grammar into its different paths, and their usual neighbours.
constexpr const char* kVocabulary[] = {
    "정수",    "부호없는",  "문자열",   "참조",  "결과",     "[",      "]",        "(",
    ")",       "{",         "}",        ",",     ":",        "?",      "->",       "...",
    ".",       "=",         "+=",       "<<=",   "+",        "-",      "*",        "&",
    "~",       "==",        "<",        "a",     "x",        "값",     "값을",     "값이",
    "값은",    "값의",      "점",       "점의",  "를",       "이",     "는",       "의",
    "로",      "으로",      "보다",     "에서",  "와",       "더하다", "출력하다", "읽고",
    "읽어서",  "증가하다",  "반환하다", "크면",  "작으면",   "이면",   "동안",     "아니면",
    "반복",    "반복하기",  "갈래",     "경우",  "기본",     "탈출",   "반환",     "부터",
    "까지",    "전까지",    "i는",      "1부터", "n까지",    "묶음",   "나열",     "별칭",
    "외부",    "포함",      "정적",     "상수",  "시작하기", "크기",   "교체",     "시도",
    "아닌",    "그리고",    "혹은",     "0",     "0x10",     "3.5",    "'a'",      "\"s\"",
    "\"{a}\"", "\"{a b}\"", "\"{\"",    "참",    "없음",     "T",      "쌍",       "x로",
    "값으로",  "\n",
};

constexpr const char* kPrefixes[] = {
    "",
    "[f]는 {\n",
    "묶음 점은 정수 x. 묶음 쌍(A, B)는 A a, B b.\n[T 값을 최대(T)]는 {\n",
};

TEST(Robustness, RandomTokenSequences) {
  std::mt19937 random(20240601);
  constexpr size_t kWords = sizeof kVocabulary / sizeof kVocabulary[0];
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string source = kPrefixes[random() % 3];
    int length = static_cast<int>(random() % 24);
    int lines = 1;
    for (int i = 0; i < length; ++i) {
      source += kVocabulary[random() % kWords];
      if (random() % 3) source += ' ';
    }
    if (random() % 2) source += "\n}\n";
    for (char c : source) lines += c == '\n';
    try {
      test::dumpSourceOrThrow(source);
      ++parsed;
    } catch (const FatalExit& fatal) {
      ASSERT_EQ(fatal.exitCode, 1) << fatal.text << source;
      long long line = 0, column = 0;
      ASSERT_EQ(std::sscanf(fatal.text.c_str(), "t.sop:%lld:%lld: 오류: ", &line, &column), 2)
          << fatal.text;
      EXPECT_EQ(fatal.text.find('\n'), fatal.text.size() - 1) << fatal.text;
      EXPECT_GE(line, 1) << fatal.text << source;
      EXPECT_LE(line, lines) << fatal.text << source;
      EXPECT_GE(column, 1) << fatal.text << source;
    }
  }
  EXPECT_GT(parsed, 0);  // some sequences are whole programs
}

// A statement with a chain: its head, copies of a piece whose link token (operator, bracket,
// member or suffix) starts `offset` characters into it, and a tail. The pieces make one link
// each; the tail makes `tailLinks` more.
struct Chain {
  const char* what;
  const char* head;
  const char* piece;
  int offset;
  const char* tail;
  int tailLinks = 0;
  bool atTypeStart = false;  // a type's nodes stand at its first token
};

std::string chainStatement(const Chain& c, int links) {
  std::string text = c.head;
  for (int i = 0; i < links - c.tailLinks; ++i) text += c.piece;
  return text + c.tail;
}

// The column of link number `k` (from 1, one of the pieces) on the statement's line.
int linkColumn(const Chain& c, int k) {
  if (c.atTypeStart) return 1;
  return 1 + static_cast<int>(charCount(c.head) + (k - 1) * charCount(c.piece)) + c.offset;
}

const std::string kTooDeep =
    "식이나 타입이 너무 깊게 이어져 있습니다 — 2048단계까지 쓸 수 있습니다";

// The checker and the lowering recurse once per link of a chain; a tree deeper than a compiler
// thread's stack allows is an error at the node that goes past the limit.
TEST(Robustness, LongChainsEndAtTheLinkPastTheLimit) {
  constexpr int kLimit = 2048;
  const Chain chains[] = {
      {"binary operators", "정수 x = 1", "+1", 0, "."},
      {"혹은", "정수 x = a", " 혹은 a", 1, "."},
      {"indexing", "정수 x = a", "[0]", 0, "."},
      {"calls", "f", "(0)", 0, "."},
      {"arrows", "정수 x = p", "->q", 0, "."},
      {"member words", "정수 x = a의", " b의", 1, " c.", 1},
      {"type suffixes", "정수", " 참조", 1, " p.", 0, true},
      {"array suffixes", "정수", "[2]", 0, " p.", 0, true},
  };
  for (const Chain& c : chains) {
    EXPECT_EQ(test::statementError(chainStatement(c, kLimit)), "no error") << c.what;
    EXPECT_EQ(test::statementError(chainStatement(c, kLimit + 5)),
              test::at2(linkColumn(c, kLimit + 1), kTooDeep))
        << c.what;
  }
}

// Many links side by side make a wide tree, not a deep one.
TEST(Robustness, WideStatementsAreNoDeepChains) {
  auto repeat = [](const std::string& piece, int n, const char* separator) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? separator : "") + piece;
    return out;
  };
  std::string sum = "정수 x = " + repeat("1", 1500, "+") + ".\n";
  EXPECT_EQ(test::statementError(sum + sum + "x > 0 이면 {\n" + sum + "}\n" + sum), "no error");
  EXPECT_EQ(test::statementError("f(" + repeat("a[0][1]", 3000, ", ") + ")."), "no error");
  EXPECT_EQ(test::statementError("정수 x = " + repeat("a[0]", 1800, " + ") + "."), "no error");
  EXPECT_EQ(test::errorOf("묶음 넓은것은 " + repeat("정수 참조 참조 f", 3000, ", ") + ".\n"),
            "no error");
  // A deep chain inside the condition of a statement with a block is still measured.
  EXPECT_EQ(
      test::statementError("정수 x = 0.\n" + repeat("x", 2100, " + ") + " > 0 이면 { x = 1. }"),
      test::at(3, 3 + 4 * 2048, kTooDeep));
}

}  // namespace
}  // namespace sop
