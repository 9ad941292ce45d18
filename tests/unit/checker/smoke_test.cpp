/*
 * Checks the smallest accepted program and that empty source reports the missing entry function.
 */
#include "check_harness.h"

namespace sop::test {
namespace {

TEST(CheckerSmoke, EmptyEntryIsAccepted) {
  EXPECT_EQ(checkSource("[시작하기]는 -> 정수 { 반환 0. }\n"), "");
}

TEST(CheckerSmoke, MissingEntry) {
  EXPECT_EQ(checkSource(""), "t.sop:0:0: 오류: '시작하기' 함수가 없습니다\n");
}

}  // namespace
}  // namespace sop::test
