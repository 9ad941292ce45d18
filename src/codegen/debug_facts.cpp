#include "codegen/debug_facts.h"

#include <algorithm>
#include <cstring>

#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "parser/node.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"

namespace sop {

DebugFacts debugFacts;

namespace {

void resetDebugFacts() { debugFacts = DebugFacts(); }

// Code the compiler made up (the start routine) has no source to show.
int64_t fileOfFunction(const IrFunction& fn) {
  if (fn.symbol < 0 || symbolAt(fn.symbol).declNode < 0) return -1;
  return node(symbolAt(fn.symbol).declNode).fileIndex;
}

// Is a function being described (the last one, until it ends)?
bool describing() {
  return debugInfo && !debugFacts.functions.empty() && debugFacts.functions.back().end < 0;
}

// A new row where the line (or the file) changes; a row at the same offset replaces the one
// before, whose instruction emitted no code.
void addRow(int64_t offset, const Node& at, bool force) {
  DebugFunction& f = debugFacts.functions.back();
  DebugRow row{offset, at.fileIndex, at.line, at.column};
  bool kept = debugFacts.lastRowKept;
  debugFacts.lastRowKept = false;
  if (f.rowCount > 0) {
    DebugRow& last = debugFacts.rows.back();
    if (last.offset == offset && !kept) {
      last = row;
      return;
    }
    if (last.line == row.line && last.fileIndex == row.fileIndex && !force) return;
  }
  debugFacts.rows.push_back(row);
  f.rowCount++;
}

// Where an inlined body begins, its call's line gets a row of its own, kept even when the body's
// first row has the same offset: a breakpoint on the line of the call finds it there.
void noteInlinedCallStart(int64_t index) {
  const std::vector<IrInlinedCall>& calls = codegenState.fn->inlinedCalls;
  size_t& next = debugFacts.nextInlinedCall;
  while (next < calls.size() && calls[next].first < index) next++;
  if (next >= calls.size() || calls[next].first != index || calls[next].call < 0) return;
  addRow(codeLength(), node(calls[next].call), true);
  debugFacts.lastRowKept = true;
}

// Variables the user cannot name are left out: the hidden result and the locals that an
// inlined body brought along (their names are made up from the callee's).
bool isNamedVariable(const IrFunction& fn, SymbolId s) {
  const Symbol& symbol = symbolAt(s);
  return s != fn.resultLocal && symbol.declNode >= 0 && symbol.name &&
         std::strchr(symbol.name, '.') == nullptr;
}

// The last instruction that reads local `s`: the end of its interval, or later where a load
// of it needs no code and the instruction after it reads the local's register in its place.
int64_t lastRead(SymbolId s, int64_t intervalEnd) {
  int64_t last = intervalEnd;
  for (const TempFacts& t : codegenState.temps)
    if (t.tempLocalAlias == s) last = std::max(last, t.lastUse);
  return last;
}

// Puts v in the register (integer or xmm, -1 for neither) or else the frame slot (0 for
// none); false when there is neither.
bool placeVariable(DebugVariable& v, int intReg, int xmmReg, int64_t frameOffset) {
  if (intReg >= 0 || xmmReg >= 0) {
    v.home = VariableHome::Register;
    v.inXmm = xmmReg >= 0;
    v.reg = v.inXmm ? xmmReg : intReg;
    return true;
  }
  if (frameOffset == 0) return false;
  v.home = VariableHome::Frame;
  v.frameOffset = frameOffset;
  return true;
}

// The home holds v from the code of instruction `first` to the end of instruction `last`.
void holdOver(DebugVariable& v, int64_t first, int64_t last) {
  const std::vector<int64_t>& at = debugFacts.instrOffsets;
  int64_t end = static_cast<int64_t>(at.size()) - 1;
  v.start = at[std::min(first, end)];
  v.end = at[std::min(last + 1, end)];
}

// Where local `s` lives, from the register allocation and the frame layout of the function
// just emitted.
DebugVariable describeVariable(SymbolId s, bool isParameter) {
  const LocalFacts& f = localFacts(s);
  DebugVariable v{s, s, isParameter, VariableHome::None};
  v.byAddress = f.holdsAddress;
  const Candidate* c = f.localCandIndex >= 0 ? &codegenState.candidates[f.localCandIndex] : nullptr;
  bool hasInterval = c && c->start >= 0;
  bool inRegister = f.localIntReg >= 0 || f.localXmmReg >= 0;
  if (inRegister && !hasInterval) return v;
  if (!placeVariable(v, f.localIntReg, f.localXmmReg, f.frameOffset)) return v;
  // A parameter keeps its home slot; another local with an interval shares its slot.
  if (!inRegister) hasInterval = hasInterval && !isParameter;
  if (hasInterval) holdOver(v, c->start, lastRead(s, c->end));
  return v;
}

// Where the argument temp `t` of a copied body lives: its register or spill slot over its
// live interval, or nowhere (a constant folded into its users).
DebugVariable describeArgument(SymbolId copy, Temp t) {
  DebugVariable v{copy, copy, true, VariableHome::None};
  const TempFacts& f = tempFacts(t);
  if (f.tempLocalAlias >= 0) return describeVariable(f.tempLocalAlias, false);
  if (f.candIndex < 0 || codegenState.candidates[f.candIndex].start < 0) return v;
  const Candidate& c = codegenState.candidates[f.candIndex];
  if (placeVariable(v, f.tempIntReg, f.tempXmmReg, f.tempSlot)) holdOver(v, c.start, c.end);
  return v;
}

// An expanded call with code of its own, and the callee's parameters and locals copied for it.
void noteInlinedCall(const IrFunction& fn, const IrInlinedCall& call) {
  const std::vector<int64_t>& at = debugFacts.instrOffsets;
  int64_t last = static_cast<int64_t>(at.size()) - 1;
  int64_t start = at[std::min(call.first, last)];
  int64_t end = at[std::min(call.end, last)];
  if (start >= end || call.callee < 0 || symbolAt(call.callee).declNode < 0) return;
  DebugInlinedCall record{
      call.callee, call.call, start, end, static_cast<int64_t>(debugFacts.variables.size()), 0};
  for (int64_t k = call.firstLocal; k < call.firstLocal + call.localCount; k++) {
    auto [copy, original] = fn.inlinedLocals[k];
    if (symbolAt(original).declNode < 0) continue;
    // The copy is a local of the caller: it has no home slot of a parameter.
    Temp argument = argumentStandingFor(copy);
    DebugVariable v =
        argument >= 0 ? describeArgument(copy, argument) : describeVariable(copy, false);
    v.declared = original;
    if (argument >= 0) v.byAddress = isAggregate(symbolAt(original).type);
    v.isParameter = symbolAt(original).storage == StorageClass::Param;
    debugFacts.variables.push_back(v);
    record.variableCount++;
  }
  debugFacts.inlinedCalls.push_back(record);
}

}  // namespace

void beginDebugFunction(const IrFunction& fn) {
  if (!debugInfo) return;
  int64_t file = fileOfFunction(fn);
  debugFacts.instrOffsets.clear();
  debugFacts.nextInlinedCall = 0;
  debugFacts.lastRowKept = false;
  if (!fn.name) return;
  int64_t here = codeLength();
  debugFacts.functions.push_back(DebugFunction{
      fn.symbol, fn.name, file, here, here, -1, static_cast<int64_t>(debugFacts.rows.size()), 0,
      static_cast<int64_t>(debugFacts.variables.size()), 0,
      static_cast<int64_t>(debugFacts.inlinedCalls.size()), 0});
  if (file < 0) return;  // the start routine: its name and code range, but no lines
  const Node& head = node(symbolAt(fn.symbol).declNode);
  addRow(here, head, true);
}

void noteDebugInstruction(int64_t index, NodeId nodeId) {
  if (!debugInfo) return;
  std::vector<int64_t>& at = debugFacts.instrOffsets;
  at.resize(static_cast<size_t>(index) + 1, codeLength());
  at[static_cast<size_t>(index)] = codeLength();
  if (!describing()) return;
  DebugFunction& f = debugFacts.functions.back();
  if (f.fileIndex < 0) return;
  // The body begins with the first instruction: a row of its own, even on the head's line, so
  // that a debugger stopping at the function stops after its prologue.
  bool first = index == 0;
  if (first) f.bodyStart = codeLength();
  // An inlined body's code is on the callee's lines.
  noteInlinedCallStart(index);
  if (first && debugFacts.lastRowKept) first = false;  // the call's row starts the body
  const std::vector<NodeId>& inlined = codegenState.fn->inlinedNodes;
  if (index < static_cast<int64_t>(inlined.size()) && inlined[index] >= 0) nodeId = inlined[index];
  if (nodeId >= 0) {
    addRow(codeLength(), node(nodeId), first);
  } else if (first) {
    DebugRow last = debugFacts.rows.back();
    last.offset = codeLength();
    debugFacts.rows.push_back(last);
    f.rowCount++;
  }
}

void endDebugFunction(const IrFunction& fn) {
  if (!debugInfo) return;
  std::vector<int64_t>& at = debugFacts.instrOffsets;
  at.push_back(codeLength());
  if (!describing()) return;
  // The instructions' code may have moved up when the jumps were sized.
  for (size_t i = 0; i + 1 < at.size(); i++) at[i] = movedCodeOffset(at[i]);
  DebugFunction& f = debugFacts.functions.back();
  for (int64_t i = f.firstRow; i < f.firstRow + f.rowCount; i++)
    debugFacts.rows[i].offset = movedCodeOffset(debugFacts.rows[i].offset);
  f.bodyStart = at.size() > 1 ? at[0] : codeLength();
  f.end = codeLength();
  if (f.fileIndex < 0) return;
  for (int64_t k = 0; k < static_cast<int64_t>(fn.locals.size()); k++) {
    SymbolId s = fn.locals[k];
    if (!isNamedVariable(fn, s)) continue;
    debugFacts.variables.push_back(describeVariable(s, k < fn.paramCount));
    f.variableCount++;
  }
  for (const IrInlinedCall& call : fn.inlinedCalls) noteInlinedCall(fn, call);
  f.inlinedCount = static_cast<int64_t>(debugFacts.inlinedCalls.size()) - f.firstInlined;
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Codegen, resetDebugFacts);
}  // namespace

}  // namespace sop
