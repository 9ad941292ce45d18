// The code buffer's state (machine code, labels, fixups) and the label operations.
//
// Two kinds of labels. A name that begins with a dot (".<function>.<base><n>" from the
// lowering, ".<what>.<n>" from instruction selection) is a label of the function being
// emitted: it lives in a small table that is emptied when the function ends, and the jumps to
// it are patched then. Every other name is a function's entry, program-wide, in labelTable;
// calls to it are patched once after the last function.
#include "codegen/encoder.h"
#include "codegen/source_map.h"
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

// The labels of the function being emitted, by a small index. The containers keep their
// capacity from function to function.
struct FunctionLabels {
  std::unordered_map<std::string_view, int32_t> ids;
  std::vector<int64_t> offsets;    // by index; -1 until defined
  std::vector<const char*> names;  // by index, for messages
  std::vector<LocalRef> refs;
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
}
}  // namespace

void resetEncoder() {
  codeBuf = newByteBuf();
  labelTable = OffsetTable();
  labelFixups.clear();
  codeFixups.clear();
  clearLocalLabels();
  resetSourceMap();  // it describes codeBuf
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
  auto [entry, inserted] = labelTable.try_emplace(name, codeLength());
  if (!inserted) internalError("중복 라벨: %s", name);
}

void emitLabelField(const char* name) {
  if (!name) internalError("이름 없는 라벨");
  if (isLocalLabel(name)) local.refs.push_back(LocalRef{codeLength(), localLabelId(name)});
  else labelFixups.push_back(Fixup{codeLength(), FixupLabel, name, 0});
  emitU32(0);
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
  for (const LocalRef& ref : local.refs) {
    int64_t target = local.offsets[ref.label];
    if (target < 0) internalError("라벨 없음: %s", local.names[ref.label]);
    patchU32(codeBuf, ref.field, static_cast<uint64_t>(target - ref.field - 4));
  }
  clearLocalLabels();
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
