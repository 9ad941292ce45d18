// Labels, the fixup lists and the encoder's internal errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codegen/encoder.h"
#include "lexer/diagnostics.h"

namespace sop {
namespace {

int32_t fieldAt(int64_t position) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | codeBuf.data[position + i];
  return static_cast<int32_t>(v);
}

void expectFatal(const std::function<void()>& body, int code, const std::string& text) {
  try {
    body();
    ADD_FAILURE() << "no fatal exit, expected: " << text;
  } catch (const FatalExit& exit) {
    EXPECT_EQ(exit.exitCode, code);
    EXPECT_EQ(exit.text, text);
  }
}

class Labels : public testing::Test {
 protected:
  void SetUp() override { resetEncoder(); }
};

TEST_F(Labels, ForwardBackwardAndNextInstruction) {
  defineLabel("top");     // 0
  movRegImm(rax, 1, false);  // 0..4
  jmpLabel("next");       // E9 at 5, field 6..9
  defineLabel("next");    // 10
  jccLabel("ne", "top");  // 0F 85 at 10, field 12..15
  callLabel("later");     // E8 at 16, field 17..20
  ret();                  // 21
  defineLabel("later");   // 22
  ret();

  ASSERT_EQ(labelFixups.size(), 3u);
  EXPECT_EQ(labelFixups[0].position, 6);
  EXPECT_EQ(labelFixups[1].position, 12);
  EXPECT_EQ(labelFixups[2].position, 17);
  EXPECT_EQ(labelFixups[2].kind, FixupLabel);
  EXPECT_STREQ(labelFixups[2].name, "later");
  EXPECT_TRUE(codeFixups.empty());

  resolveLabelFixups();
  EXPECT_EQ(fieldAt(6), 0);          // a jump to the very next instruction stays E9 00000000
  EXPECT_EQ(fieldAt(12), 0 - 16);    // back to 0 from the end of the jcc
  EXPECT_EQ(fieldAt(17), 22 - 21);
  EXPECT_EQ(labelOffset("later"), 22);
  EXPECT_EQ(labelOffset("never"), -1);
}

TEST_F(Labels, OtherKindsGoToCodeFixupsAtTheirField) {
  movRegImm(rcx, 42, false);                  // 5 bytes
  callImport("ExitProcess");                  // FF 15 at 5, field 7
  leaRip(rdx, FixupString, nullptr, 3);       // 48 8D 15 at 11, field 14
  loadRip(r8, FixupGlobal, "전역", 0);         // 4C 8B 05 at 18, field 21
  callSwapSlot("더하기");                      // field 27
  leaRip(rax, FixupFunction, "빼기", 0);       // field 34
  leaRip(rax, FixupLabel, "나누기", 0);        // a function label goes to labelFixups

  ASSERT_EQ(codeFixups.size(), 5u);
  const FixupKind kinds[] = {FixupImport, FixupString, FixupGlobal, FixupSwapSlot,
                             FixupFunction};
  const int64_t positions[] = {7, 14, 21, 27, 34};
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(codeFixups[i].kind, kinds[i]) << i;
    EXPECT_EQ(codeFixups[i].position, positions[i]) << i;
    EXPECT_EQ(fieldAt(positions[i]), 0) << i;
  }
  EXPECT_STREQ(codeFixups[0].name, "ExitProcess");
  EXPECT_EQ(codeFixups[1].name, nullptr);
  EXPECT_EQ(codeFixups[1].addend, 3);
  EXPECT_STREQ(codeFixups[3].name, "더하기");
  ASSERT_EQ(labelFixups.size(), 1u);
  EXPECT_EQ(labelFixups[0].position, 41);
}

// Labels that begin with a dot belong to the function being emitted: the jumps to them are
// patched when the function ends, the names are forgotten then, and only the function labels
// stay for the calls between functions.
TEST_F(Labels, LocalLabelsEndWithTheirFunction) {
  defineLabel("첫째");          // 0
  jccLabel("e", ".첫째.끝1");   // 0F 84 at 0, field 2
  callLabel("둘째");            // E8 at 6, field 7
  defineLabel(".첫째.끝1");     // 11
  ret();
  EXPECT_EQ(labelOffset(".첫째.끝1"), 11);
  EXPECT_EQ(labelFixups.size(), 1u);  // only the call
  defineLabel("둘째");          // 12: the first function ends here
  EXPECT_EQ(fieldAt(2), 11 - 6);
  EXPECT_EQ(labelOffset(".첫째.끝1"), -1);
  defineLabel(".첫째.끝1");     // the same name again is a new label of this function
  jmpLabel(".첫째.끝1");        // E9 at 12, field 13
  resolveLabelFixups();
  EXPECT_EQ(fieldAt(13), 12 - 17);
  EXPECT_EQ(fieldAt(7), 12 - 11);
}

TEST_F(Labels, ResetStartsOver) {
  defineLabel("a");
  jmpLabel("a");
  callImport("Sleep");
  resetEncoder();
  EXPECT_EQ(codeLength(), 0);
  EXPECT_EQ(codeBuf.capacity, 64);
  EXPECT_TRUE(labelTable.empty());
  EXPECT_TRUE(labelFixups.empty());
  EXPECT_TRUE(codeFixups.empty());
  defineLabel("a");  // no longer a duplicate
}

TEST_F(Labels, InternalErrors) {
  expectFatal([] {
    defineLabel("더하기");
    ret();
    defineLabel("더하기");
  }, 2, "내부 오류: 중복 라벨: 더하기\n");
  resetEncoder();
  expectFatal([] {
    defineLabel(".f.끝1");
    jmpLabel(".f.끝1");
    jmpLabel(".f.끝3");
    resolveLabelFixups();
  }, 2, "내부 오류: 라벨 없음: .f.끝3\n");
  resetEncoder();
  expectFatal([] {
    defineLabel(".f.끝1");
    defineLabel(".f.끝1");
  }, 2, "내부 오류: 중복 라벨: .f.끝1\n");
  resetEncoder();
  expectFatal([] {  // a jump out of its function is a fault of the code generator
    defineLabel("f");
    jmpLabel(".f.끝1");
    defineLabel("g");
  }, 2, "내부 오류: 라벨 없음: .f.끝1\n");
  resetEncoder();
  expectFatal([] {
    callLabel("없는함수");
    resolveLabelFixups();
  }, 2, "내부 오류: 라벨 없음: 없는함수\n");
}

TEST_F(Labels, MalformedOperandsAreInternalErrors) {
  expectFatal([] { loadMem(rax, rbp, 0, 24, true); }, 2, "내부 오류: 지원하지 않는 폭: 24\n");
  expectFatal([] { storeMem(rbp, 0, rax, 1); }, 2, "내부 오류: 지원하지 않는 폭: 1\n");
  expectFatal([] { zeroExtendReg(rax, rax, 0); }, 2, "내부 오류: 지원하지 않는 폭: 0\n");
  expectFatal([] { movsLoad(xmm0, rbp, 0, 16); }, 2, "내부 오류: 지원하지 않는 폭: 16\n");
  expectFatal([] { ucomis(xmm0, xmm1, 8); }, 2, "내부 오류: 지원하지 않는 폭: 8\n");
  // A displacement that does not fit 32 bits would silently address the wrong slot.
  expectFatal([] { leaMem(rax, rbp, -2147483649ll); }, 2,
              "내부 오류: 변위가 32비트 범위를 넘습니다: -2147483649\n");
  expectFatal([] { loadMemSib(rax, rcx, rsp, 8, 0, 64, true); }, 2,
              "내부 오류: rsp는 인덱스 레지스터가 될 수 없습니다\n");
  expectFatal([] { leaMemSib(rax, ripBase, rcx, 1, 0); }, 2,
              "내부 오류: RIP 기준 주소에는 인덱스를 붙일 수 없습니다\n");
  // The largest displacements still encode.
  resetEncoder();
  leaMem(rax, rbp, INT32_MIN);
  leaMem(rax, rbp, INT32_MAX);
  EXPECT_EQ(fieldAt(3), INT32_MIN);
  EXPECT_EQ(fieldAt(10), INT32_MAX);
}

}  // namespace
}  // namespace sop
