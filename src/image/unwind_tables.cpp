#include "image/unwind_tables.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/unwind.h"
#include "image/pe_writer.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

// UNWIND_CODE operations.
constexpr int kPushNonvol = 0;
constexpr int kAllocLarge = 1;
constexpr int kAllocSmall = 2;
constexpr int kSaveXmm128 = 8;
constexpr int kSaveXmm128Far = 9;
constexpr int kChainInfo = 0x4;        // UNW_FLAG_CHAININFO
constexpr int64_t kMaxPrologue = 255;  // SizeOfProlog and each code's offset are one byte
constexpr int64_t kMaxSlots = 255;     // CountOfCodes is one byte

// The 16-bit slots of one step, first slot first: (offset in the prologue, op | info << 4),
// then the operation's extra slots.
std::vector<uint16_t> codesOf(const PrologueStep& step, int64_t offset) {
  auto head = [&](int op, int info) {
    return static_cast<uint16_t>(offset | (op | info << 4) << 8);
  };
  switch (step.op) {
    case PrologueOp::PushReg: return {head(kPushNonvol, step.reg)};
    case PrologueOp::AllocStack: {
      int64_t n = step.amount;
      if (n % 8 == 0 && n >= 8 && n <= 128) return {head(kAllocSmall, static_cast<int>(n / 8 - 1))};
      if (n % 8 == 0 && n / 8 <= 0xFFFF)
        return {head(kAllocLarge, 0), static_cast<uint16_t>(n / 8)};
      return {head(kAllocLarge, 1), static_cast<uint16_t>(n & 0xFFFF),
              static_cast<uint16_t>(n >> 16)};
    }
    case PrologueOp::SaveXmm: {
      int64_t at = step.amount;
      int xmm = step.reg;
      if (at % 16 == 0 && at / 16 <= 0xFFFF)
        return {head(kSaveXmm128, xmm), static_cast<uint16_t>(at / 16)};
      return {head(kSaveXmm128Far, xmm), static_cast<uint16_t>(at & 0xFFFF),
              static_cast<uint16_t>(at >> 16)};
    }
  }
  return {};
}

// One stretch of a function with its own UNWIND_INFO: [begin, end) in codeBuf and the steps
// [first, first + count) of prologueSteps, whose instructions lie in it.
struct Chunk {
  int64_t begin;
  int64_t end;
  int64_t first;
  int64_t count;
  int64_t slots;
};

// A function's stretches: a new one starts after the step whose successor would not fit.
std::vector<Chunk> chunksOf(const FrameRecord& frame, int64_t first, int64_t count) {
  std::vector<Chunk> chunks{Chunk{frame.codeStart, frame.codeEnd, first, 0, 0}};
  for (int64_t i = first; i < first + count; i++) {
    const PrologueStep& step = prologueSteps[i];
    Chunk* c = &chunks.back();
    int64_t slots = static_cast<int64_t>(codesOf(step, 0).size());
    if (c->count > 0 && (step.codeEnd - c->begin > kMaxPrologue || c->slots + slots > kMaxSlots)) {
      int64_t split = prologueSteps[i - 1].codeEnd;
      c->end = split;
      chunks.push_back(Chunk{split, frame.codeEnd, i, 0, 0});
      c = &chunks.back();
    }
    if (step.codeEnd - c->begin > kMaxPrologue)
      internalError("펼침 정보에 담을 수 없는 머리말: %s", frame.name ? frame.name : "");
    c->count++;
    c->slots += slots;
  }
  return chunks;
}

void putUnwindInfo(ByteBuf& xdata, const Chunk& c, const Chunk* parent, int64_t parentInfoRva) {
  std::vector<uint16_t> codes;
  // The codes go in the reverse order of the instructions.
  for (int64_t i = c.first + c.count - 1; i >= c.first; i--) {
    const PrologueStep& step = prologueSteps[i];
    for (uint16_t slot : codesOf(step, step.codeEnd - c.begin)) codes.push_back(slot);
  }
  // codesOf lists a step's own slots first; reversing the steps keeps each group in order.
  int64_t prologue = c.count > 0 ? prologueSteps[c.first + c.count - 1].codeEnd - c.begin : 0;
  putU8(xdata, 1 | (parent ? kChainInfo : 0) << 3);  // version 1, flags
  putU8(xdata, static_cast<uint64_t>(prologue));
  putU8(xdata, codes.size());
  putU8(xdata, 0);  // no frame register
  for (uint16_t slot : codes) putU16(xdata, slot);
  if (codes.size() % 2) putU16(xdata, 0);
  if (parent) {
    putU32(xdata, static_cast<uint64_t>(textRva + parent->begin));
    putU32(xdata, static_cast<uint64_t>(textRva + parent->end));
    putU32(xdata, static_cast<uint64_t>(parentInfoRva));
  }
}

}  // namespace

UnwindTables buildUnwindTables(int64_t xdataRva) {
  UnwindTables tables{newByteBuf(), newByteBuf()};
  // Functions whose prologues look the same share one record (most frames differ only in
  // their size, and many not even in that); chained records name their parent and stay apart.
  std::unordered_map<std::string, int64_t> shared;
  int64_t step = 0;
  int64_t stepCount = static_cast<int64_t>(prologueSteps.size());
  for (int64_t f = 0; f < static_cast<int64_t>(frameRecords.size()); f++) {
    int64_t first = step;
    while (step < stepCount && prologueSteps[step].frame == f) step++;
    const FrameRecord& frame = frameRecords[f];
    if (frame.codeEnd <= frame.codeStart) continue;
    std::vector<Chunk> chunks = chunksOf(frame, first, step - first);
    int64_t previousInfo = 0;
    for (size_t k = 0; k < chunks.size(); k++) {
      ByteBuf record = newByteBuf();
      putUnwindInfo(record, chunks[k], k > 0 ? &chunks[k - 1] : nullptr, previousInfo);
      std::string bytes(reinterpret_cast<const char*>(record.data),
                        static_cast<size_t>(record.length));
      int64_t info;
      auto found = k == 0 ? shared.find(bytes) : shared.end();
      if (found != shared.end()) {
        info = found->second;
      } else {
        info = xdataRva + tables.xdata.length;
        putBytes(tables.xdata, record.data, record.length);
        if (k == 0) shared.emplace(std::move(bytes), info);
      }
      putU32(tables.pdata, static_cast<uint64_t>(textRva + chunks[k].begin));
      putU32(tables.pdata, static_cast<uint64_t>(textRva + chunks[k].end));
      putU32(tables.pdata, static_cast<uint64_t>(info));
      previousInfo = info;
    }
  }
  return tables;
}

}  // namespace sop
