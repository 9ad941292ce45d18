// The unwind tables from prologue steps: the encodings at their boundaries (a small
// allocation up to 128 bytes, a large one scaled by 8 up to 512 KB - 8, then unscaled; an xmm
// save scaled by 16 only when aligned), the reverse order of the codes, and the chaining of a
// prologue longer than one record holds.
#include "image/unwind_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "codegen/codegen.h"
#include "codegen/unwind.h"
#include "image/pe_writer.h"
#include "platform/fresh_start.h"

namespace sop {
namespace {

uint64_t at(const ByteBuf& b, int64_t offset, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; i--) v = v << 8 | b.data[offset + i];
  return v;
}

// One function at code offsets [start, end) with the given steps.
void addFunction(int64_t start, int64_t end, const std::vector<PrologueStep>& steps) {
  int64_t frame = static_cast<int64_t>(frameRecords.size());
  frameRecords.push_back(FrameRecord{"f", start, start, end, 0, 0, 0});
  for (PrologueStep step : steps) {
    step.frame = frame;
    prologueSteps.push_back(step);
  }
}

// The 16-bit unwind codes of the UNWIND_INFO at xdata offset `info`.
std::vector<uint64_t> codesAt(const ByteBuf& xdata, int64_t info) {
  std::vector<uint64_t> codes;
  for (uint64_t i = 0; i < at(xdata, info + 2, 1); i++)
    codes.push_back(at(xdata, info + 4 + 2 * i, 2));
  return codes;
}

struct AllocCase {
  int64_t bytes;
  std::vector<uint64_t> codes;  // after the push of rbp's code
};

TEST(UnwindTables, AllocationAndSaveEncodings) {
  // Code (offset 8 | op << 8 | info << 12) in the order the unwinder reads them.
  const AllocCase cases[] = {
      {8, {0x0208}},                        // ALLOC_SMALL info 0
      {128, {0xF208}},                      // ALLOC_SMALL info 15
      {136, {0x0108, 136 / 8}},             // ALLOC_LARGE, size / 8
      {0x7FFF8, {0x0108, 0xFFFF}},          // the largest scaled size
      {0x80000, {0x1108, 0x0000, 0x0008}},  // unscaled 32-bit size
  };
  for (const AllocCase& c : cases) {
    resetCompilerState();
    addFunction(0, 32,
                {{0, 1, PrologueOp::PushReg, 5, 0}, {0, 8, PrologueOp::AllocStack, 4, c.bytes}});
    UnwindTables t = buildUnwindTables(0x5000);
    ASSERT_EQ(t.pdata.length, 12);
    EXPECT_EQ(at(t.pdata, 0, 4), 0x1000u);
    EXPECT_EQ(at(t.pdata, 4, 4), 0x1020u);
    EXPECT_EQ(at(t.pdata, 8, 4), 0x5000u);
    EXPECT_EQ(at(t.xdata, 0, 1), 1u);  // version 1, no flags
    EXPECT_EQ(at(t.xdata, 1, 1), 8u);  // prologue size
    EXPECT_EQ(at(t.xdata, 3, 1), 0u);  // no frame register
    std::vector<uint64_t> want = c.codes;
    want.push_back(0x5001);  // push rbp at 1
    EXPECT_EQ(codesAt(t.xdata, 0), want) << c.bytes;
  }

  resetCompilerState();
  addFunction(0, 64,
              {{0, 1, PrologueOp::PushReg, 5, 0},
               {0, 12, PrologueOp::SaveXmm, 6, 0x30},    // aligned: scaled
               {0, 20, PrologueOp::SaveXmm, 7, 0x28}});  // not aligned: far
  UnwindTables t = buildUnwindTables(0);
  EXPECT_EQ(codesAt(t.xdata, 0),
            (std::vector<uint64_t>{0x7914, 0x0028, 0x0000, 0x680C, 0x0003, 0x5001}));
}

TEST(UnwindTables, LongPrologueIsChained) {
  resetCompilerState();
  // push rbp, then 40 page probes of 15 bytes each: 601 bytes of prologue.
  std::vector<PrologueStep> steps{{0, 1, PrologueOp::PushReg, 5, 0}};
  for (int i = 0; i < 40; i++) steps.push_back({0, 8 + 15 * i, PrologueOp::AllocStack, 4, 4096});
  addFunction(0x100, 0x400, [&] {
    std::vector<PrologueStep> shifted = steps;
    for (PrologueStep& s : shifted) s.codeEnd += 0x100;
    return shifted;
  }());
  UnwindTables t = buildUnwindTables(0x8000);
  int64_t entries = t.pdata.length / 12;
  ASSERT_EQ(entries, 3);
  int64_t end = 0x1100;
  for (int64_t k = 0; k < entries; k++) {
    // The stretches tile the function in order.
    EXPECT_EQ(at(t.pdata, 12 * k, 4), static_cast<uint64_t>(end)) << k;
    end = static_cast<int64_t>(at(t.pdata, 12 * k + 4, 4));
    int64_t info = static_cast<int64_t>(at(t.pdata, 12 * k + 8, 4)) - 0x8000;
    EXPECT_LE(at(t.xdata, info + 1, 1), 255u);
    uint64_t flags = at(t.xdata, info, 1) >> 3;
    EXPECT_EQ(flags, k == 0 ? 0u : 4u) << k;  // later stretches chain to the one before
    if (k > 0) {
      int64_t parent =
          info + 4 + 2 * ((static_cast<int64_t>(at(t.xdata, info + 2, 1)) + 1) / 2 * 2);
      EXPECT_EQ(at(t.xdata, parent, 4), at(t.pdata, 12 * (k - 1), 4));
      EXPECT_EQ(at(t.xdata, parent + 8, 4), at(t.pdata, 12 * (k - 1) + 8, 4));
    }
  }
  EXPECT_EQ(end, 0x1400);
}

}  // namespace
}  // namespace sop
