// The code buffer's state (machine code, labels, fixups) and the label operations.
#include "codegen/encoder.h"
#include "codegen/source_map.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"

namespace sop {

ByteBuf codeBuf;
OffsetTable labelTable;
std::vector<Fixup> labelFixups;
std::vector<Fixup> codeFixups;

void resetEncoder() {
  codeBuf = newByteBuf();
  labelTable = OffsetTable();
  labelFixups.clear();
  codeFixups.clear();
  resetSourceMap();  // it describes codeBuf
}

void defineLabel(const char* name) {
  if (!name) internalError("이름 없는 라벨");
  // Function names and block labels share one name space, so a clash anywhere is a fault of
  // the code generator, not of the program.
  auto [entry, inserted] = labelTable.try_emplace(name, codeLength());
  if (!inserted) internalError("중복 라벨: %s", name);
}

int64_t labelOffset(const char* name) {
  if (!name) return -1;
  auto entry = labelTable.find(name);
  return entry == labelTable.end() ? -1 : entry->second;
}

void resolveLabelFixups() {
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
