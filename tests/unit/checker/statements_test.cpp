// Statement checking: conditions, assignments, loops, 갈래, returns and jumps.
#include "check_harness.h"

namespace sop::test {
namespace {

// Wraps statements in a function f with an integer parameter x and a 정수 return.
std::string inF(const std::string& body, const std::string& ret = "-> 정수 ") {
  return "묶음 점은 정수 v.\n[정수 x를 f]는 " + ret + "{ " + body + " }\n[시작하기]는 { }";
}

TEST(Statements, Errors) {
  // The jump cases show that 탈출 is accepted inside 갈래 alone, while 계속 needs a loop somewhere
  // around it, even with a 갈래 in between. The 반복 cases show that a loop variable ends with its
  // loop: using i afterwards is an error, and a second loop may declare i again.
  expectCases({
      {inF("반환."), "t.sop:2:20: 오류: 'f'은(는) '정수' 값을 반환해야 합니다\n"},
      {inF("반환.", "-> 공허 결과 "), ""},
      {inF("반환 1.", ""), "t.sop:2:14: 오류: 'f'은(는) 반환값이 없는 함수입니다\n"},
      {inF("반환 1.5."),
       "t.sop:2:23: 오류: 반환: '실수' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입\n"},
      {inF("탈출. 반환 1."), "t.sop:2:20: 오류: '탈출'은 반복문·갈래문 안에서만 쓸 수 있습니다\n"},
      {inF("계속. 반환 1."), "t.sop:2:20: 오류: '계속'은 반복문 안에서만 쓸 수 있습니다\n"},
      {inF("갈래 (x) { 경우 1: { 계속. } } 반환 1."),
       "t.sop:2:37: 오류: '계속'은 반복문 안에서만 쓸 수 있습니다\n"},
      {inF("갈래 (x) { 경우 1: { 탈출. } } 반환 1."), ""},
      {inF("참 동안 { 갈래 (x) { 경우 1: { 계속. } } } 반환 1."), ""},
      {inF("갈래 (x) { 경우 1: { } 경우 1: { } } 반환 1."),
       "t.sop:2:42: 오류: '경우 1'이(가) 중복됩니다\n"},
      {inF("정수 y = 2. 갈래 (x) { 경우 y: { } } 반환 1."),
       "t.sop:2:42: 오류: 전역 변수의 초기화식은 상수여야 합니다\n"},
      {"나열 색은 { 빨강, 파랑 }\n[정수 x를 f]는 { 갈래 (x) { 경우 빨강: { } 경우 파랑 + 1: { } "
       "기본: { } } }\n"
       "[시작하기]는 { }",
       ""},
      {inF("실수 d = 1. 갈래 (d) { } 반환 1."),
       "t.sop:2:30: 오류: 갈래문의 대상은 정수여야 합니다 (현재 '실수')\n"},
      {inF("실수 d = 1. d이면 { } 반환 1."),
       "t.sop:2:30: 오류: 조건은 정수·참거짓·참조여야 합니다 (현재 '실수')\n"},
      {inF("점 p. p이면 { } 반환 1."),
       "t.sop:2:25: 오류: 조건은 정수·참거짓·참조여야 합니다 (현재 '점')\n"},
      {inF("x. 반환 1."),
       "t.sop:2:20: 오류: 문장이 아닙니다 — 'x'(으)로 시작해서 'x'(으)로 끝납니다\n"},
      {inF("(x + 1). 반환 1."), "t.sop:2:20: 오류: 호출이 아닌 식은 문장이 될 수 없습니다\n"},
      {inF("반복 (정수 i = 0 : i < 3 : i += 1) { } i = 1. 반환 1."),
       "t.sop:2:55: 오류: 선언되지 않은 이름입니다: 'i'\n"},
      {inF("반복 (정수 i = 0 : i < 3 : i += 1) { } 반복 (정수 i는 1부터 3까지) { } 반환 1."), ""},
      {inF("실수 d = 1. 반복 (: d : ) { } 반환 1."),
       "t.sop:2:36: 오류: 조건은 정수·참거짓·참조여야 합니다 (현재 '실수')\n"},
      {inF("반복하기 { 탈출. } (x) 동안. 반환 1."), ""},
  });
}

TEST(Statements, Assignments) {
  // One variable for each kind of target: reference, real, struct, constant and array. The names
  // x, f and the type 점 come from the wrapper inF.
  const char* locals = "정수 참조 p = 없음. 실수 d = 1. 점 pt. 상수 정수 c = 1. 정수[2] arr. ";
  auto program = [&](const std::string& stmt) {
    // Each statement brings its own full stop, and the added return gives f the value it must
    // return.
    return inF(std::string(locals) + stmt + " 반환 1.");
  };
  struct Case {
    const char* stmt;
    const char* message;  // "" when accepted
  };
  const Case cases[] = {
      {"p += 2.", ""},
      {"p -= x.", ""},
      {"p *= 2.", "참조에는 정수를 더하거나 뺄 수만 있습니다"},
      {"p += 1.5.", "참조에는 정수를 더하거나 뺄 수만 있습니다"},
      {"x %= 1.5.", "'%='는 정수에만 쓸 수 있습니다"},
      {"d <<= 1.", "'<<='는 정수에만 쓸 수 있습니다"},
      {"pt += 1.", "'+='를 '점'와 '정수'에 쓸 수 없습니다"},
      {"d = x.", "대입: 정수를 실수로 넣으려면 '으로 실수' 명시 변환이 필요합니다"},
      {"d = 3.", ""},
      {"d += 3.", ""},
      {"x += 1.5.", "대입: '실수' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입"},
      {"c = 2.", "상수 'c'에는 대입할 수 없습니다"},
      {"arr = 없음.", "배열 자체에는 대입할 수 없습니다"},
      {"f = 없음.", "'f'에는 대입할 수 없습니다"},
      {"없는것 = 1.", "선언되지 않은 이름입니다: '없는것'"},
      {"1 = 2.", "대입할 수 있는 대상이 아닙니다"},
      {"arr[0] = 3.", ""},
      {"pt의 v = 3.", ""},
      {"d를 증가하다.", "증감문의 대상은 정수여야 합니다 (현재 '실수')"},
      {"c를 증가하다.", "상수 'c'에는 대입할 수 없습니다"},
      {"x를 감소하다.", ""},
  };
  // The position is cut off and only the message compared, since the long list of locals would
  // make columns hard to maintain.
  for (const Case& c : cases) {
    std::string got = checkSource(program(c.stmt));
    std::string::size_type at = got.find(": 오류: ");
    // The marker is 10 bytes long, two for each colon and space and six for 오류 in UTF-8. Starting
    // at + 10 skips it, and taking 11 off the remaining length also drops the final newline. An
    // accepted program has no marker and stays an empty string. A second error would remain in the
    // text and fail the comparison.
    std::string message = at == std::string::npos ? got : got.substr(at + 10, got.size() - at - 11);
    if (message != c.message)
      ADD_FAILURE() << c.stmt << "\n   got: " << got << "\n  want: " << c.message;
  }
}

TEST(Statements, RewritesForTheIrBuilder) {
  ASSERT_EQ(checkSource("[정수 x를 f]는 -> 정수 결과 { 작은정수 s = 1. 정수 참조 p = 없음. p += s. "
                        "갈래 (x) { 경우 7: { 반환 5. } 경우 -2: { 반환 s. } } 반환 오류(1). }\n"
                        "[시작하기]는 { }"),
            "");
  // The checks below index these lists in source order, so they depend on the node table holding
  // the three returns in the order they are written.
  std::vector<NodeId> returns, assigns, cases;
  for (NodeId i{0}; i < nodeCount(); ++i) {
    if (node(i).kind == NodeKind::Return) returns.push_back(i);
    if (node(i).kind == NodeKind::Assign) assigns.push_back(i);
  }
  ASSERT_EQ(returns.size(), 3u);
  // 반환 5: one conversion, to the result; 반환 s: 작은정수 → 정수 → 정수 결과.
  NodeId five = node(returns[0]).child1;
  EXPECT_EQ(typeName(node(five).checkedType), "정수 결과");
  // Directly below the one conversion lies the literal itself, with no step through 정수 in between.
  EXPECT_EQ(node(node(five).child1).kind, NodeKind::IntLit);
  NodeId small = node(returns[1]).child1;
  EXPECT_EQ(typeName(node(node(small).child1).checkedType), "정수");
  // Two conversions sit above the name s: the outer one makes the result, the inner one widens
  // 작은정수 to 정수.
  EXPECT_EQ(node(node(node(small).child1).child1).kind, NodeKind::Name);
  NodeId error = node(returns[2]).child1;
  // 오류(1) is returned as the call itself, with no conversion node around it.
  EXPECT_EQ(node(error).kind, NodeKind::Call);
  EXPECT_EQ(node(error).checkFlags & 32, 32);
  ASSERT_EQ(node(error).list2Count, 1);
  // p += s converts the integer to 정수; the IR builder scales it.
  ASSERT_EQ(assigns.size(), 1u);
  EXPECT_EQ(node(node(assigns[0]).child2).checkedType, kInteger);
  NodeId sw = kNoNode;
  for (NodeId i{0}; i < nodeCount(); ++i) {
    // The program has a single 갈래, so keeping the last match is enough.
    if (node(i).kind == NodeKind::Switch) sw = i;
  }
  ASSERT_NE(sw, kNoNode);
  EXPECT_EQ(node(childAt(node(sw).listStart, 0)).intValue, 7);
  // The label is written as a minus sign and a literal, yet the case node holds the finished value
  // -2.
  EXPECT_EQ(node(childAt(node(sw).listStart, 1)).intValue, -2);
}

}  // namespace
}  // namespace sop::test
