// What each instruction of a prologue does to the stack, noted by emitPrologue as it emits
// them. The image writer turns these steps into the Windows x64 unwind data (.pdata, .xdata),
// so that Windows' own stack walks, debuggers and crash dumps see every frame; the data comes
// from the steps as emitted, never from reading the machine code back.
#pragma once
#include <cstdint>
#include <vector>

namespace sop {

enum class PrologueOp {
  PushReg,     // push of a callee-saved register (rbp first)
  AllocStack,  // rsp lowered by `amount` bytes
  SaveXmm,     // xmm register stored at rsp + `amount`, rsp as it is after the prologue
};

struct PrologueStep {
  int64_t frame;    // index into frameRecords
  int64_t codeEnd;  // offset in codeBuf just after the instruction
  PrologueOp op;
  int reg;
  int64_t amount;
};

// Every step of every emitted function, in code order; reset with the code generator.
extern std::vector<PrologueStep> prologueSteps;

// Notes a step for the function being emitted (the last of frameRecords), ending here.
void notePrologueStep(PrologueOp op, int reg, int64_t amount);

}  // namespace sop
