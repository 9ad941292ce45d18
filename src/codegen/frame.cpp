// One function's frame: layout, prologue and the epilogue that every 반환 repeats.
//
//   rbp + 16 + 8i   home slot of parameter i (i < 4) or the caller-stored argument i
//   rbp + 8         return address
//   rbp             saved rbp
//   rbp - 8k        pushed intRegs[k - 1], k = 1 .. savedIntCount
//   below           16-byte save areas of the xmm registers used
//   below           non-parameter locals, then one 8-byte slot per temp
//   rsp + 0 ...     outgoing arguments (at least the callee's 32-byte home area)
#include <algorithm>
#include <cstdint>

#include "codegen/codegen.h"
#include "codegen/encoder.h"

namespace sop {

namespace {

int64_t roundUpTo(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

constexpr int64_t kPageSize = 4096;

// Every slot is reached by a 32-bit displacement from rbp, so the whole frame stays within
// 2^31 bytes below it.
constexpr int64_t kMaxFrameSize = INT32_MAX;

// A local whose slot would reach past kMaxFrameSize is the user's error, reported at its
// declaration by the name it was written with (an inlined local's own name is made up).
[[noreturn]] void frameTooLarge(SymbolId local) {
  const Symbol& s = symbolAt(local);
  const char* name = s.declNode >= 0 && node(s.declNode).text ? node(s.declNode).text : s.name;
  errorAtNode(s.declNode,
              "변수 '%s'이(가) 너무 큽니다 — 함수의 지역 변수는 모두 %lld바이트까지 쓸 수 있습니다",
              name, static_cast<long long>(kMaxFrameSize + 1));
}

// A parameter whose register interval does not begin at the first instruction is written
// before it is read: its incoming value is dead, and its register may be shared with
// another parameter that is live on entry, so moving the argument there would overwrite
// that parameter.
bool deadOnEntry(SymbolId local) {
  int64_t c = localFacts(local).localCandIndex;
  return c >= 0 && codegenState.candidates[c].start != 0;
}

// Moves the register parameters to their registers or home slots, and loads the stack
// parameters that live in registers.
void placeParameters(const IrFunction& fn) {
  int64_t k = fn.paramCount > 4 || fn.isVariadic ? 4 : fn.paramCount;
  for (int64_t i = 0; i < k; i++) {
    SymbolId local = i < fn.paramCount ? fn.locals[i] : -1;
    int64_t home = 16 + 8 * i;
    if (local >= 0 && localFacts(local).localIntReg >= 0) {
      if (!deadOnEntry(local)) {
        // A caller outside the program (Windows calling back into it) leaves the bits above
        // a narrow argument undefined; the register must hold the value extended by its type.
        int reg = localFacts(local).localIntReg;
        movRegReg(reg, argRegs[i]);
        normalizeInt(reg, symbolAt(local).type);
      }
    } else if (local >= 0 && localFacts(local).localXmmReg >= 0) {
      if (!deadOnEntry(local))
        movapsRegReg(localFacts(local).localXmmReg, static_cast<int>(i));
    } else if (local >= 0 && isFloat(symbolAt(local).type)) {
      movsStore(rbp, home, static_cast<int>(i), floatWidth(symbolAt(local).type));
    } else {
      // A variadic function stores all four, so that the home area and the caller's stack
      // arguments form one array.
      storeMem(rbp, home, argRegs[i], 64);
    }
  }
  for (int64_t i = 4; i < fn.paramCount; i++) {
    SymbolId local = fn.locals[i];
    TypeId type = symbolAt(local).type;
    const LocalFacts& f = localFacts(local);
    if (deadOnEntry(local)) continue;
    if (f.localIntReg >= 0)
      loadMem(f.localIntReg, rbp, 16 + 8 * i,
              isInteger(type) ? static_cast<int>(typeBits(type)) : 64,
              isInteger(type) && typeSigned(type));
    else if (f.localXmmReg >= 0)
      movsLoad(f.localXmmReg, rbp, 16 + 8 * i, floatWidth(type));
  }
}

}  // namespace

void layoutFrame(const IrFunction& fn) {
  CodegenState& cg = codegenState;
  for (SymbolId s : fn.locals) localFacts(s).frameOffset = 0;
  for (int64_t i = 0; i < fn.paramCount && i < static_cast<int64_t>(fn.locals.size()); i++)
    localFacts(fn.locals[i]).frameOffset = 16 + 8 * i;
  int64_t c = 8 * cg.savedIntCount + 16 * cg.savedXmmCount;
  // Room kept for the temps, the outgoing area and the rounding after the locals; a size is
  // compared before it is added, since a type may be almost 2^63 bytes long.
  int64_t rest = 8 * static_cast<int64_t>(cg.temps.size()) +
                 roundUpTo(8 * std::max<int64_t>(fn.maxCallArgs, 4), 16) + 64;
  for (SymbolId s : fn.locals) {
    LocalFacts& f = localFacts(s);
    if (f.frameOffset != 0) continue;
    int64_t size = typeSize(symbolAt(s).type);
    if (size > kMaxFrameSize - rest - c) frameTooLarge(s);
    // A local kept in a register gets a slot all the same.
    int64_t e = std::max<int64_t>(roundUpTo(size, 8), 8);
    c = roundUpTo(c + e, e >= 16 ? 16 : 8);
    f.frameOffset = -c;
  }
  for (TempFacts& t : cg.temps) {
    t.tempSlot = -(c + 8);
    c += 8;
  }
  cg.frameSize = roundUpTo(c, 16) + roundUpTo(8 * std::max<int64_t>(fn.maxCallArgs, 4), 16);
}

void emitPrologue(const IrFunction& fn) {
  const CodegenState& cg = codegenState;
  pushReg(rbp);
  movRegReg(rbp, rsp);
  for (int i = 0; i < cg.savedIntCount; i++) pushReg(intRegs[i]);
  // Windows commits the stack one guard page at a time: touch every new page in order.
  int64_t n = cg.frameSize - 8 * cg.savedIntCount;
  while (n > kPageSize) {
    subRspImm(kPageSize);
    storeMem(rsp, 0, rax, 64);
    n -= kPageSize;
  }
  if (n != 0) subRspImm(n);
  for (int i = 0; i < cg.savedXmmCount; i++) movupsStore(rbp, xmmSaveOffset(i), xmmRegs[i]);
  placeParameters(fn);
}

void emitEpilogue() {
  const CodegenState& cg = codegenState;
  for (int i = 0; i < cg.savedXmmCount; i++) movupsLoad(xmmRegs[i], rbp, xmmSaveOffset(i));
  if (cg.savedIntCount > 0) {
    leaMem(rsp, rbp, -8 * cg.savedIntCount);
    for (int i = cg.savedIntCount - 1; i >= 0; i--) popReg(intRegs[i]);
  } else {
    movRegReg(rsp, rbp);
  }
  popReg(rbp);
  ret();
}

void generateFunction(const IrFunction& fn) {
  beginCodegenFunction(fn);
  analyzeUses(fn);
  analyzeSecond(fn);
  allocateRegisters(fn);
  layoutFrame(fn);
  defineLabel(fn.name);
  emitPrologue(fn);
  CodegenState& cg = codegenState;
  cg.raxTemp = -1;
  cg.pendingCc = nullptr;
  cg.pendingCcTemp = -1;
  cg.skipStoreTemp = -1;
  for (int64_t i = 0; i < static_cast<int64_t>(fn.instrs.size()); i++) selectInstruction(i);
  // Lowered functions always end with 반환; without one, control would run on into the next
  // function's code.
  if (fn.instrs.empty() || fn.instrs.back().op != IrOp::반환) lowerReturn(IrInstr{IrOp::반환});
  cg.fn = nullptr;
}

}  // namespace sop
