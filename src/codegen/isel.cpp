// Instruction selection: the machine code of one IR instruction at a time, straight through
// the encoder. This file dispatches and holds the short selections; arithmetic, comparisons,
// conversions and memory access have their own files.
#include <cstring>

#include "codegen/codegen.h"
#include "codegen/constant_pool.h"
#include "codegen/encoder.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

CodegenState& cg() { return codegenState; }

// Folded values are encoded in their one user and emit nothing themselves.
bool isSkipped(const IrInstr& in) {
  if (in.dest < 0) return false;
  const TempFacts& f = tempFacts(in.dest);
  switch (in.op) {
    case IrOp::상수: return f.immFolded;
    case IrOp::지역주소: return f.foldedLocal >= 0;
    case IrOp::오프셋:
    case IrOp::원소주소: return f.addrFold >= 0;
    default: return false;
  }
}

void selectLabel(const IrInstr& in) {
  defineLabel(in.name);
  // Control may arrive here from elsewhere: nothing is known about rax.
  cg().raxTemp = kNoTemp;
}

bool sameLabel(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Does control reach label `name` right after instruction `index`, with no code between?
// Labels and instructions that emit nothing are passed over, in the order of emission; the
// jump into a rotated loop counts as reaching its label.
bool labelFollows(int64_t index, const char* name) {
  const std::vector<IrInstr>& instrs = cg().fn->instrs;
  const std::vector<int64_t>& order = cg().emitOrder;
  bool planned = order.size() >= instrs.size();
  int64_t count = static_cast<int64_t>(planned ? order.size() : instrs.size());
  for (int64_t p = (planned ? cg().emitPosition[index] : index) + 1; p < count; p++) {
    int64_t j = planned ? order[p] : p;
    if (isEntryJump(j)) return sameLabel(instrs[entryJumpHead(j)].name, name);
    const IrInstr& next = instrs[j];
    if (next.op == IrOp::라벨) {
      if (sameLabel(next.name, name)) return true;
      continue;
    }
    if (j == cg().deadBranch) continue;
    if (!isSkipped(next)) return false;
  }
  return false;
}

// The condition that holds when processor condition `cc` does not.
Cond invertedCondition(Cond cc) { return static_cast<Cond>(static_cast<uint8_t>(cc) ^ 1); }

void selectBranch(const IrInstr& in, int64_t index);

// The instruction that label `name` marks, or -1.
int64_t labelIndex(const char* name) {
  if (!name) return -1;
  indexLabels();
  auto found = cg().labelIndex.find(name);
  return found == cg().labelIndex.end() ? -1 : found->second;
}

}  // namespace

void indexLabels() {
  if (!cg().labelIndex.empty()) return;
  const std::vector<IrInstr>& instrs = cg().fn->instrs;
  for (int64_t k = 0; k < static_cast<int64_t>(instrs.size()); k++) {
    const IrInstr& in = instrs[k];
    if (in.op == IrOp::라벨 && in.name) cg().labelIndex.emplace(in.name, k);
    if ((in.op == IrOp::점프 || in.op == IrOp::분기) && in.name) cg().labelUses[in.name]++;
    if (in.op == IrOp::분기 && in.name2) cg().labelUses[in.name2]++;
  }
}

// The 분기 ending the loop test that starts at label index `head`, when that test may be
// emitted a second time at the bottom of the loop: a few loads, constants and comparisons
// whose values are all folded, named in place or handed over in rax and the flags, so that
// emitting them again writes no register or slot that holds anything else. -1 otherwise.
int64_t repeatableTest(int64_t head) {
  constexpr int64_t kMaxTest = 8;
  const std::vector<IrInstr>& instrs = cg().fn->instrs;
  for (int64_t j = head + 1; j < static_cast<int64_t>(instrs.size()) && j <= head + kMaxTest; j++) {
    const IrInstr& in = instrs[j];
    switch (in.op) {
      case IrOp::분기: return in.a >= 0 && !isCandidate(in.a) ? j : -1;
      case IrOp::적재:
      case IrOp::상수:
      case IrOp::지역주소:
      case IrOp::비교:
        if (in.dest < 0 || isCandidate(in.dest)) return -1;
        if (in.op == IrOp::비교 && isFloatOperation(in.operation)) return -1;
        break;
      default: return -1;
    }
  }
  return -1;
}

namespace {

// A jump back to a loop test repeats the test instead (when it is small and repeatable), so
// each iteration ends in one conditional branch back to the body.
void selectJump(const IrInstr& in, int64_t index) {
  int64_t head = labelIndex(in.name);
  int64_t test = head >= 0 && head < index ? repeatableTest(head) : -1;
  if (test >= 0) {
    cg().raxTemp = kNoTemp;
    for (int64_t j = head + 1; j < test; j++) selectInstruction(j);
    selectBranch(instrAt(test), index);
    return;
  }
  if (!labelFollows(index, in.name)) jmpLabel(in.name);
  cg().raxTemp = kNoTemp;
}

// A two-way branch with the block that follows in mind: one jcc when either target is next,
// else jcc to the true target and jmp to the false one. After ucomis, FloatEq is equal and
// ordered (ZF = 1, PF = 0) and FloatNe not equal or unordered, so a NaN operand takes the same
// path as when the comparison made a 0/1 value.
void branchOn(Cond cc, const char* onTrue, const char* onFalse, int64_t index) {
  bool trueNext = labelFollows(index, onTrue);
  bool falseNext = labelFollows(index, onFalse);
  if (cc == Cond::FloatEq) {
    jccLabel(Cond::P, onFalse);
    if (trueNext) {
      jccLabel(Cond::Ne, onFalse);
    } else {
      jccLabel(Cond::E, onTrue);
      if (!falseNext) jmpLabel(onFalse);
    }
    return;
  }
  if (cc == Cond::FloatNe) {
    jccLabel(Cond::P, onTrue);
    if (trueNext) {
      jccLabel(Cond::E, onFalse);
    } else {
      jccLabel(Cond::Ne, onTrue);
      if (!falseNext) jmpLabel(onFalse);
    }
    return;
  }
  if (trueNext) {
    jccLabel(invertedCondition(cc), onFalse);
  } else {
    jccLabel(cc, onTrue);
    if (!falseNext) jmpLabel(onFalse);
  }
}

// The 분기 that control reaches first after label `name`, when only labels lie between; else
// null.
const IrInstr* branchAtLabel(const char* name) {
  int64_t at = labelIndex(name);
  if (at < 0) return nullptr;
  const std::vector<IrInstr>& instrs = cg().fn->instrs;
  for (int64_t j = at + 1; j < static_cast<int64_t>(instrs.size()); j++) {
    if (instrs[j].op == IrOp::라벨) continue;
    return instrs[j].op == IrOp::분기 ? &instrs[j] : nullptr;
  }
  return nullptr;
}

// 그리고 and 또는 copy their left operand's value c into the result r just before branching
// on c; where that branch goes to the join, which only branches on r, the value of r is known
// on the edge (false on the false edge, true on the true one) and the edge goes straight to
// the join's target.
const char* throughJoin(const char* target, Temp result, bool onTrue) {
  const IrInstr* join = branchAtLabel(target);
  if (!join || join->a != result || result < 0) return target;
  cg().labelBypassed[target]++;
  return onTrue ? join->name : join->name2;
}

void selectBranch(const IrInstr& in, int64_t index) {
  if (index == cg().deadBranch && &in == &instrAt(index)) return;
  const char* onTrue = in.name;
  const char* onFalse = in.name2;
  if (index > 0 && &in == &instrAt(index)) {
    const IrInstr& before = instrAt(index - 1);
    if (before.op == IrOp::복사 && before.a == in.a && in.a >= 0) {
      onTrue = throughJoin(onTrue, before.dest, true);
      onFalse = throughJoin(onFalse, before.dest, false);
    }
  }
  if (in.a == cg().pendingCcTemp && in.a >= 0) {
    // The flags of the compare just before are still live.
    branchOn(cg().pendingCc, onTrue, onFalse, index);
    cg().pendingCc = Cond::None;
    cg().pendingCcTemp = kNoTemp;
  } else {
    int r = loadTemp(in.a, rax);
    testRegReg(r, r);
    branchOn(Cond::Ne, onTrue, onFalse, index);
  }
  cg().raxTemp = kNoTemp;
}

void selectConst(const IrInstr& in) {
  int d = destReg(in.dest);
  // Kept extended by its type even if the value was written beyond the type's range.
  movRegImm(d, truncConst(in.imm, typeOfTemp(in.dest)), in.wideLiteral != 0);
  finishResult(in.dest, d);
}

// +0.0 clears its register; every other pattern (-0.0, NaN, infinities included) is loaded
// from the constant pool, without passing through a general register.
void selectFloatConst(const IrInstr& in) {
  int w = floatWidth(typeOfTemp(in.dest));
  int x = floatDest(in.dest);
  uint64_t bits = static_cast<uint64_t>(in.imm);
  if (w == 32) bits &= 0xFFFFFFFF;
  if (bits == 0)
    xorpsRegReg(x, x);
  else
    movsLoadConstant(x, poolConstant(bits), w);
  storeFloatResult(in.dest, x, w);
}

void selectString(const IrInstr& in) {
  int d = destReg(in.dest);
  leaRip(d, FixupString, nullptr, in.imm);
  finishResult(in.dest, d);
}

void selectLocalAddress(const IrInstr& in) {
  int d = destReg(in.dest);
  leaMem(d, rbp, localFacts(SymbolId{in.imm}).frameOffset);
  finishResult(in.dest, d);
}

void selectGlobalAddress(const IrInstr& in) {
  int d = destReg(in.dest);
  leaRip(d, FixupGlobal, in.name, 0);
  finishResult(in.dest, d);
}

void selectFunctionAddress(const IrInstr& in) {
  int d = destReg(in.dest);
  if (in.isExternal)
    loadRip(d, FixupImport, in.name, 0);  // the address the loader put into the import slot
  else
    leaRip(d, FixupFunction, in.name, 0);
  finishResult(in.dest, d);
}

// Is a narrow integer of type `to` extended differently from a value of type `from`?
bool changesExtension(TypeId from, TypeId to) {
  if (!isInteger(to) || typeBits(to) >= 64) return false;
  if (!isInteger(from)) return true;
  return typeBits(from) != typeBits(to) || typeSigned(from) != typeSigned(to);
}

void selectCopy(const IrInstr& in, int64_t index) {
  TypeId type = typeOfTemp(in.dest);
  if (isFloat(type)) {
    int w = floatWidth(type);
    int h = floatDest(in.dest);
    loadFloatInto(h, in.a, w);
    storeFloatResult(in.dest, h, w);
    return;
  }
  int d = destReg(in.dest);
  loadTempInto(d, in.a);
  // A conversion that keeps the bits (부호없는 작은정수 to 작은정수) is a 복사, but the 64-bit
  // register still holds the source type's extension: extend again by the new type.
  bool extend = changesExtension(typeOfTemp(in.a), type);
  if (extend) normalizeInt(d, type);
  finishResult(in.dest, d);
  // The right operand of 그리고/또는 ends with the copy of a comparison made just before, and
  // the join that follows branches on the copy: branch here on the comparison's flags, which
  // the moves since have kept.
  if (!extend && in.a >= 0 && in.a == cg().flagsTemp && tempFacts(in.a).accTemp &&
      cg().flagsCc != Cond::None) {
    const IrInstr* join = nullptr;
    int64_t joinIndex = -1;
    bool bypassed = true;  // every jump to the labels before the join went past it
    const std::vector<IrInstr>& instrs = cg().fn->instrs;
    for (int64_t j = index + 1; j < static_cast<int64_t>(instrs.size()); j++) {
      if (instrs[j].op == IrOp::라벨) {
        labelIndex(instrs[j].name);  // fills the use counts
        if (cg().labelUses[instrs[j].name] != cg().labelBypassed[instrs[j].name]) bypassed = false;
        continue;
      }
      if (instrs[j].op == IrOp::분기 && instrs[j].a == in.dest) {
        join = &instrs[j];
        joinIndex = j;
      }
      break;
    }
    if (join) {
      // Nothing reaches the join any more: it emits nothing, and its targets may follow.
      if (bypassed) cg().deadBranch = joinIndex;
      branchOn(cg().flagsCc, join->name, join->name2, index);
      cg().raxTemp = kNoTemp;
    }
  }
  cg().flagsTemp = kNoTemp;
}

void selectOffset(const IrInstr& in) {
  int d = destReg(in.dest);
  if (in.imm == 0) {
    loadTempInto(d, in.a);
  } else if (fitsImm32(in.imm)) {
    leaMem(d, loadTemp(in.a, rax), in.imm);
  } else {
    // Beyond a 32-bit displacement: the offset goes through rcx, a scratch register that
    // holds nothing between instructions (d is never rcx).
    loadTempInto(d, in.a);
    movRegImm(rcx, in.imm, true);
    aluRegReg("add", d, rcx);
  }
  finishResult(in.dest, d);
}

void selectElementAddress(const IrInstr& in) {
  int d = destReg(in.dest);
  const TempFacts& index = tempFacts(in.b);
  if (index.immFolded) {
    int64_t k = index.immValue * in.imm;
    if (k != 0)
      leaMem(d, loadTemp(in.a, rax), k);
    else
      loadTempInto(d, in.a);
  } else {
    RegPair p = loadTwo(in.a, in.b, rax, rcx);
    if (in.imm == 1 || in.imm == 2 || in.imm == 4 || in.imm == 8) {
      leaMemSib(d, p.first, p.second, static_cast<int>(in.imm), 0);
    } else {
      imulRegImm(rcx, p.second, in.imm);
      leaMemSib(d, p.first, rcx, 1, 0);
    }
  }
  finishResult(in.dest, d);
}

void selectNegate(const IrInstr& in) {
  TypeId type = typeOfTemp(in.dest);
  if (isFloat(type)) {
    // Flip the sign bit of the pattern (bit 31 of a 짧은실수, bit 63 of a 실수) in xmm, with the
    // mask from the constant pool in the scratch register xmm1.
    int w = floatWidth(type);
    int x = floatDest(in.dest);
    movsLoadConstant(xmm1, poolConstant(uint64_t{1} << (w - 1)), w);
    loadFloatInto(x, in.a, w);
    xorpsRegReg(x, xmm1);
    storeFloatResult(in.dest, x, w);
    return;
  }
  int d = destReg(in.dest);
  loadTempInto(d, in.a);
  negReg(d);
  normalizeInt(d, type);
  finishResult(in.dest, d);
}

void selectComplement(const IrInstr& in) {
  int d = destReg(in.dest);
  loadTempInto(d, in.a);
  notReg(d);
  normalizeInt(d, typeOfTemp(in.dest));
  finishResult(in.dest, d);
}

void selectLogicalNot(const IrInstr& in) {
  int d = destReg(in.dest);
  int r = loadTemp(in.a, rax);
  testRegReg(r, r);
  setcc(Cond::E, d);
  zeroExtendReg(d, d, 8);
  finishResult(in.dest, d);
}

void selectSwap(const IrInstr& in) {
  loadTempInto(rax, in.a);
  leaRip(rcx, FixupSwapSlot, in.name, 0);
  storeMem(rcx, 0, rax, 64);
  cg().raxTemp = kNoTemp;
}

}  // namespace

void selectInstruction(int64_t index) {
  const IrInstr& in = instrAt(index);
  if (isSkipped(in)) return;
  switch (in.op) {
    case IrOp::라벨: return selectLabel(in);
    case IrOp::점프: return selectJump(in, index);
    case IrOp::분기: return selectBranch(in, index);
    case IrOp::상수: return selectConst(in);
    case IrOp::실수상수: return selectFloatConst(in);
    case IrOp::문자열: return selectString(in);
    case IrOp::지역주소: return selectLocalAddress(in);
    case IrOp::전역주소: return selectGlobalAddress(in);
    case IrOp::함수주소: return selectFunctionAddress(in);
    case IrOp::복사: return selectCopy(in, index);
    case IrOp::적재: return selectLoad(in);
    case IrOp::저장: return selectStore(in);
    case IrOp::오프셋: return selectOffset(in);
    case IrOp::원소주소: return selectElementAddress(in);
    case IrOp::이항: return selectBinary(in);
    case IrOp::비교: return selectCompare(in);
    case IrOp::부호반전: return selectNegate(in);
    case IrOp::비트반전: return selectComplement(in);
    case IrOp::논리부정: return selectLogicalNot(in);
    case IrOp::변환: return selectConvert(in);
    case IrOp::호출: return lowerCall(in);
    case IrOp::반환: return lowerReturn(in);
    case IrOp::가변인자: return lowerVarArg(in);
    case IrOp::교체: return selectSwap(in);
    case IrOp::복사메모리:
      selectCopyMemory(in);
      cg().raxTemp = kNoTemp;
      return;
  }
  internalError("알 수 없는 IR 명령: %lld", static_cast<long long>(in.op));
}

}  // namespace sop
