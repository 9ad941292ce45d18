// Functions generated out of order, put into the order of the program.
#include "codegen/code_order.h"

#include <algorithm>

#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "codegen/source_map.h"
#include "codegen/unwind.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

// By old function index: where its code moves (the distance), or kDropped.
constexpr int64_t kDropped = INT64_MIN;

// The function whose code holds offset `p` (a fixup's field lies strictly inside one).
int64_t functionAt(int64_t p) {
  // Needs frameRecords in ascending codeStart order. With starts 0, 40 and 100, p = 57 finds the
  // record at 100 and steps back to index 1; an offset before the first start gives -1.
  auto after = std::upper_bound(frameRecords.begin(), frameRecords.end(), p,
                                [](int64_t x, const FrameRecord& f) { return x < f.codeStart; });
  return static_cast<int64_t>(after - frameRecords.begin()) - 1;
}

// The fixups of kept functions, moved, in the new code order.
void moveFixups(std::vector<Fixup>& fixups, const std::vector<int64_t>& shift) {
  std::vector<Fixup> moved;
  moved.reserve(fixups.size());
  for (Fixup f : fixups) {
    int64_t owner = functionAt(f.position);
    // A fixup in a dropped function goes with its code; kDropped is a marker and must never be
    // added to a position.
    if (owner < 0 || shift[owner] == kDropped) continue;
    f.position += shift[owner];
    moved.push_back(f);
  }
  // Functions move by different distances, so the shifted positions are no longer ascending.
  std::stable_sort(moved.begin(), moved.end(),
                   [](const Fixup& a, const Fixup& b) { return a.position < b.position; });
  fixups.swap(moved);
}

void moveSourceMap(const std::vector<int64_t>& order, const std::vector<int64_t>& shift) {
  if (sourceMap.functions.size() != frameRecords.size())
    internalError("원본 위치표와 틀 기록의 함수 수가 다릅니다");
  SourceMap moved;
  for (int64_t k : order) {
    CodeFunction f = sourceMap.functions[k];
    // Lines are appended function by function, so a function's first line is wherever the new list
    // ends now, unrelated to its code shift.
    int64_t firstLine = static_cast<int64_t>(moved.lines.size());
    for (int64_t i = f.firstLine; i < f.firstLine + f.lineCount; i++) {
      CodeLine line = sourceMap.lines[i];
      line.offset += shift[k];
      moved.lines.push_back(line);
    }
    f.start += shift[k];
    f.end += shift[k];
    f.firstLine = firstLine;
    moved.functions.push_back(f);
  }
  sourceMap = std::move(moved);
}

void movePrologueSteps(const std::vector<int64_t>& order, const std::vector<int64_t>& shift) {
  // Old function index to new one; -1 stays for functions that `order` leaves out.
  std::vector<int64_t> newIndex(frameRecords.size(), -1);
  for (size_t k = 0; k < order.size(); k++) newIndex[order[k]] = static_cast<int64_t>(k);
  std::vector<PrologueStep> moved;
  for (PrologueStep step : prologueSteps) {
    if (newIndex[step.frame] < 0) continue;
    // `shift` is indexed by the old number, so this must come before step.frame is overwritten.
    step.codeEnd += shift[step.frame];
    step.frame = newIndex[step.frame];
    moved.push_back(step);
  }
  // Stability keeps the steps of one prologue in the order they were recorded.
  std::stable_sort(moved.begin(), moved.end(),
                   [](const PrologueStep& a, const PrologueStep& b) { return a.frame < b.frame; });
  prologueSteps.swap(moved);
}

}  // namespace

void reorderFunctions(const std::vector<int64_t>& order) {
  std::vector<int64_t> shift(frameRecords.size(), kDropped);
  ByteBuf code = newByteBuf();
  for (int64_t k : order) {
    const FrameRecord& f = frameRecords[k];
    // The copy lands at the current end of `code`. With functions at 0..40 and 40..100 and order
    // {1, 0}, function 1 shifts by -40 and function 0 by +60.
    shift[k] = code.length - f.codeStart;
    putBytes(code, codeBuf.data + f.codeStart, f.codeEnd - f.codeStart);
  }
  // The four moves look functions up by their old index and old offsets, so they must run before
  // frameRecords is swapped below.
  moveFixups(labelFixups, shift);
  moveFixups(codeFixups, shift);
  moveSourceMap(order, shift);
  movePrologueSteps(order, shift);
  std::vector<FrameRecord> frames;
  frames.reserve(order.size());
  // Refilled from the kept functions alone, so a dropped function's name no longer has an entry.
  labelTable.clear();
  for (int64_t k : order) {
    FrameRecord f = frameRecords[k];
    f.codeStart += shift[k];
    f.prologueEnd += shift[k];
    f.codeEnd += shift[k];
    labelTable.emplace(f.name, f.codeStart);
    frames.push_back(f);
  }
  frameRecords.swap(frames);
  codeBuf = std::move(code);
}

}  // namespace sop
