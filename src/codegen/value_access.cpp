// Where a value lives and how instruction selection reaches it: an allocated register, rax
// (the value the previous instruction left there), an xmm register or the temp's spill slot.

#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {
CodegenState& cg() { return codegenState; }

// The spill slot of t. Only values kept in memory over an interval have one (offset 0 means
// none): a folded value or one handed over in rax never reaches its slot.
int64_t slotOf(Temp t) {
  int64_t slot = tempFacts(t).tempSlot;
  if (slot == 0) internalError("임시 값 %%%lld에 자리가 없음", static_cast<long long>(t));
  return slot;
}
}  // namespace

// Only a 32-bit float gives 32; a missing type or a non-float gives 64.
int floatWidth(TypeId t) { return t >= 0 && isFloat(t) && typeBits(t) == 32 ? 32 : 64; }

// The alias goes first because an aliased load emits no code and its value exists only in the
// local's register. A result of -1 means no general register holds t, so it must be loaded from an
// xmm register or its slot.
int tempReg(Temp t) {
  if (t < 0) return -1;
  const TempFacts& f = tempFacts(t);
  if (f.tempLocalAlias >= 0) return localFacts(f.tempLocalAlias).localIntReg;
  if (f.tempIntReg >= 0) return f.tempIntReg;
  if (t == cg().raxTemp) return rax;
  return -1;
}

// The slot and the xmm register are not looked at, so a spilled temp whose value is still in rax
// counts too.
bool inRaxOnly(Temp t) {
  const TempFacts& f = tempFacts(t);
  return t == cg().raxTemp && f.tempLocalAlias < 0 && f.tempIntReg < 0;
}

// Into `reg` from the xmm register or the slot; rax then holds t.
static void loadFromHome(int reg, Temp t) {
  const TempFacts& f = tempFacts(t);
  if (f.tempLocalAlias >= 0 && localFacts(f.tempLocalAlias).localXmmReg >= 0) {
    movqFromXmm(reg, localFacts(f.tempLocalAlias).localXmmReg, floatWidth(typeOfTemp(t)));
  } else if (f.tempLocalAlias >= 0) {
    // The local's own frame slot, which still holds the loaded value.
    TypeId type = symbolAt(f.tempLocalAlias).type;
    bool integer = isInteger(type);
    loadMem(reg, rbp, localFacts(f.tempLocalAlias).frameOffset,
            integer ? static_cast<int>(typeBits(type)) : 64, integer && typeSigned(type));
  } else if (f.tempXmmReg >= 0)
    movqFromXmm(reg, f.tempXmmReg, floatWidth(typeOfTemp(t)));
  else
    loadMem(reg, rbp, slotOf(t), 64, true);
  if (reg == rax) cg().raxTemp = t;
}

// The value may come back in a register other than `scratch`, perhaps the home of a temp or a
// local. Callers must use the returned number and must not overwrite that register as if it were
// scratch.
int loadTemp(Temp t, int scratch) {
  int r = tempReg(t);
  if (r >= 0) return r;
  loadFromHome(scratch, t);
  return scratch;
}

// For callers that need the value in one particular register; unlike loadTemp it copies out of the
// home register.
void loadTempInto(int reg, Temp t) {
  int r = tempReg(t);
  if (r < 0)
    loadFromHome(reg, t);
  else if (r != reg)
    movRegReg(reg, r);
}

// The xmm register of the local whose load t names, or -1.
static int aliasXmm(const TempFacts& f) {
  return f.tempLocalAlias >= 0 ? localFacts(f.tempLocalAlias).localXmmReg : -1;
}

void loadFloatInto(int xmm, Temp t, int width) {
  const TempFacts& f = tempFacts(t);
  if (aliasXmm(f) >= 0) {
    if (aliasXmm(f) != xmm) movapsRegReg(xmm, aliasXmm(f));
  } else if (f.tempLocalAlias >= 0) {
    movsLoad(xmm, rbp, localFacts(f.tempLocalAlias).frameOffset, width);
  } else if (f.tempXmmReg >= 0) {
    if (f.tempXmmReg != xmm) movapsRegReg(xmm, f.tempXmmReg);
  } else if (t == cg().raxTemp) {
    movqToXmm(xmm, rax);
  } else {
    movsLoad(xmm, rbp, slotOf(t), width);
  }
}

int floatOperand(Temp t, int scratchXmm, int width) {
  if (aliasXmm(tempFacts(t)) >= 0) return aliasXmm(tempFacts(t));
  int y = tempFacts(t).tempXmmReg;
  if (y >= 0) return y;
  loadFloatInto(scratchXmm, t, width);
  return scratchXmm;
}

// Without an xmm home the result is computed in xmm0, and storeFloatResult takes it on from there.
int floatDest(Temp t) {
  int y = tempFacts(t).tempXmmReg;
  return y >= 0 ? y : xmm0;
}

void storeFloatResult(Temp t, int xmm, int width) {
  const TempFacts& f = tempFacts(t);
  if (f.tempXmmReg >= 0) {
    if (f.tempXmmReg != xmm) movapsRegReg(f.tempXmmReg, xmm);
  } else if (f.accTemp) {
    movqFromXmm(rax, xmm, width);
    cg().raxTemp = t;
  } else {
    movsStore(rbp, slotOf(t), xmm, width);
  }
}

// With a in its slot, b in rax, ra = rax and rb = rcx, b is copied to rcx and a is then loaded
// into rax. If a already has a register nothing overwrites rax, and b can stay.
RegPair loadTwo(Temp a, Temp b, int ra, int rb) {
  // Loading a into rax would destroy b, which only rax holds: move b aside first.
  if (ra == rax && a != b && tempReg(a) < 0 && inRaxOnly(b)) {
    movRegReg(rb, rax);
    return RegPair{loadTemp(a, rax), rb};
  }
  int first = loadTemp(a, ra);
  int second = loadTemp(b, rb);
  return RegPair{first, second};
}

int destReg(Temp t) {
  const TempFacts& f = tempFacts(t);
  if (f.tempIntReg >= 0) return f.tempIntReg;
  if (!f.accTemp) return rax;
  // A value whose one user stores it into a local kept in a register is computed there.
  const IrInstr& user = instrAt(f.lastUse);
  if (user.op == IrOp::저장 && user.b == t && user.a >= 0) {
    SymbolId l = tempFacts(user.a).foldedLocal;
    if (l >= 0 && localFacts(l).localIntReg >= 0) return localFacts(l).localIntReg;
  }
  return rax;
}

void finishResult(Temp t, int reg) {
  const TempFacts& f = tempFacts(t);
  if (reg == rax) {
    if (f.tempIntReg >= 0)
      movRegReg(f.tempIntReg, rax);
    else if (f.tempXmmReg >= 0)
      movqToXmm(f.tempXmmReg, rax);
    else if (!f.accTemp)
      storeMem(rbp, slotOf(t), rax, 64);
    cg().raxTemp = t;
  } else if (reg != f.tempIntReg) {
    // The result went straight into the register of the local that the next 저장 writes.
    cg().skipStoreTemp = t;
  }
}

// Keeps a narrow integer extended to the full register: the low byte 0xFF becomes -1 for a signed
// 8-bit type and 255 for an unsigned one.
void normalizeInt(int reg, TypeId type) {
  if (type < 0 || !isInteger(type) || typeBits(type) >= 64) return;
  int bits = static_cast<int>(typeBits(type));
  if (typeSigned(type))
    signExtendReg(reg, reg, bits);
  else
    zeroExtendReg(reg, reg, bits);
}

int64_t truncConst(int64_t v, TypeId type) {
  if (type < 0 || !isInteger(type) || typeBits(type) >= 64) return v;
  int n = static_cast<int>(typeBits(type));
  uint64_t mask = (uint64_t{1} << n) - 1;
  uint64_t low = static_cast<uint64_t>(v) & mask;
  if (typeSigned(type) && (low >> (n - 1)) & 1)
    return static_cast<int64_t>(low) - (int64_t{1} << n);
  return static_cast<int64_t>(low);
}

Cond condName(IrOperation irCompare) {
  switch (irCompare) {
    case IrOperation::Eq: return Cond::E;
    case IrOperation::Ne: return Cond::Ne;
    case IrOperation::Lt: return Cond::L;
    case IrOperation::Le: return Cond::Le;
    case IrOperation::Gt: return Cond::G;
    case IrOperation::Ge: return Cond::Ge;
    case IrOperation::Ult: return Cond::B;
    case IrOperation::Ule: return Cond::Be;
    case IrOperation::Ugt: return Cond::A;
    default: return Cond::Ae;  // uge
  }
}

// ---- Memory operands ----

void addressOperand(Temp t, int ra, int rb) {
  // The result goes into the shared `addr`, which the Via functions below read, so each access
  // needs its own call first. The reset drops an index left by the previous operand, which would
  // select the SIB form.
  AddrMode& m = cg().addr;
  m = AddrMode();
  int64_t fold = tempFacts(t).addrFold;
  if (fold < 0) {
    m.base = loadTemp(t, ra);
    return;
  }
  const IrInstr& q = instrAt(fold);
  if (q.op == IrOp::오프셋) {
    m.base = loadTemp(q.a, ra);
    m.disp = q.imm;
  } else if (tempFacts(q.b).immFolded) {
    m.base = loadTemp(q.a, ra);
    // Index 3 with element size 8 gives displacement 24. The first pass folded the index only if
    // this product fits 32 bits.
    m.disp = tempFacts(q.b).immValue * q.imm;
  } else {
    // Base and index may compete for rax, which loadTwo sorts out. The scale is 1, 2, 4 or 8 here,
    // since findAddressFolds accepts no other.
    RegPair p = loadTwo(q.a, q.b, ra, rb);
    m.base = p.first;
    m.index = p.second;
    m.scale = static_cast<int>(q.imm);
  }
}

void accessMemory(const AddrMode& m, MemAccess access, int reg, int width, int64_t imm) {
  bool indexed = m.index >= 0;
  switch (access) {
    case MemAccess::Load:
    case MemAccess::LoadSigned: {
      bool isSigned = access == MemAccess::LoadSigned;
      if (indexed)
        loadMemSib(reg, m.base, m.index, m.scale, m.disp, width, isSigned);
      else
        loadMem(reg, m.base, m.disp, width, isSigned);
      return;
    }
    case MemAccess::LoadFloat:
      if (indexed)
        movsLoadSib(reg, m.base, m.index, m.scale, m.disp, width);
      else
        movsLoad(reg, m.base, m.disp, width);
      return;
    case MemAccess::Store:
      if (indexed)
        storeMemSib(m.base, m.index, m.scale, m.disp, reg, width);
      else
        storeMem(m.base, m.disp, reg, width);
      return;
    case MemAccess::StoreFloat:
      if (indexed)
        movsStoreSib(m.base, m.index, m.scale, m.disp, reg, width);
      else
        movsStore(m.base, m.disp, reg, width);
      return;
    case MemAccess::StoreImm:
      if (indexed)
        storeImmSib(m.base, m.index, m.scale, m.disp, imm, width);
      else
        storeImm(m.base, m.disp, imm, width);
      return;
  }
}

}  // namespace sop
