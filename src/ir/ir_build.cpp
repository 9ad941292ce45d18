// Construction of the IR: the state of the stage, temps, labels, the string table and one
// append operation per opcode. Every append goes to the current function.
#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/text_arena.h"

namespace sop {

// Keeps one global module under construction and the index of the function that receives
// instructions. Callers open a function with beginFunction, make temps and labels, append
// instructions, and close it with endFunction; the appends reach their target through
// currentFunction. Emitters that yield a value get their destination from appendWithResult and
// then fill the remaining fields through lastInstr, so nothing may be appended between the two.
// Call arguments and strings live in module-wide tables, and instructions refer to them by
// position.
IrState irState;

// Strings, call arguments and the scratch buffer go too, so indices and references taken earlier
// are no longer valid.
void resetIr() { irState = IrState(); }

int64_t beginFunction(SymbolId symbol, const char* name) {
  IrFunction function;
  function.symbol = symbol;
  function.name = name;
  irState.module.functions.push_back(std::move(function));
  irState.current = static_cast<int64_t>(irState.module.functions.size()) - 1;
  irState.scratchInstrs.clear();
  irState.scratchNodes.clear();
  irState.module.functions.back().instrs.swap(irState.scratchInstrs);
  irState.module.functions.back().instrNodes.swap(irState.scratchNodes);
  return irState.current;
}

IrFunction& currentFunction() {
  if (irState.current < 0) internalError("IR을 쌓을 현재 함수가 없습니다");
  return irState.module.functions[irState.current];
}

void endFunction() {
  if (irState.current < 0) return;
  // Growing by doubling leaves up to half of a list unused; the module keeps every function
  // until code generation, so each keeps only what it holds.
  std::vector<IrInstr>& instrs = irState.module.functions[irState.current].instrs;
  std::vector<IrInstr> exact(instrs.begin(), instrs.end());
  instrs.swap(exact);
  if (exact.capacity() > irState.scratchInstrs.capacity()) irState.scratchInstrs.swap(exact);
  std::vector<NodeId>& nodes = irState.module.functions[irState.current].instrNodes;
  std::vector<NodeId> exactNodes(nodes.begin(), nodes.end());
  nodes.swap(exactNodes);
  if (exactNodes.capacity() > irState.scratchNodes.capacity())
    irState.scratchNodes.swap(exactNodes);
  irState.current = -1;
}

Temp newTemp(TypeId type) {
  IrFunction& f = currentFunction();
  f.tempTypes.push_back(type);
  return Temp{f.tempTypes.size() - 1};
}

TypeId tempType(Temp t) { return currentFunction().tempTypes[t]; }

const char* newLabel(const char* base) {
  IrFunction& f = currentFunction();
  // The counter is shared by all bases of a function: if the third label of `main` has base `if`,
  // it becomes ".main.if3".
  f.labelCounter++;
  // ".%s.%s%lld" without printf or a heap text: functions make many labels.
  std::string_view name = f.name, kind = base;
  // Two dots plus at most 20 characters for a 64-bit decimal with its sign. No terminator is
  // counted, since saveText receives the length. The example above needs 2 + 4 + 2 + 20 = 28 bytes
  // and stays on the stack.
  size_t length = 2 + name.size() + kind.size() + 20;
  char small[128];
  std::unique_ptr<char[]> large(length > sizeof small ? new char[length] : nullptr);
  char* text = large ? large.get() : small;
  char* end = text;
  *end++ = '.';
  end = std::copy(name.begin(), name.end(), end);
  *end++ = '.';
  end = std::copy(kind.begin(), kind.end(), end);
  end = std::to_chars(end, text + length, f.labelCounter).ptr;
  // Instructions hold only the pointer, so the text must move to the arena before the local
  // buffers go away.
  return saveText(text, static_cast<size_t>(end - text));
}

// Equal texts share one index, so an index identifies the content and not the place where a
// literal was used.
int64_t internString(std::string_view text) {
  IrModule& m = irState.module;
  auto found = m.stringIndex.find(text);
  if (found != m.stringIndex.end()) return found->second;
  // The key must outlive the caller's text, so the arena copy is the one stored.
  std::string_view saved(saveText(text), text.size());
  int64_t index = static_cast<int64_t>(m.stringTable.size());
  m.stringTable.push_back(saved);
  m.stringIndex.emplace(saved, index);
  return index;
}

void appendInstr(const IrInstr& instr) {
  IrFunction& f = currentFunction();
  f.instrs.push_back(instr);
  f.instrNodes.push_back(irState.currentNode);
}

namespace {
IrInstr& append(IrOp op) {
  IrFunction& f = currentFunction();
  f.instrs.push_back(IrInstr{op});
  f.instrNodes.push_back(irState.currentNode);
  return f.instrs.back();
}

Temp appendWithResult(IrOp op, TypeId type, Temp a = kNoTemp, Temp b = kNoTemp) {
  Temp dest = newTemp(type);
  IrInstr& in = append(op);
  in.dest = dest;
  in.a = a;
  in.b = b;
  return dest;
}

IrInstr& lastInstr() { return currentFunction().instrs.back(); }
}  // namespace

Temp emitConst(TypeId type, int64_t value, bool wideLiteral) {
  Temp t = appendWithResult(IrOp::상수, type);
  lastInstr().imm = value;
  lastInstr().wideLiteral = wideLiteral ? 1 : 0;
  return t;
}

// The bits are an encoded pattern, not a number to convert: 1.0 as a double arrives as
// 0x3FF0000000000000 and is stored in the signed field unchanged.
Temp emitFloatConst(TypeId type, uint64_t bits) {
  Temp t = appendWithResult(IrOp::실수상수, type);
  lastInstr().imm = static_cast<int64_t>(bits);
  return t;
}

Temp emitString(int64_t stringIndex) {
  Temp t = appendWithResult(IrOp::문자열, kString);
  lastInstr().imm = stringIndex;
  return t;
}

Temp emitLocalAddress(TypeId type, SymbolId variable) {
  Temp t = appendWithResult(IrOp::지역주소, type);
  // The symbol id is what verification looks up in the function's locals; the name serves for
  // text.
  lastInstr().imm = variable;
  lastInstr().name = symbolAt(variable).name;
  return t;
}

Temp emitGlobalAddress(TypeId type, SymbolId variable) {
  Temp t = appendWithResult(IrOp::전역주소, type);
  lastInstr().imm = variable;
  lastInstr().name = symbolAt(variable).name;
  return t;
}

Temp emitFunctionAddress(TypeId type, const char* name, bool isExternal) {
  Temp t = appendWithResult(IrOp::함수주소, type);
  lastInstr().name = name;
  lastInstr().isExternal = isExternal ? 1 : 0;
  return t;
}

// The destination comes from the caller, so a temp can be written more than once, for instance by
// two branches that join.
void emitCopy(Temp dest, Temp a) {
  IrInstr& in = append(IrOp::복사);
  in.dest = dest;
  in.a = a;
}

Temp emitLoad(TypeId type, Temp address) { return appendWithResult(IrOp::적재, type, address); }

void emitStore(Temp address, Temp value, TypeId storedType) {
  IrInstr& in = append(IrOp::저장);
  in.a = address;
  in.b = value;
  // A store has no result temp whose type could give the width, so the instruction carries the
  // type itself.
  in.type = storedType;
}

Temp emitOffset(TypeId type, Temp base, int64_t offset) {
  Temp t = appendWithResult(IrOp::오프셋, type, base);
  lastInstr().imm = offset;
  return t;
}

Temp emitElementAddress(TypeId type, Temp base, Temp index, int64_t elementSize) {
  Temp t = appendWithResult(IrOp::원소주소, type, base, index);
  lastInstr().imm = elementSize;
  return t;
}

Temp emitBinary(TypeId type, IrOperation operation, Temp a, Temp b) {
  Temp t = appendWithResult(IrOp::이항, type, a, b);
  lastInstr().operation = operation;
  return t;
}

Temp emitCompare(IrOperation comparison, Temp a, Temp b, TypeId operandType) {
  Temp t = appendWithResult(IrOp::비교, kBool, a, b);
  lastInstr().operation = comparison;
  lastInstr().type = operandType;
  return t;
}

Temp emitNegate(TypeId type, Temp a) { return appendWithResult(IrOp::부호반전, type, a); }

Temp emitComplement(TypeId type, Temp a) { return appendWithResult(IrOp::비트반전, type, a); }

Temp emitLogicalNot(Temp a, TypeId operandType) {
  Temp t = appendWithResult(IrOp::논리부정, kBool, a);
  lastInstr().type = operandType;
  return t;
}

Temp emitConvert(TypeId type, IrOperation conversion, Temp a) {
  Temp t = appendWithResult(IrOp::변환, type, a);
  lastInstr().operation = conversion;
  return t;
}

void emitCall(Temp dest, const char* name, Temp callee, bool isExternal, TypeId functionType,
              const std::vector<Temp>& args) {
  IrModule& m = irState.module;
  IrFunction& f = currentFunction();
  int64_t argStart = static_cast<int64_t>(m.argPool.size());
  m.argPool.insert(m.argPool.end(), args.begin(), args.end());
  IrInstr& in = append(IrOp::호출);
  in.dest = dest;
  in.name = name;
  in.a = name ? kNoTemp : callee;
  in.isExternal = isExternal ? 1 : 0;
  in.type = functionType;
  in.argStart = argStart;
  in.argCount = static_cast<int64_t>(args.size());
  f.maxCallArgs = std::max<int64_t>(f.maxCallArgs, in.argCount);
}

void emitLabel(const char* label) { append(IrOp::라벨).name = label; }

void emitJump(const char* label) { append(IrOp::점프).name = label; }

// Neither outcome falls through: both labels must be given, even if one follows directly.
void emitBranch(Temp condition, const char* ifTrue, const char* ifFalse) {
  IrInstr& in = append(IrOp::분기);
  in.a = condition;
  in.name = ifTrue;
  in.name2 = ifFalse;
}

// kNoTemp gives a return without a value, the form that must end every function.
void emitReturn(Temp value) { append(IrOp::반환).a = value; }

Temp emitVarArg(Temp index) { return appendWithResult(IrOp::가변인자, kInteger, index); }

void emitCopyMemory(Temp destination, Temp source, int64_t byteCount) {
  IrInstr& in = append(IrOp::복사메모리);
  in.a = destination;
  in.b = source;
  in.imm = byteCount;
}

void emitSwap(const char* function, Temp newAddress) {
  IrInstr& in = append(IrOp::교체);
  in.name = function;
  in.a = newAddress;
}

void storeValue(Temp address, Temp value, TypeId type) {
  // For an aggregate, `value` is the address of its bytes, so the contents are copied; a plain
  // store would write the address itself.
  if (isAggregate(type))
    emitCopyMemory(address, value, typeAt(type).size);
  else
    emitStore(address, value, type);
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Ir, resetIr);
}  // namespace

}  // namespace sop
