// One function's frame: layout, prologue and the epilogue that every 반환 repeats.
//
//   rbp + 16 + 8i   home slot of parameter i (i < 4) or the caller-stored argument i
//   rbp + 8         return address
//   rbp             saved rbp
//   rbp - 8k        pushed intRegs[k - 1], k = 1 .. savedIntCount
//   below           16-byte save areas of the xmm registers used
//   below           non-parameter locals kept in memory, then the 8-byte spill slots that
//                   temps and locals with disjoint live intervals share
//   rsp + 0 ...     outgoing arguments (at least the callee's 32-byte home area)
#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/debug_facts.h"
#include "codegen/encoder.h"
#include "codegen/loop_passes.h"
#include "codegen/source_map.h"
#include "codegen/unwind.h"
#include "platform/round_up.h"

namespace sop {

namespace {

constexpr int64_t kPageSize = 4096;

// Every slot is reached by a 32-bit displacement from rbp, so the whole frame stays within
// 2^31 bytes below it.
constexpr int64_t kMaxFrameSize = INT32_MAX;

// The executable reserves 1 MB of stack per thread (the image's stack reserve); the lowest
// page is the guard page and the start routine keeps 64 KB below the guard for the crash
// handler. One activation (frame, saved rbp, return address) must fit what remains.
constexpr int64_t kStackReserve = 0x100000;
constexpr int64_t kStackGuarantee = 65536;
constexpr int64_t kMaxStackFrame = kStackReserve - kPageSize - kStackGuarantee - 16;

// A local whose slot would reach past kMaxFrameSize is the user's error, reported at its
// declaration by the name it was written with (an inlined local's own name is made up).
[[noreturn]] void frameTooLarge(SymbolId local) {
  const Symbol& s = symbolAt(local);
  const char* name = s.declNode >= 0 && node(s.declNode).text ? node(s.declNode).text : s.name;
  errorAtNode(s.declNode,
              "변수 '%s'이(가) 너무 큽니다 — 함수의 지역 변수는 모두 %lld바이트까지 쓸 수 있습니다",
              name, static_cast<long long>(kMaxFrameSize + 1));
}

// Does local `s` live in a register, or in one of the spill slots shared by interval? A
// promotable local that is never read or written has no interval and keeps its own slot.
bool sharesSpillSlot(SymbolId s) {
  const LocalFacts& f = localFacts(s);
  if (f.localIntReg >= 0 || f.localXmmReg >= 0) return true;
  return f.localCandIndex >= 0 && codegenState.candidates[f.localCandIndex].start >= 0;
}

// The values kept in memory for their whole interval (temps and promotable locals without a
// register) share 8-byte slots below offset `base`: in order of their starts (equal starts by
// candidate number), each takes the lowest slot whose previous values all ended before it
// starts, so the layout depends on the function alone. Returns the number of slots.
int64_t colourSpillSlots(int64_t base) {
  std::vector<Candidate>& cands = codegenState.candidates;
  std::vector<int64_t> order;
  for (int64_t k = 0; k < static_cast<int64_t>(cands.size()); k++) {
    const Candidate& c = cands[k];
    if (c.regIndex >= 0 || c.start < 0) continue;
    if (c.isLocal && localFacts(c.local()).frameOffset != 0) continue;  // a parameter's home slot
    order.push_back(k);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int64_t x, int64_t y) { return cands[x].start < cands[y].start; });
  // Occupied slots by (end, slot), and free slot numbers, both smallest first.
  using Busy = std::pair<int64_t, int64_t>;
  std::priority_queue<Busy, std::vector<Busy>, std::greater<Busy>> busy;
  std::priority_queue<int64_t, std::vector<int64_t>, std::greater<int64_t>> free;
  int64_t count = 0;
  for (int64_t k : order) {
    const Candidate& c = cands[k];
    // A value that ends exactly where this one starts still holds its slot, as for registers.
    while (!busy.empty() && busy.top().first < c.start) {
      free.push(busy.top().second);
      busy.pop();
    }
    int64_t slot;
    if (free.empty()) {
      slot = count++;
    } else {
      slot = free.top();
      free.pop();
    }
    busy.push(Busy{c.end, slot});
    int64_t offset = -(base + 8 * (slot + 1));
    if (c.isLocal)
      localFacts(c.local()).frameOffset = offset;
    else
      tempFacts(c.temp()).tempSlot = offset;
  }
  return count;
}

// The function's name as the user wrote it, for messages.
const char* functionName(const IrFunction& fn) {
  if (fn.symbol >= 0) {
    const Symbol& s = symbolAt(fn.symbol);
    if (s.declNode >= 0 && node(s.declNode).text) return node(s.declNode).text;
    return s.name;
  }
  return fn.name;
}

// A frame that cannot fit the thread's stack would end every call in a stack overflow: the
// user's error, at the function.
[[noreturn]] void frameDoesNotFit(const IrFunction& fn) {
  NodeId at = fn.symbol >= 0 ? symbolAt(fn.symbol).declNode : kNoNode;
  const CodegenState& cg = codegenState;
  errorAtNode(at,
              "함수 '%s'의 틀이 스택에 들어가지 않습니다 — 한 번 불릴 때 %lld바이트가 필요하지만 "
              "스택은 %lld바이트까지 쓸 수 있습니다",
              functionName(fn), static_cast<long long>(cg.frameSize + 16),
              static_cast<long long>(kMaxStackFrame + 16));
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
    SymbolId local = i < fn.paramCount ? fn.locals[i] : kNoSymbol;
    int64_t home = 16 + 8 * i;
    if (local >= 0 && localFacts(local).localIntReg >= 0) {
      if (!deadOnEntry(local)) {
        // A caller outside the program (Windows calling back into it) leaves the bits above
        // a narrow argument undefined; the register must hold the value extended by its type.
        int reg = localFacts(local).localIntReg;
        if (reg != argRegs[i]) movRegReg(reg, argRegs[i]);
        normalizeInt(reg, symbolAt(local).type);
      }
    } else if (local >= 0 && localFacts(local).localXmmReg >= 0) {
      if (!deadOnEntry(local) && localFacts(local).localXmmReg != static_cast<int>(i))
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
  // Room kept for the spill slots, the outgoing area and the rounding after the locals; a size
  // is compared before it is added, since a type may be almost 2^63 bytes long.
  int64_t rest = 8 * static_cast<int64_t>(cg.temps.size() + fn.locals.size()) +
                 roundUp(8 * std::max<int64_t>(fn.maxCallArgs, 4), 16) + 64;
  for (SymbolId s : fn.locals) {
    LocalFacts& f = localFacts(s);
    // Parameters have their home slots; a local kept in a register or in a shared spill slot
    // needs no slot of its own.
    if (f.frameOffset != 0 || sharesSpillSlot(s)) continue;
    int64_t size = typeSize(symbolAt(s).type);
    if (size > kMaxFrameSize - rest - c) frameTooLarge(s);
    int64_t e = std::max<int64_t>(roundUp(size, 8), 8);
    c = roundUp(c + e, e >= 16 ? 16 : 8);
    f.frameOffset = -c;
  }
  c += 8 * colourSpillSlots(c);
  cg.frameSize = roundUp(c, 16) + roundUp(8 * std::max<int64_t>(fn.maxCallArgs, 4), 16);
  if (cg.frameSize > kMaxStackFrame) frameDoesNotFit(fn);
}

void emitPrologue(const IrFunction& fn) {
  const CodegenState& cg = codegenState;
  pushReg(rbp);
  notePrologueStep(PrologueOp::PushReg, rbp, 0);
  int64_t pushed = codeLength();
  movRegReg(rbp, rsp);
  noteFramePointer(pushed, codeLength());
  for (int i = 0; i < cg.savedIntCount; i++) {
    pushReg(intRegs[i]);
    notePrologueStep(PrologueOp::PushReg, intRegs[i], 0);
  }
  // Windows commits the stack one guard page at a time: touch every new page in order.
  int64_t n = cg.frameSize - 8 * cg.savedIntCount;
  while (n > kPageSize) {
    subRspImm(kPageSize);
    notePrologueStep(PrologueOp::AllocStack, rsp, kPageSize);
    storeMem(rsp, 0, rax, 64);
    n -= kPageSize;
  }
  if (n != 0) {
    subRspImm(n);
    notePrologueStep(PrologueOp::AllocStack, rsp, n);
  }
  // rsp is now rbp - frameSize.
  for (int i = 0; i < cg.savedXmmCount; i++) {
    movupsStore(rbp, xmmSaveOffset(i), xmmRegs[i]);
    notePrologueStep(PrologueOp::SaveXmm, xmmRegs[i], cg.frameSize + xmmSaveOffset(i));
  }
  frameRecords.back().prologueEnd = codeLength();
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

void generateFunction(const IrFunction& lowered) {
  // The loop rewrites work on a copy of their own; its buffers are reused from function to
  // function.
  static IrFunction improved;
  const IrFunction& fn = improveFunction(lowered, improved);
  beginCodegenFunction(fn);
  analyzeUses(fn);
  analyzeSecond(fn);
  allocateRegisters(fn);
  layoutFrame(fn);
  CodegenState& cg = codegenState;
  frameRecords.push_back(FrameRecord{fn.name, codeLength(), codeLength(), codeLength(),
                                     cg.savedIntCount, cg.savedXmmCount, cg.frameSize});
  defineLabel(fn.name);
  beginSourceFunction(fn);
  beginDebugFunction(fn);
  // The prologue belongs to the function's head, where a stack overflow on entry is reported.
  if (fn.symbol >= 0) noteSourceNode(symbolAt(fn.symbol).declNode);
  emitPrologue(fn);
  cg.raxTemp = kNoTemp;
  cg.pendingCc = Cond::None;
  cg.pendingCcTemp = kNoTemp;
  cg.skipStoreTemp = kNoTemp;
  // Functions built by hand (tests) carry no positions.
  bool positioned = fn.instrNodes.size() == fn.instrs.size();
  planEmitOrder(fn);
  bool reordered = !cg.emitOrder.empty();
  int64_t count = reordered ? static_cast<int64_t>(cg.emitOrder.size())
                            : static_cast<int64_t>(fn.instrs.size());
  for (int64_t p = 0; p < count; p++) {
    int64_t i = reordered ? cg.emitOrder[p] : p;
    if (isEntryJump(i)) {
      jmpLabel(fn.instrs[entryJumpHead(i)].name);
      continue;
    }
    if (positioned && canStopAt(fn.instrs[i])) noteSourceNode(fn.instrNodes[i]);
    noteDebugInstruction(i, positioned ? fn.instrNodes[i] : kNoNode);
    selectInstruction(i);
  }
  // Lowered functions always end with 반환; without one, control would run on into the next
  // function's code.
  if (fn.instrs.empty() || fn.instrs.back().op != IrOp::반환) lowerReturn(IrInstr{IrOp::반환});
  finishFunctionLabels();  // jump sizes: the code may move up, with what was recorded in it
  frameRecords.back().codeEnd = codeLength();
  endSourceFunction();
  endDebugFunction(fn);
  cg.fn = nullptr;
}

}  // namespace sop
