// The one place of the code generator's per-function state.
#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "codegen/unwind.h"
#include "platform/fresh_start.h"

namespace sop {

CodegenState codegenState;
std::vector<FrameRecord> frameRecords;
std::vector<PrologueStep> prologueSteps;

void resetCodegen() {
  // Also discards the per-symbol table and its capacity, which beginCodegenFunction keeps from one
  // function to the next.
  codegenState = CodegenState();
  frameRecords.clear();
  prologueSteps.clear();
}

void notePrologueStep(PrologueOp op, int reg, int64_t amount) {
  // The step belongs to the newest frame record, which must therefore be pushed before its first
  // step; codeLength() is read now, so the call comes after the instruction is emitted.
  prologueSteps.push_back(
      PrologueStep{static_cast<int64_t>(frameRecords.size()) - 1, codeLength(), op, reg, amount});
}

void sizeSymbolTables(int64_t count) {
  // Only ever grows, keeping existing entries; a count of 10 gives 11 entries, so id 10 is also
  // valid.
  if (static_cast<int64_t>(codegenState.locals.size()) < count + 1)
    codegenState.locals.resize(count + 1);
}

void beginCodegenFunction(const IrFunction& fn) {
  CodegenState& cg = codegenState;
  cg.fn = &fn;
  // assign() keeps the capacity, so a long program reuses one allocation per table.
  cg.temps.assign(fn.tempTypes.size(), TempFacts());
  cg.candidates.clear();
  // Only this function's locals are renewed; entries of other symbols may still hold facts from an
  // earlier function.
  for (SymbolId s : fn.locals) {
    if (s >= static_cast<int64_t>(cg.locals.size())) sizeSymbolTables(symbolCount());
    cg.locals[s] = LocalFacts();
  }
  cg.savedIntCount = 0;
  cg.savedXmmCount = 0;
  cg.frameSize = 0;
  cg.raxTemp = kNoTemp;
  cg.skipStoreTemp = kNoTemp;
  cg.pendingCc = Cond::None;
  cg.pendingCcTemp = kNoTemp;
  cg.flagsCc = Cond::None;
  cg.flagsTemp = kNoTemp;
  cg.copyLoopCounter = 0;
  cg.labelIndex.clear();
  cg.labelUses.clear();
  cg.labelBypassed.clear();
  cg.deadBranch = -1;
  cg.addr = AddrMode();
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Codegen, resetCodegen);
}  // namespace

}  // namespace sop
