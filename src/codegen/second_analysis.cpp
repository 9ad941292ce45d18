// The second pass: values handed from one instruction to the next in rax alone, address
// computations that fold into a load's or store's addressing mode, and the locals that may
// live in a register.
#include <initializer_list>

#include "codegen/codegen.h"

namespace sop {

namespace {

using enum IrOperation;

bool isExtendOrIntToFloat(IrOperation op) {
  return isOneOf(op, {Sext, Zext, Trunc, Sitofp, Uitofp});
}

// The operand that instruction selection reads first, straight from rax, or -1.
// Where the opcode table says an instruction reads a temp in its first operand, selection
// reads that one first unless a case below says otherwise; a call takes its operands from the
// argument registers, a memory copy from rcx and rdx, and 교체 reads its operand in place.
Temp accumulatorOperand(const IrInstr& in) {
  switch (in.op) {
    case IrOp::호출:
    case IrOp::복사메모리:
    case IrOp::교체: return kNoTemp;
    case IrOp::적재: return in.a >= 0 && tempFacts(in.a).foldedLocal < 0 ? in.a : kNoTemp;
    case IrOp::저장: return in.b >= 0 && !tempFacts(in.b).immFolded ? in.b : kNoTemp;
    case IrOp::이항:
    case IrOp::비교: return isFloatOperation(in.operation) ? kNoTemp : in.a;
    case IrOp::변환: return isExtendOrIntToFloat(in.operation) ? in.a : kNoTemp;
    case IrOp::반환:
      if (in.a < 0 || isFloat(typeOfTemp(in.a)) || tempFacts(in.a).immFolded) return kNoTemp;
      return in.a;
    default: return irOpInfo(in.op).readsA == IrRead::Temp ? in.a : kNoTemp;
  }
}

bool usedOnceBy(Temp t, int64_t j) {
  const TempFacts& f = tempFacts(t);
  return f.useCount == 1 && f.defCount == 1 && j >= 0 && j == f.lastUse;
}

void findAccumulatorTemps(const IrFunction& fn) {
  for (int64_t i = 0; i < static_cast<int64_t>(fn.instrs.size()); i++) {
    Temp t = fn.instrs[i].dest;
    if (t < 0) continue;
    int64_t j = nextEmitted(i);
    // A float handed over in rax would cross between register files twice: it gets an xmm
    // register (or a slot) instead.
    if (isFloat(fn.tempTypes[t])) continue;
    if (usedOnceBy(t, j) && accumulatorOperand(fn.instrs[j]) == t) tempFacts(t).accTemp = true;
  }
}

// Does instruction selection of `in` write its result register only at the end, without
// using the argument registers as scratch before? Then the result may be computed straight
// into one of them.
bool writesResultLast(const IrInstr& in) {
  switch (in.op) {
    case IrOp::상수:
    case IrOp::지역주소:
    case IrOp::전역주소:
    case IrOp::문자열:
    case IrOp::함수주소:
    case IrOp::복사:
    case IrOp::적재: return true;
    case IrOp::오프셋: return fitsImm32(in.imm);
    case IrOp::이항:
      return in.b >= 0 && tempFacts(in.b).immFolded &&
             isOneOf(in.operation, {Add, Sub, And, Or, Xor, Mul, Shl, Lshr, Ashr});
    default: return false;
  }
}

// An integer value whose one use is as argument i (rcx, rdx or r8) of the call emitted right
// after it is computed in that argument register: no value lives in those between
// instructions, and the call's argument moves write only the other argument registers.
void findCallArguments(const IrFunction& fn) {
  const std::vector<Temp>& pool = irModule().argPool;
  for (int64_t i = 0; i < static_cast<int64_t>(fn.instrs.size()); i++) {
    const IrInstr& def = fn.instrs[i];
    Temp t = def.dest;
    if (t < 0 || isFloat(fn.tempTypes[t]) || tempFacts(t).accTemp) continue;
    if (tempFacts(t).readsLocal >= 0) continue;  // read in place already
    if (!writesResultLast(def)) continue;
    int64_t j = nextEmitted(i);
    if (!usedOnceBy(t, j) || fn.instrs[j].op != IrOp::호출) continue;
    const IrInstr& call = fn.instrs[j];
    if (!call.name && call.a == t) continue;  // the target of an indirect call
    // Not r9, which the allocator may give to another value read by the same call.
    for (int64_t k = 0; k < call.argCount && k < 3; k++)
      if (pool[call.argStart + k] == t) tempFacts(t).argumentOf = static_cast<int>(k);
  }
}

bool isHardwareScale(int64_t s) { return s == 1 || s == 2 || s == 4 || s == 8; }

void findAddressFolds(const IrFunction& fn) {
  for (int64_t i = 0; i < static_cast<int64_t>(fn.instrs.size()); i++) {
    const IrInstr& q = fn.instrs[i];
    if (q.op != IrOp::오프셋 && q.op != IrOp::원소주소) continue;
    Temp t = q.dest;
    if (t < 0) continue;
    int64_t j = nextEmitted(i);
    if (!usedOnceBy(t, j)) continue;
    const IrInstr& r = fn.instrs[j];
    bool memoryUser =
        (r.op == IrOp::적재 && r.a == t) || (r.op == IrOp::저장 && r.a == t && r.b != t);
    // An element address folds when its index is a constant displacement or a scale that
    // the SIB byte can express; a field offset folds when it fits the 32-bit displacement
    // (a field 2 GB or more into a struct is reached by an addition of its own).
    bool expressible = q.op == IrOp::오프셋 ? fitsImm32(q.imm)
                                            : tempFacts(q.b).immFolded || isHardwareScale(q.imm);
    if (memoryUser && expressible) tempFacts(t).addrFold = i;
  }
}

bool hasRegisterKind(TypeId t) {
  TypeKind k = kindOf(t);
  return k == TypeKind::Integer || k == TypeKind::Float || k == TypeKind::Reference ||
         k == TypeKind::Function;
}

// A local may live in a register when every access to it is a folded load or store of exactly
// its own type; any other use of its address lets the address escape.
void findPromotableLocals(const IrFunction& fn) {
  for (int64_t k = 0; k < static_cast<int64_t>(fn.locals.size()); k++) {
    SymbolId s = fn.locals[k];
    bool variadicParam = fn.isVariadic && k < fn.paramCount;
    TypeId type = symbolAt(s).type;
    // A struct, array, slice or result parameter arrives as the address of the caller's copy:
    // its home slot holds that address, which may live in a register like any reference.
    bool byAddress = k < fn.paramCount && (kindOf(type) == TypeKind::Array || isAggregate(type));
    localFacts(s).holdsAddress = byAddress;
    localFacts(s).promotable = (hasRegisterKind(type) || byAddress) && !variadicParam;
  }
  for (const IrInstr& p : fn.instrs) {
    if (p.op != IrOp::지역주소 || p.dest < 0) continue;
    SymbolId s{p.imm};
    if (s < 0 || s >= static_cast<int64_t>(codegenState.locals.size())) continue;
    if (tempFacts(p.dest).foldedLocal < 0) localFacts(s).promotable = false;  // it escapes
  }
  // Every load and store of the local must be of exactly its own type.
  for (const IrInstr& r : fn.instrs) {
    if ((r.op != IrOp::적재 && r.op != IrOp::저장) || r.a < 0) continue;
    SymbolId s = tempFacts(r.a).foldedLocal;
    if (s < 0 || !localFacts(s).promotable) continue;
    TypeId access = r.op == IrOp::저장 ? r.type : typeOfTemp(r.dest);
    TypeId type = symbolAt(s).type;
    bool same = access >= 0 && (localFacts(s).holdsAddress
                                    ? isReference(access) && typesEqual(typeAt(access).elem, type)
                                    : typesEqual(access, type));
    if (!same) localFacts(s).promotable = false;
  }
}

// A load from a promotable local whose one use comes later in the same block, with no
// store to the local in between, needs no copy: the use reads the local itself, in its
// register or frame slot. The local then stays live up to that use. (Loads handed over in rax
// are named by aliasLoads after the allocation instead.)
void findLocalReads(const IrFunction& fn) {
  constexpr int64_t kScanLimit = 64;  // keeps the pass linear in the function's size
  int64_t n = static_cast<int64_t>(fn.instrs.size());
  for (int64_t i = 0; i < n; i++) {
    const IrInstr& in = fn.instrs[i];
    if (in.op != IrOp::적재 || in.dest < 0 || in.a < 0) continue;
    SymbolId l = tempFacts(in.a).foldedLocal;
    if (l < 0 || !localFacts(l).promotable) continue;
    TempFacts& t = tempFacts(in.dest);
    if (t.accTemp || t.useCount != 1 || t.defCount != 1 || t.lastUse <= i) continue;
    if (t.lastUse - i > kScanLimit) continue;
    bool unchanged = true;
    for (int64_t k = i + 1; k < t.lastUse && unchanged; k++) {
      const IrInstr& between = fn.instrs[k];
      IrOp op = between.op;
      if (op == IrOp::라벨 || op == IrOp::점프 || op == IrOp::분기 || op == IrOp::반환)
        unchanged = false;
      else if (op == IrOp::저장 && between.a >= 0 && tempFacts(between.a).foldedLocal == l)
        unchanged = false;
    }
    if (unchanged) t.readsLocal = l;
  }
}

}  // namespace

int64_t nextEmitted(int64_t i) {
  const std::vector<IrInstr>& instrs = codegenState.fn->instrs;
  for (int64_t j = i + 1; j < static_cast<int64_t>(instrs.size()); j++) {
    const IrInstr& in = instrs[j];
    if (in.op == IrOp::상수 && in.dest >= 0 && tempFacts(in.dest).immFolded) continue;
    if (in.op == IrOp::지역주소 && in.dest >= 0 && tempFacts(in.dest).foldedLocal >= 0) continue;
    return j;
  }
  return -1;
}

bool isCandidate(Temp t) {
  if (t < 0) return false;
  const TempFacts& f = tempFacts(t);
  return !f.immFolded && f.foldedLocal < 0 && !f.accTemp && f.addrFold < 0 && f.readsLocal < 0 &&
         f.argumentOf < 0;
}

void analyzeSecond(const IrFunction& fn) {
  findAccumulatorTemps(fn);
  findAddressFolds(fn);
  findPromotableLocals(fn);
  findLocalReads(fn);
  findCallArguments(fn);
}

}  // namespace sop
