// Verb sentences: name forms, type prefixes, ambiguity, conjugated spellings, and the
// binding of role-marked arguments.
#include "check_harness.h"

namespace sop::test {
namespace {

// Checks how a verb sentence finds its function and how particles such as 을 and 에 tie arguments to
// parameters. Each program places declarations before an entry function whose body holds the
// sentence. The body starts at column 17, on the line after the declarations, and the expected
// positions rely on this.
std::string entryWith(const std::string& decls, const std::string& body) {
  return decls + "\n[시작하기]는 -> 정수 { " + body + " 반환 0. }";
}

TEST(Verbs, Resolution) {
  const char* list = "묶음 목록은 정수 n.\n묶음 사전은 정수 n.\n";
  // A type prefix may be left out when the argument's type selects it: 사전 d picks 사전_추가. The
  // literal 0 selects neither struct, so two prefixed candidates are ambiguous, yet a single one
  // is accepted. The variable 쓰기 does not count as a match because it is not a function.
  expectCases({
      {entryWith("[더하기]는 { }\n[더하]는 { }", "더하다."),
       "t.sop:3:17: 오류: 동사 '더하다'에 해당하는 함수가 여럿입니다 (찾은 이름: 더하기, 더하) — "
       "괄호 호출로 "
       "하나를 고르세요\n"},
      {entryWith("[정수 x를 추가하기]는 { }", "1을 추가하다."), ""},
      {entryWith("[정수 x를 추가]는 { }", "1을 추가하다."), ""},
      {entryWith(
           std::string(list) + "[정수 x를 추가하기]는 { }\n[목록 참조 l을 목록_추가하기]는 { }",
           "목록 l. l을 추가하다."),
       "t.sop:5:26: 오류: 동사 '추가하다'가 '추가하기'(으)로도, 접두어를 생략한 "
       "'목록_추가하기'(으)로도 "
       "읽힙니다 — 괄호 호출로 하나를 고르세요\n"},
      {entryWith(
           std::string(list) + "[정수 x를 추가하기]는 { }\n[목록 참조 l을 목록_추가하기]는 { }",
           "3을 추가하다."),
       ""},
      {entryWith(std::string(list) + "[목록 l을 목록_추가]는 { }\n[사전 l을 사전_추가]는 { }",
                 "사전 d. d를 추가하다."),
       ""},
      {entryWith(std::string(list) + "[목록 l을 목록_추가]는 { }\n[사전 l을 사전_추가]는 { }",
                 "0을 추가하다."),
       "t.sop:5:20: 오류: 동사 '추가하다'에 해당하는 함수가 여럿입니다 (찾은 이름: 목록_추가, "
       "사전_추가) — "
       "괄호 호출로 하나를 고르세요\n"},
      {entryWith(std::string(list) + "[사전 참조 l을 사전_추가]는 { }", "0을 추가하다."), ""},
      {entryWith("[정수 x를 먹기]는 { }", "1을 먹어다."),
       "t.sop:2:20: 오류: 동사 '먹어다'에 해당하는 함수가 없습니다 (찾은 이름: 먹어기, 먹어) — "
       "'먹어'은(는) "
       "활용형으로 보입니다. '먹다'처럼 어간을 그대로 쓰세요\n"},
      {entryWith("", "1을 출력하다."),
       "t.sop:2:20: 오류: 동사 '출력하다'에 해당하는 함수가 없습니다 (찾은 이름: 출력하기, 출력하, "
       "출력, "
       "출력기)\n"},
      {entryWith("정수 쓰기 = 1.", "1을 쓰다."),
       "t.sop:2:20: 오류: 동사 '쓰다'에 해당하는 함수가 없습니다 (찾은 이름: 쓰기, 쓰)\n"},
      {entryWith("[정수 x를 정수 y에 놓기]는 { }", "1 와 2를 3에 놓다."),
       "t.sop:2:17: 오류: '놓기' 호출에 남는 인자가 있습니다 (와/과)\n"},
      {entryWith("[정수 x를 정수 y에 놓기]는 { }", "2에 놓다."),
       "t.sop:2:20: 오류: '놓기' 호출에 'x'(을/를) 인자가 없습니다\n"},
  });
}

TEST(Verbs, RolesBindArgumentsAndOrderTheCheckedList) {
  ASSERT_EQ(checkSource(entryWith("[정수 x를 정수 y에 놓기]는 { }", "7에 8을 놓다.")), "");
  NodeId call = kNoNode;
  for (NodeId i{0}; i < nodeCount(); ++i) {
    if (node(i).kind == NodeKind::VerbCall) call = i;
  }
  ASSERT_NE(call, kNoNode);
  ASSERT_EQ(node(call).list2Count, 2);
  // The checked list follows parameter order, not the order written. 을 gives 8 to x and 에 gives 7
  // to y, while argPosition still records that 8 was written second.
  NodeId x = childAt(node(call).list2Start, 0), y = childAt(node(call).list2Start, 1);
  EXPECT_EQ(node(x).intValue, 8);
  EXPECT_EQ(node(x).argPosition, 1);
  EXPECT_EQ(node(y).intValue, 7);
  EXPECT_EQ(node(y).argPosition, 0);
  EXPECT_STREQ(symbolAt(node(call).symbol).name, "놓기");
  // The index entry carries the position of the verb, its stem and the function found.
  EXPECT_EQ(programLines(callIndex()).back(), "호출 t.sop:2:23 동사 놓 -> 놓기");
}

// Leaving the particle off 2 is accepted without a message, although both parameters are 정수.
TEST(Verbs, SwapRiskWithBareVerbArguments) {
  const char* decls = "[정수 x를 정수 y에 놓기]는 { }\n";
  expectCases({
      {entryWith(decls, "1에 2를 놓다."), ""},
      {entryWith(decls, "1에 2 놓다."), ""},
  });
}

}  // namespace
}  // namespace sop::test
