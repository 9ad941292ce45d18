// Selection of 적재, 저장 and 복사메모리. A load or store of a folded local address uses the
// local's register, or its frame slot directly; a folded 오프셋 or 원소주소 becomes the
// addressing mode.
#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "lexer/diagnostics.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

void frameSlotOperand(SymbolId l) {
  codegenState.addr = AddrMode{rbp, -1, 1, localFacts(l).frameOffset};
}

// The width of a stored value: its bits for integers and floats, else a 64-bit word.
int storeWidth(TypeId type) {
  if (type >= 0 && (isInteger(type) || isFloat(type))) return static_cast<int>(typeBits(type));
  return 64;
}

constexpr int64_t kUnrolledCopyLimit = 128;

}  // namespace

void selectLoad(const IrInstr& in) {
  Temp t = in.dest;
  const TempFacts& f = tempFacts(t);
  if (f.tempLocalAlias >= 0) return;  // t reads as the local's register
  TypeId type = typeOfTemp(t);
  SymbolId l = tempFacts(in.a).foldedLocal;
  if (l >= 0) {
    const LocalFacts& local = localFacts(l);
    if (local.localIntReg >= 0) {
      int d = destReg(t);
      if (d != local.localIntReg) movRegReg(d, local.localIntReg);
      finishResult(t, d);
      return;
    }
    if (local.localXmmReg >= 0) {
      storeFloatResult(t, local.localXmmReg, floatWidth(type));
      return;
    }
    frameSlotOperand(l);
  } else {
    addressOperand(in.a, rax, rcx);
  }
  if (isFloat(type) && f.tempXmmReg >= 0) {
    accessMemory(codegenState.addr, MemAccess::LoadFloat, f.tempXmmReg, floatWidth(type));
    return;
  }
  int d = destReg(t);
  if (isFloat(type))
    accessMemory(codegenState.addr, MemAccess::Load, d, floatWidth(type));  // the bit pattern
  else if (isInteger(type))
    accessMemory(codegenState.addr, typeSigned(type) ? MemAccess::LoadSigned : MemAccess::Load, d,
                 static_cast<int>(typeBits(type)));
  else
    accessMemory(codegenState.addr, MemAccess::LoadSigned, d, 64);
  finishResult(t, d);
}

void selectStore(const IrInstr& in) {
  CodegenState& cg = codegenState;
  if (in.b >= 0 && in.b == cg.skipStoreTemp) {
    // The value was computed straight into the local's register.
    cg.skipStoreTemp = kNoTemp;
    return;
  }
  const TempFacts& value = tempFacts(in.b);
  int w = storeWidth(in.type);
  SymbolId l = tempFacts(in.a).foldedLocal;
  if (l >= 0) {
    const LocalFacts& local = localFacts(l);
    if (local.localIntReg >= 0) {
      int r = local.localIntReg;
      if (value.immFolded) {
        movRegImm(r, truncConst(value.immValue, in.type), false);
      } else {
        int g = loadTemp(in.b, rdx);
        if (g != r) movRegReg(r, g);
      }
      return;
    }
    if (local.localXmmReg >= 0) {
      loadFloatInto(local.localXmmReg, in.b, w);
      return;
    }
    frameSlotOperand(l);
  } else {
    addressOperand(in.a, rcx, r8);
  }
  if (value.immFolded)
    accessMemory(cg.addr, MemAccess::StoreImm, -1, w, value.immValue);
  else if (value.tempXmmReg < 0)
    accessMemory(cg.addr, MemAccess::Store, loadTemp(in.b, rdx), w);
  else
    accessMemory(cg.addr, MemAccess::StoreFloat, value.tempXmmReg, w);
}

// Copies of up to kUnrolledCopyLimit bytes read and write through the registers that already
// hold the two addresses (rcx/rdx only for an address that is spilled or in rax, the data
// register) in 8-byte pieces and then at most one piece each of 4, 2 and 1 bytes; longer ones
// loop over 8-byte pieces with the addresses in rcx and rdx.
void selectCopyMemory(const IrInstr& in) {
  CodegenState& cg = codegenState;
  int64_t n = in.imm;
  int src = rcx;
  int dst = rdx;
  if (n > kUnrolledCopyLimit) {
    loadTempInto(rcx, in.b);
    loadTempInto(rdx, in.a);
    cg.copyLoopCounter++;
    const char* loop =
        saveText(formatText(".%s.cp%lld", cg.fn->name, static_cast<long long>(cg.copyLoopCounter)));
    movRegImm(r8, n / 8, false);
    defineLabel(loop);
    loadMem(rax, rcx, 0, 64, true);
    storeMem(rdx, 0, rax, 64);
    aluRegImm("add", rcx, 8);
    aluRegImm("add", rdx, 8);
    aluRegImm("sub", r8, 1);
    jccLabel(Cond::Ne, loop);
    n %= 8;
  } else {
    src = loadTemp(in.b, rcx);
    if (src == rax) {
      movRegReg(rcx, rax);
      src = rcx;
    }
    dst = loadTemp(in.a, rdx);
    if (dst == rax) {
      movRegReg(rdx, rax);
      dst = rdx;
    }
  }
  int64_t off = 0;
  for (; off + 8 <= n; off += 8) {
    loadMem(rax, src, off, 64, true);
    storeMem(dst, off, rax, 64);
  }
  for (int width = 32; width >= 8; width /= 2) {
    if (n - off < width / 8) continue;
    loadMem(rax, src, off, width, false);
    storeMem(dst, off, rax, width);
    off += width / 8;
  }
}

}  // namespace sop
