// Implicit conversions and the narrow-computation check.
#include "check_harness.h"

namespace sop::test {
namespace {

// Checks one conversion per program and compares the bare diagnostic text, or reads the Cast nodes
// the checker inserted. messageOf cuts the position and the trailing newline off a diagnostic, the
// marker being 10 bytes in UTF-8, and leaves the "" of an accepted program as it is. widening
// builds the long expected message so that the table names just the operator, the types and the
// width.
std::string messageOf(const std::string& diagnostic) {
  std::string::size_type at = diagnostic.find(": 오류: ");
  return at == std::string::npos ? diagnostic
                                 : diagnostic.substr(at + 10, diagnostic.size() - at - 11);
}

// op brings its own quotes, since the unary form reads 단항 '-'.
std::string widening(const char* op, const char* type, int bits, const char* target) {
  return formatText(
      "%s의 결과는 '%s'(%d비트)에서 넘친 자리가 잘린 뒤 '%s'(으)로 넓혀집니다 — 넓혀서 계산하려면 "
      "피연산자를 먼저 '으로 %s'로 바꾸고, 잘린 값이 맞으면 '(…) 으로 %s'로 밝히세요",
      op, type, bits, target, target, target);
}

TEST(Conversions, ImplicitRules) {
  const char* locals =
      "짧은정수 a = 1. 짧은정수 b = 2. 작은정수 s = 1. 부호없는 작은정수 ub = 1. 중간정수 m = 1. "
      "정수 n = 5. 실수 d = 1. 정수 참조 p = 없음. 문자열 w = \"x\". 공허 참조 v = 없음. ";
  struct Case {
    const char* stmt;
    std::string message;  // "" when accepted
  };
  const Case cases[] = {
      {"정수 c = a + b.", widening("'+'", "짧은정수", 16, "정수")},
      {"정수 c = a & 255.", ""},
      {"정수 c = a & b.", ""},
      {"정수 c = a & (a + b).", widening("'+'", "짧은정수", 16, "정수")},
      {"정수 c = (a + b) >> 1.", widening("'+'", "짧은정수", 16, "정수")},
      {"정수 c = a >> (a + b).", widening("'+'", "짧은정수", 16, "정수")},  // the count is widened
      {"정수 c = a >> b.", ""},
      {"정수 c = -a.", widening("단항 '-'", "짧은정수", 16, "정수")},
      {"정수 c = ~(s * s).", widening("'*'", "작은정수", 8, "정수")},
      {"정수 c = ub & 200.", ""},
      {"정수 c = n ? a * b : a.", widening("'*'", "짧은정수", 16, "정수")},
      {"정수 c = m * m.", ""},
      {"작은정수 y = n.", ""},
      {"짧은정수 y = a + b.", ""},
      {"실수 f = n.", "초기화: 정수를 실수로 넣으려면 '으로 실수' 명시 변환이 필요합니다"},
      {"실수 f = 3.", ""},
      {"짧은실수 f = 1.", ""},
      {"짧은실수 f = d.", ""},
      {"정수 i = d.", "초기화: '실수' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입"},
      {"문자열 t = p.",
       "초기화: '정수 참조'를 '문자열'에 넣을 수 없습니다 (공허 참조를 거치거나 명시 변환)"},
      {"v = p. p = v.", ""},
      {"w = 없음. p = 0.", ""},
      {"p = 1.", "대입: '정수' 타입을 '정수 참조'에 넣을 수 없습니다 — 호환되지 않는 타입"},
      {"정수 i = p.", "초기화: '정수 참조' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입"},
      {"정수 결과 r = s.", ""},
      {"공허 결과 r = 1.",
       "초기화: '정수' 타입을 '공허 결과'에 넣을 수 없습니다 — 호환되지 않는 타입"},
      {"작은정수 t = 300.", "리터럴 300이(가) '작은정수' 범위를 넘습니다"},
      {"부호없는 정수 t = -1.", "리터럴 -1이(가) '부호없는 정수' 범위를 넘습니다"},
  };
  for (const Case& c : cases) {
    std::string program = std::string("[시작하기]는 -> 정수 { ") + locals + c.stmt + " 반환 0. }";
    std::string got = messageOf(checkSource(program));
    if (got != c.message)
      ADD_FAILURE() << c.stmt << "\n   got: " << got << "\n  want: " << c.message;
  }
}

TEST(Conversions, ConversionNodes) {
  ASSERT_EQ(checkSource("[작은정수 s를 f]는 -> 정수 결과 { 반환 s. }\n[시작하기]는 { }"), "");
  NodeId ret = kNoNode;
  for (NodeId i{0}; i < nodeCount(); ++i) {
    if (node(i).kind == NodeKind::Return) ret = i;
  }
  NodeId outer = node(ret).child1;
  ASSERT_EQ(node(outer).kind, NodeKind::Cast);
  EXPECT_EQ(node(outer).checkFlags & 4, 4);
  EXPECT_EQ(node(outer).child2, kNoNode);
  EXPECT_EQ(typeName(node(outer).checkedType), "정수 결과");
  NodeId inner = node(outer).child1;
  EXPECT_EQ(typeName(node(inner).checkedType), "정수");
  EXPECT_EQ(node(node(inner).child1).kind, NodeKind::Name);
  EXPECT_EQ(node(inner).line, node(node(inner).child1).line);
  EXPECT_EQ(node(inner).column, node(node(inner).child1).column);
}

}  // namespace
}  // namespace sop::test
