// The code buffer's state (machine code, labels, fixups) and the label operations.
//
// Two kinds of labels. A name that begins with a dot (".<function>.<base><n>" from the
// lowering, ".<what>.<n>" from instruction selection) is a label of the function being
// emitted: it lives in a small table that is emptied when the next function begins, and the
// jumps to it are sized and patched when its function ends. Every other name is a function's
// entry, program-wide, in labelTable; calls to it are patched once after the last function.
//
// Jump sizing: a jump to a local label is emitted in its long form (E9 rel32, 0F 8x rel32)
// and remembered. When the function ends, every jump whose displacement fits 8 bits becomes
// the short form (EB rel8, 7x rel8); shortening one only brings others closer, so the choice
// is repeated until nothing changes, and then the function's code is moved up over the bytes
// saved, together with every offset recorded inside it (labels, fixups, the frame record, the
// prologue steps and the source map).
#include <algorithm>
#include <cstring>

#include "codegen/codegen.h"
#include "codegen/constant_pool.h"
#include "codegen/encoder.h"
#include "codegen/source_map.h"
#include "codegen/unwind.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"

namespace sop {

ByteBuf codeBuf;
OffsetTable labelTable;
std::vector<Fixup> labelFixups;
std::vector<Fixup> codeFixups;

namespace {
// A rel32 field that points at a label of the current function.
struct LocalRef {
  int64_t field;
  int32_t label;
};

// A jump to a label of the current function, emitted in its long form at `start`.
struct LocalJump {
  int64_t start;
  int32_t label;
  int32_t cc;      // condition number, or -1 for jmp
  bool shortForm;  // chosen by the sizing
};
constexpr int kLongJmp = 5;
constexpr int kLongJcc = 6;
constexpr int kShortJump = 2;
int longSize(const LocalJump& j) { return j.cc < 0 ? kLongJmp : kLongJcc; }

// The labels of the function being emitted, by a small index. The containers keep their
// capacity from function to function.
struct FunctionLabels {
  int64_t functionStart = 0;
  std::unordered_map<std::string_view, int32_t> ids;
  std::vector<int64_t> offsets;    // by index; -1 until defined
  std::vector<const char*> names;  // by index, for messages
  std::vector<LocalRef> refs;
  std::vector<LocalJump> jumps;  // in code order
  // After the sizing: the start of every shortened jump and the bytes saved up to and
  // including it, for movedCodeOffset.
  std::vector<int64_t> shortStarts;
  std::vector<int64_t> savedThrough;
};
FunctionLabels local;

bool isLocalLabel(const char* name) { return name[0] == '.'; }

int32_t localLabelId(const char* name) {
  auto [entry, inserted] = local.ids.try_emplace(name, static_cast<int32_t>(local.offsets.size()));
  if (inserted) {
    local.offsets.push_back(-1);
    local.names.push_back(name);
  }
  return entry->second;
}

void clearLocalLabels() {
  local.ids.clear();
  local.offsets.clear();
  local.names.clear();
  local.refs.clear();
  local.jumps.clear();
  local.shortStarts.clear();
  local.savedThrough.clear();
}

// Where an offset of the current function ends up if the jumps marked short so far were
// short: every shortened jump that starts before it saves its bytes.
int64_t sizedOffset(const std::vector<LocalJump>& jumps, const std::vector<int64_t>& savedBefore,
                    int64_t offset) {
  auto after = std::lower_bound(jumps.begin(), jumps.end(), offset,
                                [](const LocalJump& j, int64_t at) { return j.start < at; });
  return offset - savedBefore[after - jumps.begin()];
}

// Chooses the short form for every jump that can take it, repeating until the choice is
// stable. savedBefore[k] is the number of bytes saved by the jumps before jump k.
void sizeJumps(std::vector<int64_t>& savedBefore) {
  std::vector<LocalJump>& jumps = local.jumps;
  savedBefore.assign(jumps.size() + 1, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t k = 0; k < jumps.size(); k++) {
      LocalJump& j = jumps[k];
      if (j.shortForm) continue;
      int64_t target = local.offsets[j.label];
      if (target < 0) internalError("라벨 없음: %s", local.names[j.label]);
      int64_t from = sizedOffset(jumps, savedBefore, j.start) + kShortJump;
      int64_t to = sizedOffset(jumps, savedBefore, target);
      // A forward target also moves up by what this jump would save.
      if (target > j.start) to -= longSize(j) - kShortJump;
      if (to - from >= -128 && to - from <= 127) {
        j.shortForm = true;
        changed = true;
      }
    }
    // Recount the savings once per round, so that later jumps of the round see the same
    // layout as earlier ones.
    for (size_t k = 0; k < jumps.size(); k++)
      savedBefore[k + 1] =
          savedBefore[k] + (jumps[k].shortForm ? longSize(jumps[k]) - kShortJump : 0);
  }
}

// Moves the code between the jumps up over the saved bytes and writes every jump in its
// chosen form with its final displacement.
void compactJumps(const std::vector<int64_t>& savedBefore) {
  std::vector<LocalJump>& jumps = local.jumps;
  uint8_t* code = codeBuf.data;
  int64_t read = jumps.empty() ? codeLength() : jumps.front().start;
  int64_t write = read;
  auto put = [&](uint64_t byte) { code[write++] = static_cast<uint8_t>(byte); };
  for (size_t k = 0; k < jumps.size(); k++) {
    const LocalJump& j = jumps[k];
    std::memmove(code + write, code + read, static_cast<size_t>(j.start - read));
    write += j.start - read;
    read = j.start + longSize(j);
    int64_t target = sizedOffset(jumps, savedBefore, local.offsets[j.label]);
    int64_t end = write + (j.shortForm ? kShortJump : longSize(j));
    int64_t rel = target - end;
    if (j.shortForm) {
      put(j.cc < 0 ? 0xEB : 0x70 + j.cc);
      put(static_cast<uint64_t>(rel));
    } else {
      if (j.cc < 0) {
        put(0xE9);
      } else {
        put(0x0F);
        put(0x80 + j.cc);
      }
      for (int i = 0; i < 4; i++) put(static_cast<uint64_t>(rel) >> (8 * i));
    }
  }
  std::memmove(code + write, code + read, static_cast<size_t>(codeLength() - read));
  write += codeLength() - read;
  codeBuf.length = write;
}

// Every offset recorded inside the current function, moved to where its code now is.
void moveRecordedOffsets(const std::vector<int64_t>& savedBefore) {
  auto moved = [&](int64_t offset) { return sizedOffset(local.jumps, savedBefore, offset); };
  int64_t start = local.functionStart;
  for (int64_t& offset : local.offsets)
    if (offset >= 0) offset = moved(offset);
  for (LocalRef& ref : local.refs) ref.field = moved(ref.field);
  for (auto it = labelFixups.rbegin(); it != labelFixups.rend() && it->position >= start; ++it)
    it->position = moved(it->position);
  for (auto it = codeFixups.rbegin(); it != codeFixups.rend() && it->position >= start; ++it)
    it->position = moved(it->position);
  if (!frameRecords.empty() && frameRecords.back().codeStart == start) {
    frameRecords.back().prologueEnd = moved(frameRecords.back().prologueEnd);
    int64_t frame = static_cast<int64_t>(frameRecords.size()) - 1;
    for (auto it = prologueSteps.rbegin(); it != prologueSteps.rend() && it->frame == frame; ++it)
      it->codeEnd = moved(it->codeEnd);
  }
  if (!sourceMap.functions.empty() && sourceMap.functions.back().start == start) {
    const CodeFunction& f = sourceMap.functions.back();
    for (int64_t i = f.firstLine; i < f.firstLine + f.lineCount; i++)
      sourceMap.lines[i].offset = moved(sourceMap.lines[i].offset);
  }
}
}  // namespace

void resetEncoder() {
  codeBuf = newByteBuf();
  labelTable = OffsetTable();
  labelFixups.clear();
  codeFixups.clear();
  clearLocalLabels();
  resetSourceMap();     // it describes codeBuf
  resetConstantPool();  // codeFixups refer to it
}

void defineLabel(const char* name) {
  if (!name) internalError("이름 없는 라벨");
  if (isLocalLabel(name)) {
    int32_t id = localLabelId(name);
    if (local.offsets[id] >= 0) internalError("중복 라벨: %s", name);
    local.offsets[id] = codeLength();
    return;
  }
  finishFunctionLabels();  // a function's entry ends the one before it
  clearLocalLabels();
  local.functionStart = codeLength();
  auto [entry, inserted] = labelTable.try_emplace(name, codeLength());
  if (!inserted) internalError("중복 라벨: %s", name);
}

void emitLabelField(const char* name) {
  if (!name) internalError("이름 없는 라벨");
  if (isLocalLabel(name))
    local.refs.push_back(LocalRef{codeLength(), localLabelId(name)});
  else
    labelFixups.push_back(Fixup{codeLength(), FixupLabel, name, 0});
  emitU32(0);
}

void emitLocalJump(int cc, const char* name) {
  if (!name || !isLocalLabel(name)) {
    // A jump to a function's entry stays long and is patched with the calls.
    if (cc >= 0) emitByte(0x0F);
    emitByte(cc < 0 ? 0xE9 : 0x80 + cc);
    emitLabelField(name);
    return;
  }
  local.jumps.push_back(LocalJump{codeLength(), localLabelId(name), cc, false});
  if (cc >= 0) emitByte(0x0F);
  emitByte(cc < 0 ? 0xE9 : 0x80 + cc);
  emitU32(0);
}

int64_t movedCodeOffset(int64_t offset) {
  if (offset < local.functionStart || local.shortStarts.empty()) return offset;
  auto after = std::lower_bound(local.shortStarts.begin(), local.shortStarts.end(), offset);
  size_t k = static_cast<size_t>(after - local.shortStarts.begin());
  return k == 0 ? offset : offset - local.savedThrough[k - 1];
}

int64_t labelOffset(const char* name) {
  if (!name) return -1;
  if (isLocalLabel(name)) {
    auto entry = local.ids.find(name);
    return entry == local.ids.end() ? -1 : local.offsets[entry->second];
  }
  auto entry = labelTable.find(name);
  return entry == labelTable.end() ? -1 : entry->second;
}

void finishFunctionLabels() {
  for (const LocalRef& ref : local.refs)
    if (local.offsets[ref.label] < 0) internalError("라벨 없음: %s", local.names[ref.label]);
  if (!local.jumps.empty()) {
    std::vector<int64_t> savedBefore;
    sizeJumps(savedBefore);
    compactJumps(savedBefore);
    moveRecordedOffsets(savedBefore);
    for (size_t k = 0; k < local.jumps.size(); k++) {
      if (!local.jumps[k].shortForm) continue;
      local.shortStarts.push_back(local.jumps[k].start);
      local.savedThrough.push_back(savedBefore[k + 1]);
    }
    local.jumps.clear();
  }
  for (const LocalRef& ref : local.refs) {
    int64_t target = local.offsets[ref.label];
    patchU32(codeBuf, ref.field, static_cast<uint64_t>(target - ref.field - 4));
  }
  local.refs.clear();
}

void resolveLabelFixups() {
  finishFunctionLabels();
  for (const Fixup& fixup : labelFixups) {
    int64_t target = labelOffset(fixup.name);
    if (target < 0) internalError("라벨 없음: %s", fixup.name ? fixup.name : "");
    patchU32(codeBuf, fixup.position, static_cast<uint64_t>(target - fixup.position - 4));
  }
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Codegen, resetEncoder);
}  // namespace

}  // namespace sop
