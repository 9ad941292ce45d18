// The typed, linear IR: one module of functions, each a flat list of instructions over
// numbered temps. Control flow uses named labels that are instructions themselves; there are
// no basic blocks and no SSA property (the lowering of ?:, 그리고/또는 and 혹은 writes one temp
// on two paths). The lowering builds the module once; the code generator and the dump read it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/symbols.h"
#include "checker/types.h"

namespace sop {

struct TempTag;
using Temp = StrongId<TempTag>;             // index into IrFunction::tempTypes; -1: none
using Temp32 = StrongId<TempTag, int32_t>;  // a temp in a 32-bit field
constexpr Temp kNoTemp{};

// Does the instruction write `dest`? 호출 of a function without a result does not.
enum class IrResult : uint8_t { None, Always, Optional };
// How an instruction reads its `a` or `b` field: not at all, always a temp, or a temp or -1
// (반환 without a value, 호출 through a name).
enum class IrRead : uint8_t { None, Temp, OptionalTemp };

// The opcode table. X(member, value, result, reads a, reads b, operand text of the dump).
// The member is the dump word (a 라벨 prints the label itself). The operand text follows the
// word, its leading space included; its fields: %a %b temps, {imm} {name} {name2} {type}
// {operation}, and the per-op forms {const} (signed or unsigned by the result type), {fbits}
// (hex pattern by the result width), {callee} (name or temp a), {args} (argument temps) and
// {ret} (" %a" when a is set, else nothing).
// clang-format off
#define SOP_IR_OPS(X)                                                       \
  X(상수, 1, Always, None, None, " {const}")                               \
  X(실수상수, 2, Always, None, None, " {fbits}")                           \
  X(문자열, 3, Always, None, None, " #{imm}")                              \
  X(지역주소, 4, Always, None, None, " {name}")                            \
  X(전역주소, 5, Always, None, None, " {name}")                            \
  X(함수주소, 6, Always, None, None, " {name}")                            \
  X(복사, 7, Always, Temp, None, " %a")                                    \
  X(적재, 8, Always, Temp, None, " %a")                                    \
  X(저장, 9, None, Temp, Temp, " %a <- %b : {type}")                       \
  X(오프셋, 10, Always, Temp, None, " %a + {imm}")                         \
  X(원소주소, 11, Always, Temp, Temp, " %a + %b * {imm}")                  \
  X(이항, 12, Always, Temp, Temp, " {operation} %a %b")                    \
  X(비교, 13, Always, Temp, Temp, " {operation} %a %b : {type}")           \
  X(부호반전, 14, Always, Temp, None, " %a")                               \
  X(비트반전, 15, Always, Temp, None, " %a")                               \
  X(논리부정, 16, Always, Temp, None, " %a : {type}")                      \
  X(변환, 17, Always, Temp, None, " {operation} %a")                       \
  X(호출, 18, Optional, OptionalTemp, None, " {callee}({args})")           \
  X(라벨, 19, None, None, None, "")                                        \
  X(점프, 20, None, None, None, " {name}")                                 \
  X(분기, 21, None, Temp, None, " %a ? {name} : {name2}")                  \
  X(반환, 22, None, OptionalTemp, None, "{ret}")                           \
  X(가변인자, 23, Always, Temp, None, " %a")                               \
  X(복사메모리, 24, None, Temp, Temp, " %a <- %b : {imm}")                 \
  X(교체, 25, None, Temp, None, " {name} <- %a")
// clang-format on

enum class IrOp : uint8_t {
#define SOP_IR_ENUM(member, value, result, readsA, readsB, operands) member = value,
  SOP_IR_OPS(SOP_IR_ENUM)
#undef SOP_IR_ENUM
};

struct IrOpInfo {
  const char* word;  // the dump word: the member's name (a label prints itself instead)
  IrResult result;
  IrRead readsA;
  IrRead readsB;
  const char* operands;  // the dump's operand text, see SOP_IR_OPS
};

constexpr int64_t kIrOpCount = 25;
// Facts of one opcode; `op` must be a member of IrOp.
const IrOpInfo& irOpInfo(IrOp op);

// The operation of a 이항, 비교 or 변환: X(member, dump word). The lowering picks it by the
// operand types (signed, unsigned or float forms); the dump prints the word. The float forms
// of the bitwise operators and shifts are listed so that every operator has a row, though the
// checker lets none of them through.
// clang-format off
#define SOP_IR_OPERATIONS(X)                                                \
  X(Add, "add") X(Sub, "sub") X(Mul, "mul")                                 \
  X(Sdiv, "sdiv") X(Udiv, "udiv") X(Srem, "srem") X(Urem, "urem")           \
  X(And, "and") X(Or, "or") X(Xor, "xor")                                   \
  X(Shl, "shl") X(Lshr, "lshr") X(Ashr, "ashr")                             \
  X(Fadd, "fadd") X(Fsub, "fsub") X(Fmul, "fmul") X(Fdiv, "fdiv")           \
  X(Frem, "frem") X(Fand, "fand") X(For, "for") X(Fxor, "fxor")             \
  X(Fshl, "fshl") X(Fshr, "fshr")                                           \
  X(Eq, "eq") X(Ne, "ne") X(Lt, "lt") X(Gt, "gt") X(Le, "le") X(Ge, "ge")   \
  X(Ult, "ult") X(Ugt, "ugt") X(Ule, "ule") X(Uge, "uge")                   \
  X(Feq, "feq") X(Fne, "fne") X(Flt, "flt") X(Fgt, "fgt") X(Fle, "fle")     \
  X(Fge, "fge")                                                             \
  X(Sext, "sext") X(Zext, "zext") X(Trunc, "trunc")                         \
  X(Sitofp, "sitofp") X(Uitofp, "uitofp") X(Fptosi, "fptosi")               \
  X(Fpext, "fpext") X(Fptrunc, "fptrunc")
// clang-format on

enum class IrOperation : uint8_t {
  None,  // not a 이항, 비교 or 변환
#define SOP_IR_OPERATION_ENUM(member, word) member,
  SOP_IR_OPERATIONS(SOP_IR_OPERATION_ENUM)
#undef SOP_IR_OPERATION_ENUM
};

#define SOP_IR_OPERATION_COUNT(member, word) +1
constexpr int64_t kIrOperationCount = 0 SOP_IR_OPERATIONS(SOP_IR_OPERATION_COUNT);
#undef SOP_IR_OPERATION_COUNT

// The dump word of `operation` ("" for None).
const char* irOperationName(IrOperation operation);
// The float forms of 이항 and 비교: fadd ... fshr, feq ... fge.
bool isFloatOperation(IrOperation operation);
// sdiv, udiv, srem, urem.
bool isIntegerDivision(IrOperation operation);
// shl, lshr, ashr.
bool isIntegerShift(IrOperation operation);
// The operation is one of `set`.
inline bool isOneOf(IrOperation operation, std::initializer_list<IrOperation> set) {
  for (IrOperation o : set)
    if (o == operation) return true;
  return false;
}

// One instruction, 48 bytes: the opcode, the two flags and the operation in one byte each, temps,
// the type and the argument run in 32 bits (a function has fewer than 2^31 temps and the program
// fewer than 2^31 arguments), the constant and the names in 64. 분기 is the one instruction with a
// second name and it has no constant, so the two share their place.
struct IrInstr {
  IrInstr() = default;
  IrInstr(IrOp o) : op(o) {}  // NOLINT: IrInstr{IrOp::반환} reads as the instruction it makes

  IrOp op;
  int8_t isExternal = 0;   // 호출 or 함수주소 names an imported function
  int8_t wideLiteral = 0;  // 상수 from a literal beyond the signed 64-bit range
  IrOperation operation = IrOperation::None;  // 이항, 비교 and 변환 only
  Temp32 dest;                                // -1: none, as for a and b
  Temp32 a;
  Temp32 b;
  TypeId32 type;          // stored type, operand type, or the callee's function type
  int32_t argStart = -1;  // first argument of a 호출 in IrModule::argPool
  int32_t argCount = 0;
  union {
    int64_t imm = 0;    // constant, bit pattern, string index, symbol id, offset, ...
    const char* name2;  // 분기 only: the label it takes when `a` is zero
  };
  const char* name = nullptr;  // label, callee or variable name
};
static_assert(sizeof(IrInstr) == 48, "an IR instruction stays 48 bytes");

// A call the inliner replaced by a copy of the callee's body, as a debugger needs to know it:
// the body's instructions [first, end) and the callee's locals that were copied for it.
struct IrInlinedCall {
  SymbolId callee = kNoSymbol;
  NodeId call = kNoNode;
  int64_t first = 0;
  int64_t end = 0;
  int64_t firstLocal = 0;  // into IrFunction::inlinedLocals
  int64_t localCount = 0;
};

struct IrFunction {
  SymbolId symbol = kNoSymbol;
  const char* name = nullptr;
  std::vector<IrInstr> instrs;  // always ends with a 반환 without a value
  // Per instruction, the syntax node it was lowered from (-1: none), so that the code
  // generator can map machine code back to source positions. Kept beside `instrs` rather
  // than in IrInstr: only the position table reads it. Empty for functions built by hand.
  std::vector<NodeId> instrNodes;
  std::vector<TypeId> tempTypes;
  int64_t labelCounter = 0;
  // The hidden result parameter (if any), the parameters, then every local of the body.
  std::vector<SymbolId> locals;
  int64_t paramCount = 0;  // leading `locals` that are parameters, hidden result included
  int64_t maxCallArgs = 0;
  bool isVariadic = false;
  TypeId returnType = kNoType;       // -1 for 공허 and for a return through the hidden result
  SymbolId resultLocal = kNoSymbol;  // "__결과", or -1
  // Only with debug information (--디버그), and empty when nothing was inlined: the calls
  // expanded in this function; by instruction, the node in the callee that an instruction of
  // an expanded body was lowered from (-1 elsewhere; instrNodes holds the call's, where a
  // fault is reported); the callee's locals copied for the calls, as (copy, original).
  std::vector<IrInlinedCall> inlinedCalls;
  std::vector<NodeId> inlinedNodes;
  std::vector<std::pair<SymbolId, SymbolId>> inlinedLocals;
};

// Interned string literals may hold zero bytes, so they are kept with their length.
constexpr int64_t kStringTableLimit = 8192;

struct IrModule {
  std::vector<IrFunction> functions;
  std::vector<Temp> argPool;
  std::vector<std::string_view> stringTable;  // texts in the text arena
  std::unordered_map<std::string_view, int64_t> stringIndex;
  std::vector<SymbolId> externs;  // one symbol per import name
  std::unordered_map<std::string_view, int64_t> externIndex;
  std::vector<SymbolId> globals;  // initial values live in the symbols
  SymbolId entrySymbol = kNoSymbol;
};

// The labels a 탈출 or 계속 jumps to; a 갈래 pushes a pair of nulls.
struct IrLoopLabels {
  const char* continueLabel;
  const char* breakLabel;
};

// All state of the IR stage: the module and the counters and stacks of the function being
// lowered. `resetIr` makes it new, so tests can lower several programs in one process.
struct IrState {
  IrModule module;
  int64_t current = -1;             // index of the function being built, or -1
  int64_t hiddenLocalCounter = 0;   // numbers "__%s%lld" locals, per function
  int64_t inlinedLocalCounter = 0;  // numbers "%s.%s.%lld" locals, per calling function
  std::vector<IrLoopLabels> loopStack;
  std::vector<const char*> switchStack;
  // The current function's instructions grow in this buffer, which keeps its capacity from
  // function to function; endFunction leaves the function an exact-size copy.
  std::vector<IrInstr> scratchInstrs;
  std::vector<NodeId> scratchNodes;
  // The node that appended instructions are attributed to: the innermost statement or
  // expression being lowered, or the call an inlined body replaces.
  NodeId currentNode = kNoNode;
  // The function being lowered gets the checked build's extra checks (--검사 in a function of
  // the program's own files; the library relies on wrapping arithmetic).
  bool runtimeChecks = false;
  // While functions are lowered on demand, a literal past the string table's limit is only
  // noted: the error belongs to the literal that lowering in declaration order reaches.
  bool stringLimitDeferred = false;
  bool stringLimitReached = false;
};

extern IrState irState;
inline IrModule& irModule() { return irState.module; }
void resetIr();

// ---- Construction: everything appends to the current function. ----

// Appends an empty function, makes it current and returns its index.
int64_t beginFunction(SymbolId symbol, const char* name);
IrFunction& currentFunction();
// Clears the current function (its instruction list is trimmed to its size).
void endFunction();

Temp newTemp(TypeId type);
TypeId tempType(Temp t);
// ".<function>.<base><n>", n the function's label counter after incrementing it.
const char* newLabel(const char* base);
// The index of `text` in the string table, appending it if new.
int64_t internString(std::string_view text);

void appendInstr(const IrInstr& instr);

// Sets irState.currentNode for its lifetime (lowering nests these by statement and expression).
class SourceNodeScope {
 public:
  explicit SourceNodeScope(NodeId id) : saved_(irState.currentNode) { irState.currentNode = id; }
  ~SourceNodeScope() { irState.currentNode = saved_; }
  SourceNodeScope(const SourceNodeScope&) = delete;
  SourceNodeScope& operator=(const SourceNodeScope&) = delete;

 private:
  NodeId saved_;
};

// The value-producing appends return their result temp, a new temp of `type`.
Temp emitConst(TypeId type, int64_t value, bool wideLiteral = false);
Temp emitFloatConst(TypeId type, uint64_t bits);
Temp emitString(int64_t stringIndex);
Temp emitLocalAddress(TypeId type, SymbolId variable);
Temp emitGlobalAddress(TypeId type, SymbolId variable);
Temp emitFunctionAddress(TypeId type, const char* name, bool isExternal);
void emitCopy(Temp dest, Temp a);
Temp emitLoad(TypeId type, Temp address);
void emitStore(Temp address, Temp value, TypeId storedType);
Temp emitOffset(TypeId type, Temp base, int64_t offset);
Temp emitElementAddress(TypeId type, Temp base, Temp index, int64_t elementSize);
Temp emitBinary(TypeId type, IrOperation operation, Temp a, Temp b);
Temp emitCompare(IrOperation comparison, Temp a, Temp b, TypeId operandType);
Temp emitNegate(TypeId type, Temp a);
Temp emitComplement(TypeId type, Temp a);
Temp emitLogicalNot(Temp a, TypeId operandType);
Temp emitConvert(TypeId type, IrOperation conversion, Temp a);
// A call by `name` (or through temp `callee` when `name` is null) with the arguments placed
// in the module's argument pool; `dest` is -1 for a call without a result. Raises the
// function's maxCallArgs.
void emitCall(Temp dest, const char* name, Temp callee, bool isExternal, TypeId functionType,
              const std::vector<Temp>& args);
void emitLabel(const char* label);
void emitJump(const char* label);
void emitBranch(Temp condition, const char* ifTrue, const char* ifFalse);
void emitReturn(Temp value);
Temp emitVarArg(Temp index);
void emitCopyMemory(Temp destination, Temp source, int64_t byteCount);
void emitSwap(const char* function, Temp newAddress);

// 복사메모리 of T's size for aggregate T (`value` is then an address), else 저장.
void storeValue(Temp address, Temp value, TypeId type);

// ---- Reading ----

// The DLL that provides an import name (the import catalogue's choice). The dump takes it as
// a parameter because the catalogue lives in the image stage, which builds on this one.
using DllNameFor = const char* (*)(const char* importName);

// The whole module in the dump format.
std::string dumpIr(DllNameFor dllFor);
// One function's part of the dump (its head line, locals and instructions).
std::string dumpFunction(const IrFunction& function);

// Consistency of the module for tests: every operand temp defined before its use, every label
// defined once in the program, every jump and branch to a label of its function, arguments
// inside the pool, 지역주소 only of the function's listed locals, each function ending with a
// 반환 without a value. Returns "" or the first fault found.
std::string verifyModule();
std::string verifyFunction(const IrFunction& function);

// ---- Lowering and inlining ----

// Is the node in a file of the standard library (below its folder's 표준/)?
bool inLibrary(NodeId id);

// Builds the module from the checked program; inlines small functions unless hotSwap is set.
void lowerModule();
// Builds the module of an executable from the functions it needs: the entry function, the
// functions named `roots` (what the start stub calls) and, through them, every function a
// lowered one calls by name or takes the address of; then inlines small functions. The
// functions left out are those that code generation would skip and that could not report
// anything there. False, with nothing usable built, where only lowerModule keeps every
// report as it is (under hotSwap, without an entry function, near the string-table limit).
bool lowerNeededFunctions(std::span<const char* const> roots);

// The same functions, lowered for a code generator that takes them one at a time: the entry
// function and the functions named `roots` first, then, first lowered first, whatever a taken
// function names. A function is handed out with its calls inlined, after every function it
// names is lowered; once its code is made, its IR can go. The module's function list then
// holds the functions in the order they were lowered.
class FunctionsOnDemand {
 public:
  FunctionsOnDemand();
  ~FunctionsOnDemand();
  // Starts the module (externs and globals); false where lowerNeededFunctions would be.
  bool start(std::span<const char* const> roots);
  // The module index of the next function, or -1 when every needed function was handed out
  // (or a literal went past the string table, which boundTheRest then says).
  int64_t next();
  // Frees the IR of a function handed out (its name stays). When a later function calls it
  // and may take its body (the inliner, or the code generator's copies where
  // `copiedByCallers`), it is lowered and inlined again, for that function only. The
  // functions that a handed-out function calls are inlined before it is handed out.
  void release(int64_t index, bool copiedByCallers);
  // The function's place in symbolTable.definedFunctions, or -1 (the start stub).
  int64_t declarationIndex(int64_t index) const;
  // After the last function: the functions never lowered whose frame might not fit the
  // stack go to `unsure` (by declaration index), and false means that the string table might
  // overflow, where only lowering everything in declaration order keeps the report.
  bool boundTheRest(std::vector<int64_t>& unsure);
  // Lowers function `declarationIndex` too, and what it names, on the next calls of next().
  void need(int64_t declarationIndex);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// Small straight-line functions: no branch, label, call, 가변인자 or 복사메모리, no aggregate
// parameter or result, at most 12 instructions, the first 반환 among the last two.
bool isInlinable(const IrFunction& function);
// Expands direct calls of inlinable functions in place (lowerModule skips it under hotSwap).
void inlineCalls();
// The inlinable functions by name, as module indices in declaration order.
using InlineCandidates = std::unordered_map<std::string_view, std::vector<int64_t>>;
// Expands the direct calls of function `caller` (a module index) to the candidates in place.
void inlineCallsIn(int64_t caller, const InlineCandidates& byName);

}  // namespace sop
