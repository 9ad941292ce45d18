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

// A new row where the line changes; a row at the same offset replaces the one before, whose
// instruction emitted no code.
void addRow(int64_t offset, int64_t line, int64_t column, bool force) {
  DebugFunction& f = debugFacts.functions.back();
  if (f.rowCount > 0) {
    CodeLine& last = debugFacts.rows.back();
    if (last.offset == offset) {
      last.line = line;
      last.column = column;
      return;
    }
    if (last.line == line && !force) return;
  }
  debugFacts.rows.push_back(CodeLine{offset, line, column});
  f.rowCount++;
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

// Where local `s` lives, from the register allocation and the frame layout of the function
// just emitted.
DebugVariable describeVariable(SymbolId s, bool isParameter) {
  const LocalFacts& f = localFacts(s);
  DebugVariable v{s, isParameter, VariableHome::None};
  v.byAddress = f.holdsAddress;
  const Candidate* c = f.localCandIndex >= 0 ? &codegenState.candidates[f.localCandIndex] : nullptr;
  bool hasInterval = c && c->start >= 0;
  if (f.localIntReg >= 0 || f.localXmmReg >= 0) {
    if (!hasInterval) return v;
    v.home = VariableHome::Register;
    v.inXmm = f.localXmmReg >= 0;
    v.reg = v.inXmm ? f.localXmmReg : f.localIntReg;
  } else if (f.frameOffset != 0) {
    v.home = VariableHome::Frame;
    v.frameOffset = f.frameOffset;
    // A parameter keeps its home slot; another local with an interval shares its slot.
    hasInterval = hasInterval && !isParameter;
  } else {
    return v;
  }
  if (hasInterval) {
    const std::vector<int64_t>& at = debugFacts.instrOffsets;
    int64_t last = static_cast<int64_t>(at.size()) - 1;
    v.start = at[std::min(c->start, last)];
    v.end = at[std::min(lastRead(s, c->end) + 1, last)];
  }
  return v;
}

}  // namespace

void beginDebugFunction(const IrFunction& fn) {
  if (!debugInfo) return;
  int64_t file = fileOfFunction(fn);
  debugFacts.instrOffsets.clear();
  if (!fn.name) return;
  int64_t here = codeLength();
  debugFacts.functions.push_back(DebugFunction{
      fn.symbol, fn.name, file, here, here, -1, static_cast<int64_t>(debugFacts.rows.size()), 0,
      static_cast<int64_t>(debugFacts.variables.size()), 0});
  if (file < 0) return;  // the start routine: its name and code range, but no lines
  const Node& head = node(symbolAt(fn.symbol).declNode);
  addRow(here, head.line, head.column, true);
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
  if (nodeId >= 0) {
    const Node& n = node(nodeId);
    addRow(codeLength(), n.line, n.column, first);
  } else if (first) {
    const CodeLine& last = debugFacts.rows.back();
    addRow(codeLength(), last.line, last.column, true);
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
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Codegen, resetDebugFacts);
}  // namespace

}  // namespace sop
