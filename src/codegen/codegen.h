// Code generation of one IR function: the use analyses and register allocation, the frame
// and the calling convention, and instruction selection straight into codeBuf.
//
// Every value is a 64-bit word: integers narrower than 64 bits stay sign- or zero-extended
// by their type, a float lives in an xmm register or as its bit pattern in an integer
// register or an 8-byte slot, and an aggregate is only ever present as its address.
//
// All tables of the function being emitted live in `codegenState`; they are rebuilt for
// each function. The per-symbol part is sized once for all symbols of the program.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/registers.h"
#include "ir/ir.h"

namespace sop {

// ---- Register sets of the Windows x64 convention ----

constexpr int argRegs[4] = {rcx, rdx, r8, r9};
// The allocatable registers, all callee-saved, so values kept in them survive calls.
constexpr int intRegs[7] = {rbx, rsi, rdi, r12, r13, r14, r15};
constexpr int xmmRegs[10] = {xmm6, xmm7, xmm8, xmm9, xmm10, xmm11, xmm12, xmm13, xmm14, xmm15};
constexpr int kIntRegCount = 7;
constexpr int kXmmRegCount = 10;
// Caller-saved registers that no instruction uses as scratch, for values that no call
// clobbers: r10, r11, xmm4 and xmm5 carry nothing between instructions (r11 is loaded with an
// indirect call's target after the arguments); r9, xmm2 and xmm3 also carry arguments, so a
// value there must not be overwritten by an argument before it is read (see allows() in
// regalloc.cpp), nor be a parameter that another parameter's move could overwrite.
constexpr int callerIntRegs[3] = {r10, r11, r9};
constexpr int callerXmmRegs[4] = {xmm4, xmm5, xmm2, xmm3};
constexpr int kCallerIntRegCount = 3;
constexpr int kCallerXmmRegCount = 4;

// ---- Per-function tables ----

// What the analyses know about one temp (initial values as for a fresh function).
struct TempFacts {
  int64_t useCount = 0;
  int64_t defCount = 0;
  int64_t lastUse = -1;    // index of the last instruction that uses the temp
  bool immFolded = false;  // a 상수 encoded as an immediate in its one user
  int64_t immValue = 0;
  SymbolId foldedLocal = kNoSymbol;  // a 지역주소 folded into its one load or store
  bool accTemp = false;              // handed to the very next emitted instruction in rax
  int64_t addrFold = -1;             // the 오프셋/원소주소 folded into its one load or store
  int tempIntReg = -1;
  int tempXmmReg = -1;
  SymbolId tempLocalAlias = kNoSymbol;  // a load that simply names a local's register or slot
  SymbolId readsLocal = kNoSymbol;  // a load used once, before the local can change: reads it there
  int argumentOf = -1;              // computed straight into argument register i of the next call
  int64_t candIndex = -1;
  int64_t tempSlot = 0;  // rbp-relative offset of its shared 8-byte spill slot, 0: none
};

// What the analyses know about one local or parameter, indexed by symbol id.
struct LocalFacts {
  int localIntReg = -1;
  int localXmmReg = -1;
  bool promotable = false;
  bool holdsAddress = false;  // an aggregate parameter: its slot holds the caller's copy's address
  int64_t localCandIndex = -1;
  int64_t frameOffset = 0;  // rbp-relative
};

// A value that may be given a register: a promotable local or a temp.
struct Candidate {
  bool isLocal;
  int64_t id;    // symbol id or temp number, by isLocal (local() and temp() read it)
  bool isFloat;  // the register class
  int64_t start = -1;
  int64_t end = -1;
  int regIndex = -1;          // index into intRegs or xmmRegs, past them into the caller-saved
                              // lists; -1 for memory
  bool crossesCall = false;   // a call lies strictly inside the interval
  bool reachesCall = false;   // a call lies inside or at its end (reads it as an argument)
  bool callTarget = false;    // the address an indirect call goes to
  bool startsAtDef = false;   // defined by the instruction at start, not read there
  bool liveAfterEnd = false;  // live out of the block that its interval ends in
  int64_t weight = 0;         // uses and definitions, ten times more per enclosing loop
  // The two readings of `id`, which holds either so that one list sorts both kinds.
  SymbolId local() const { return SymbolId{id}; }
  Temp temp() const { return Temp{id}; }
};

// The memory operand of the current load or store.
struct AddrMode {
  int base = -1;
  int index = -1;
  int scale = 1;
  int64_t disp = 0;
};

struct CodegenState {
  const IrFunction* fn = nullptr;
  std::vector<TempFacts> temps;
  std::vector<LocalFacts> locals;  // by symbol id
  std::vector<Candidate> candidates;
  int savedIntCount = 0;
  int savedXmmCount = 0;
  int64_t frameSize = 0;
  // Emission state of instruction selection.
  Temp raxTemp = kNoTemp;
  Temp skipStoreTemp = kNoTemp;
  Cond pendingCc = Cond::None;
  Temp pendingCcTemp = kNoTemp;
  // The comparison whose 0/1 value was just made, with its flags still live (A or Ae for
  // ordered float comparisons), for a copy of it that ends a 그리고/또는 operand.
  Cond flagsCc = Cond::None;
  Temp flagsTemp = kNoTemp;
  int64_t copyLoopCounter = 0;
  AddrMode addr;
  std::unordered_map<std::string_view, int64_t> labelIndex;     // label -> instruction, on demand
  std::unordered_map<std::string_view, int64_t> labelUses;      // jumps and branches naming it
  std::unordered_map<std::string_view, int64_t> labelBypassed;  // ... sent past it instead
  int64_t deadBranch = -1;  // a join branch that no edge reaches any more: emits nothing
  // The order of emission (loop_layout.cpp): instruction indices, and entryJump markers for
  // the jump into a rotated loop's test; emitPosition gives each instruction's place in it.
  // Both are empty for a function without loops, emitted in its own order.
  std::vector<int64_t> emitOrder;
  std::vector<int64_t> emitPosition;
};

extern CodegenState codegenState;

// The frame of one emitted function, as data for whoever describes the code afterwards (unwind
// tables, line tables, the frame-size benchmark). The prologue is `push rbp; mov rbp, rsp`,
// one push per saved integer register (intRegs order), the stack adjustment (with page
// probes) and the saves of the xmm registers at xmmSaveOffset; it ends at prologueEnd, before
// the parameters are moved. Offsets are in codeBuf.
struct FrameRecord {
  const char* name;
  int64_t codeStart;
  int64_t prologueEnd;
  int64_t codeEnd;
  int savedIntCount;
  int savedXmmCount;
  int64_t frameSize;  // bytes from rbp down to rsp after the prologue
  // Stack one activation takes: the frame, saved rbp and the return address.
  int64_t stackBytes() const { return frameSize + 16; }
};
// One record per generated function, in code order; reset with the code generator.
extern std::vector<FrameRecord> frameRecords;

// Makes the state new (tests run several compilations in one process).
void resetCodegen();
// Sizes the per-symbol tables for every symbol id below `count`.
void sizeSymbolTables(int64_t count);
// Makes `fn` current with fresh per-temp tables and fresh entries for its locals.
void beginCodegenFunction(const IrFunction& fn);

inline TempFacts& tempFacts(Temp t) { return codegenState.temps[t]; }
inline LocalFacts& localFacts(SymbolId s) { return codegenState.locals[s]; }
inline TypeId typeOfTemp(Temp t) { return codegenState.fn->tempTypes[t]; }
inline const IrInstr& instrAt(int64_t i) { return codegenState.fn->instrs[i]; }

// Does v fit a sign-extended 32-bit immediate or displacement?
inline bool fitsImm32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// ---- Use sets: the operands an instruction reads ----

// Calls `visit(temp)` for every operand that counts as a use of `in` (the same set drives the
// use counts, lastUse and liveness): the operands the opcode table says it reads, and a call's
// arguments. 교체's operand is not counted: it is computed by the instruction just before it
// and read in place.
template <class Visit>
void forEachUse(const IrInstr& in, Visit&& visit) {
  if (in.op == IrOp::교체) return;
  if (in.op == IrOp::호출) {
    const std::vector<Temp>& pool = irModule().argPool;
    for (int64_t k = 0; k < in.argCount; k++) visit(pool[in.argStart + k]);
    if (!in.name && in.a >= 0) visit(in.a);
    return;
  }
  const IrOpInfo& info = irOpInfo(in.op);
  if (info.readsA != IrRead::None && in.a >= 0) visit(in.a);
  if (info.readsB != IrRead::None && in.b >= 0) visit(in.b);
}

// ---- Register allocation and operand folding ----

// Use and definition counts, immediate folding and local-address folding.
void analyzeUses(const IrFunction& fn);
// Accumulator temps, address folding and promotable locals.
void analyzeSecond(const IrFunction& fn);
// Liveness over basic blocks and linear scan over the callee-saved registers.
void allocateRegisters(const IrFunction& fn);
// The next instruction after i that emits code of its own (folded constants and folded local
// addresses emit none), or -1.
int64_t nextEmitted(int64_t i);
bool isCandidate(Temp t);
// Fills every candidate's start and end (liveness over the function's basic blocks).
void computeIntervals(const IrFunction& fn);
// May candidates p and q share a register although their intervals touch? Yes when p's last
// use is the instruction that defines q: every instruction reads its operands before it
// writes its result.
bool handsOver(const Candidate& p, const Candidate& q);
// "" or a description of the first two candidates of one class that share a register while
// their intervals overlap. For tests.
std::string verifyAllocation();

// ---- Inlining (inline_calls.cpp) ----

// The function to generate for `fn`: `fn` itself, or `expanded` made from it, in which direct
// calls of small functions are replaced by copies of their bodies.
const IrFunction& withInlinedCalls(const IrFunction& fn, IrFunction& expanded);
// With debug information: the caller's temp that holds the argument of a copied body's
// parameter, for the stand-in `copy` of that parameter in IrFunction::inlinedLocals; else -1.
Temp argumentStandingFor(SymbolId copy);
// Could a caller's code take a copy of g's body? Then g's IR must stay until every caller is
// generated.
bool mayBeCopiedIntoCallers(const IrFunction& g);
// Forgets the module that the copies were taken from (a new module is being generated).
void resetInlineTables();

// ---- Frames and calls ----

void generateFunction(const IrFunction& fn);
void layoutFrame(const IrFunction& fn);
void emitPrologue(const IrFunction& fn);
void emitEpilogue();
void lowerCall(const IrInstr& in);
void lowerReturn(const IrInstr& in);
void lowerVarArg(const IrInstr& in);
inline int64_t xmmSaveOffset(int64_t i) { return -8 * codegenState.savedIntCount - 16 * i - 16; }

// ---- Loop layout ----

// Plans codegenState.emitOrder for the function (after register allocation): the function's
// own order, except that a loop whose test cannot be repeated at its jump back is rotated,
// its test moved after the body, so that each iteration ends in one conditional branch; where
// the test stood, one jump enters the loop at its test.
void planEmitOrder(const IrFunction& fn);
// An emitOrder entry for the jump to the label at instruction `head`, and its reverse.
constexpr int64_t entryJump(int64_t head) { return -2 - head; }
constexpr bool isEntryJump(int64_t entry) { return entry <= -2; }
constexpr int64_t entryJumpHead(int64_t entry) { return -2 - entry; }
// The 분기 ending the loop test at label index `head` when that test may be emitted again at
// the jump back (isel.cpp), else -1.
int64_t repeatableTest(int64_t head);

// ---- Instruction selection ----

// Fills codegenState.labelIndex and labelUses for the current function, once.
void indexLabels();

// The machine code of instruction number `index` of the current function.
void selectInstruction(int64_t index);

// Value access, shared by instruction selection and the frame and call code.
int floatWidth(TypeId t);
int tempReg(Temp t);
bool inRaxOnly(Temp t);
int loadTemp(Temp t, int scratch);
void loadTempInto(int reg, Temp t);
void loadFloatInto(int xmm, Temp t, int width);
int floatOperand(Temp t, int scratchXmm, int width);
int floatDest(Temp t);
void storeFloatResult(Temp t, int xmm, int width);
struct RegPair {
  int first;
  int second;
};
RegPair loadTwo(Temp a, Temp b, int ra, int rb);
int destReg(Temp t);
void finishResult(Temp t, int reg);
void normalizeInt(int reg, TypeId type);
int64_t truncConst(int64_t v, TypeId type);
Cond condName(IrOperation irCompare);

// Memory operands of loads and stores, in codegenState.addr.
void addressOperand(Temp t, int ra, int rb);

// One load or store of `width` bits at the addressing form `m` (base + disp, or with an index
// register base + index * scale + disp): into or from general register or xmm register `reg`,
// or of the immediate `imm`.
enum class MemAccess { Load, LoadSigned, LoadFloat, Store, StoreFloat, StoreImm };
void accessMemory(const AddrMode& m, MemAccess access, int reg, int width, int64_t imm = 0);

// The selection of the larger instructions, one function each.
void selectBinary(const IrInstr& in);
void selectCompare(const IrInstr& in);
void selectConvert(const IrInstr& in);
void selectLoad(const IrInstr& in);
void selectStore(const IrInstr& in);
void selectCopyMemory(const IrInstr& in);
// Is a division or remainder `op` (sdiv, srem, udiv, urem) by the constant `divisor` done
// without a divide instruction? Never for 0, nor for a 64-bit signed -1 (idiv faults there).
bool dividesByConstantWell(IrOperation op, int64_t divisor, TypeId resultType);
// Such a division; the result is left in rax, not yet extended by the result type.
void divideByConstant(const IrInstr& in, int64_t divisor);

}  // namespace sop
