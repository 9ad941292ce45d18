// Labels, the fixup lists and the encoder's internal errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/encoder.h"
#include "lexer/diagnostics.h"

namespace sop {
namespace {

// Reads the four bytes at position as a little-endian number, starting from the highest index so
// that the first byte ends up lowest. The cast to int32_t makes backward displacements negative:
// F0 FF FF FF reads as -16. There is no bounds check, so position + 3 must lie inside code already
// emitted.
int32_t fieldAt(int64_t position) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | codeBuf.data[position + i];
  return static_cast<int32_t>(v);
}

// Passes only if body throws FatalExit with this code and exact text. The encoder keeps whatever
// body did before the throw, so a test that goes on to check offsets has to reset first.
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
  // The code buffer, label table and fixup lists are globals, so the offsets below count from 0
  // only after a reset.
  void SetUp() override { resetEncoder(); }
};

TEST_F(Labels, ForwardBackwardAndNextInstruction) {
  defineLabel("top");         // 0
  movRegImm(rax, 1, false);   // 0..4
  jmpLabel("next");           // E9 at 5, field 6..9
  defineLabel("next");        // 10
  jccLabel(Cond::Ne, "top");  // 0F 85 at 10, field 12..15
  callLabel("later");         // E8 at 16, field 17..20
  ret();                      // 21
  defineLabel("later");       // 22
  ret();

  ASSERT_EQ(labelFixups.size(), 3u);
  EXPECT_EQ(labelFixups[0].position, 6);
  EXPECT_EQ(labelFixups[1].position, 12);
  EXPECT_EQ(labelFixups[2].position, 17);
  EXPECT_EQ(labelFixups[2].kind, FixupLabel);
  EXPECT_STREQ(labelFixups[2].name, "later");
  EXPECT_TRUE(codeFixups.empty());

  resolveLabelFixups();
  EXPECT_EQ(fieldAt(6), 0);        // a jump to the very next instruction stays E9 00000000
  EXPECT_EQ(fieldAt(12), 0 - 16);  // back to 0 from the end of the jcc
  EXPECT_EQ(fieldAt(17), 22 - 21);
  EXPECT_EQ(labelOffset("later"), 22);
  EXPECT_EQ(labelOffset("never"), -1);
}

TEST_F(Labels, OtherKindsGoToCodeFixupsAtTheirField) {
  movRegImm(rcx, 42, false);              // 5 bytes
  callImport("ExitProcess");              // FF 15 at 5, field 7
  leaRip(rdx, FixupString, nullptr, 3);   // 48 8D 15 at 11, field 14
  loadRip(r8, FixupGlobal, "전역", 0);    // 4C 8B 05 at 18, field 21
  callSwapSlot("더하기");                 // field 27
  leaRip(rax, FixupFunction, "빼기", 0);  // field 34
  leaRip(rax, FixupLabel, "나누기", 0);   // a function label goes to labelFixups

  ASSERT_EQ(codeFixups.size(), 5u);
  const FixupKind kinds[] = {FixupImport, FixupString, FixupGlobal, FixupSwapSlot, FixupFunction};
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
// sized and patched when the function ends, the names are forgotten when the next one begins,
// and only the function labels stay for the calls between functions.
TEST_F(Labels, LocalLabelsEndWithTheirFunction) {
  defineLabel("첫째");             // 0
  jccLabel(Cond::E, ".첫째.끝1");  // 0F 84 at 0, short later: 74 at 0
  callLabel("둘째");               // E8 at 6, field 7; later at 2, field 3
  defineLabel(".첫째.끝1");        // 11, later 7
  ret();
  EXPECT_EQ(labelOffset(".첫째.끝1"), 11);  // long until the function ends
  EXPECT_EQ(labelFixups.size(), 1u);        // only the call
  defineLabel("둘째");                      // the first function ends here, 4 bytes shorter
  EXPECT_EQ(labelOffset("둘째"), 8);
  EXPECT_EQ(codeBuf.data[0], 0x74);
  EXPECT_EQ(codeBuf.data[1], 7 - 2);
  EXPECT_EQ(labelFixups[0].position, 3);
  EXPECT_EQ(labelOffset(".첫째.끝1"), -1);
  defineLabel(".첫째.끝1");  // the same name again is a new label of this function
  jmpLabel(".첫째.끝1");     // EB FE at 8
  resolveLabelFixups();
  EXPECT_EQ(codeLength(), 10);
  EXPECT_EQ(codeBuf.data[8], 0xEB);
  EXPECT_EQ(codeBuf.data[9], 0xFE);
  EXPECT_EQ(fieldAt(3), 8 - 7);
}

void filler(int64_t n) {
  for (int64_t i = 0; i < n; i++) emitByte(0x90);
}

// A jump takes the two-byte form exactly when its displacement from the end of that form
// fits a signed byte, forwards and backwards.
TEST_F(Labels, JumpSizesAtTheLimitsOfOneByte) {
  struct Case {
    const char* what;
    bool backward;
    Cond cc;  // None: jmp
    int64_t fill;
    std::vector<uint8_t> head;  // the jump's bytes as finally written
  };
  const Case cases[] = {
      {"jmp +127", false, Cond::None, 127, {0xEB, 0x7F}},
      {"jmp +128", false, Cond::None, 128, {0xE9, 0x80, 0x00, 0x00, 0x00}},
      {"jne +127", false, Cond::Ne, 127, {0x75, 0x7F}},
      {"jne +128", false, Cond::Ne, 128, {0x0F, 0x85, 0x80, 0x00, 0x00, 0x00}},
      {"jmp -128", true, Cond::None, 126, {0xEB, 0x80}},
      {"jmp -129", true, Cond::None, 127, {0xE9, 0x7C, 0xFF, 0xFF, 0xFF}},  // -(127 + 5)
      {"jl -128", true, Cond::L, 126, {0x7C, 0x80}},
      {"jl -129", true, Cond::L, 127, {0x0F, 0x8C, 0x7B, 0xFF, 0xFF, 0xFF}},  // -(127 + 6)
  };
  for (const Case& c : cases) {
    resetEncoder();
    defineLabel("f");
    auto jump = [&] { c.cc != Cond::None ? jccLabel(c.cc, ".f.목표") : jmpLabel(".f.목표"); };
    int64_t at = 0;
    if (c.backward) {
      defineLabel(".f.목표");
      filler(c.fill);
      at = codeLength();
      jump();
    } else {
      jump();
      filler(c.fill);
      defineLabel(".f.목표");
    }
    finishFunctionLabels();
    std::vector<uint8_t> head(codeBuf.data + at, codeBuf.data + at + c.head.size());
    EXPECT_EQ(head, c.head) << c.what;
    EXPECT_EQ(codeLength(), c.fill + static_cast<int64_t>(c.head.size())) << c.what;
  }
}

// Shortening one jump can bring another within reach: the sizing repeats until nothing
// changes. Offsets recorded inside the function move with the code, and a RIP-relative
// reference to a local label is patched after the move.
TEST_F(Labels, SizingRepeatsAndMovesWhatWasRecorded) {
  defineLabel("f");
  jmpLabel(".f.멀리");              // 0: reaches only once the jne is short
  jccLabel(Cond::Ne, ".f.가까이");  // 5
  defineLabel(".f.가까이");         // 11
  filler(124);
  defineLabel(".f.멀리");                   // 135
  callImport("Sleep");                      // FF 15 at 135, field 137
  leaRip(rax, FixupLabel, ".f.가까이", 0);  // 48 8D 05 at 141, field 144
  finishFunctionLabels();
  EXPECT_EQ(codeBuf.data[0], 0xEB);
  EXPECT_EQ(codeBuf.data[1], 126);  // 128 - 2
  EXPECT_EQ(codeBuf.data[2], 0x75);
  EXPECT_EQ(codeBuf.data[3], 0);
  EXPECT_EQ(codeLength(), 148 - 7);
  EXPECT_EQ(labelOffset(".f.멀리"), 128);
  EXPECT_EQ(movedCodeOffset(135), 128);
  EXPECT_EQ(movedCodeOffset(5), 2);
  ASSERT_EQ(codeFixups.size(), 1u);
  EXPECT_EQ(codeFixups[0].position, 130);
  EXPECT_EQ(fieldAt(137), 4 - (137 + 4));  // .f.가까이 is at 4 now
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
  expectFatal(
      [] {
        defineLabel("더하기");
        ret();
        defineLabel("더하기");
      },
      2, "내부 오류: 중복 라벨: 더하기\n");
  resetEncoder();
  expectFatal(
      [] {
        defineLabel(".f.끝1");
        jmpLabel(".f.끝1");
        jmpLabel(".f.끝3");
        resolveLabelFixups();
      },
      2, "내부 오류: 라벨 없음: .f.끝3\n");
  resetEncoder();
  expectFatal(
      [] {
        defineLabel(".f.끝1");
        defineLabel(".f.끝1");
      },
      2, "내부 오류: 중복 라벨: .f.끝1\n");
  resetEncoder();
  expectFatal(
      [] {  // a jump out of its function is a fault of the code generator
        defineLabel("f");
        jmpLabel(".f.끝1");
        defineLabel("g");
      },
      2, "내부 오류: 라벨 없음: .f.끝1\n");
  resetEncoder();
  expectFatal(
      [] {
        callLabel("없는함수");
        resolveLabelFixups();
      },
      2, "내부 오류: 라벨 없음: 없는함수\n");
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
  // In a SIB byte the index encoding of rsp means "no index".
  expectFatal([] { loadMemSib(rax, rcx, rsp, 8, 0, 64, true); }, 2,
              "내부 오류: rsp는 인덱스 레지스터가 될 수 없습니다\n");
  expectFatal([] { leaMemSib(rax, ripBase, rcx, 1, 0); }, 2,
              "내부 오류: RIP 기준 주소에는 인덱스를 붙일 수 없습니다\n");
  // The largest displacements still encode.
  resetEncoder();
  // Each instruction takes seven bytes, three before the displacement, hence the fields at 3 and
  // 10.
  leaMem(rax, rbp, INT32_MIN);
  leaMem(rax, rbp, INT32_MAX);
  EXPECT_EQ(fieldAt(3), INT32_MIN);
  EXPECT_EQ(fieldAt(10), INT32_MAX);
}

}  // namespace
}  // namespace sop
