// The source map is one entry per change of position, not per instruction: a statement's
// code usually shares one line and column for many instructions.
#include "codegen/source_map.h"

#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "parser/node.h"

namespace sop {

SourceMap sourceMap;

namespace {
// Per temp of the function being emitted: does it hold the address of a global (a 전역주소,
// its only definition)? A global is always mapped, so a load or store through such a temp
// cannot stop the program and needs no entry.
std::vector<char> globalAddressTemps;

bool holdsGlobalAddress(Temp t) {
  return t >= 0 && t.value() < static_cast<int64_t>(globalAddressTemps.size()) &&
         globalAddressTemps[t.value()];
}
}  // namespace

void resetSourceMap() {
  sourceMap = SourceMap();
  globalAddressTemps.clear();
}

bool canStopAt(const IrInstr& in) {
  switch (in.op) {
    case IrOp::적재:
    case IrOp::저장:
      // A variable's own frame slot and a global are always there.
      return in.a < 0 || (tempFacts(in.a).foldedLocal < 0 && !holdsGlobalAddress(in.a));
    case IrOp::복사메모리:
    case IrOp::호출:
    case IrOp::가변인자: return true;
    case IrOp::이항: return isIntegerDivision(in.operation);
    default: return false;
  }
}

void beginSourceFunction(const IrFunction& fn) {
  globalAddressTemps.assign(fn.tempTypes.size(), 0);
  for (const IrInstr& in : fn.instrs)
    if (in.op == IrOp::전역주소 && in.dest >= 0 &&
        in.dest.value() < static_cast<int64_t>(fn.tempTypes.size()) &&
        tempFacts(in.dest).defCount == 1)
      globalAddressTemps[in.dest.value()] = 1;
  int64_t file = -1;
  if (fn.symbol >= 0 && symbolAt(fn.symbol).declNode >= 0)
    file = node(symbolAt(fn.symbol).declNode).fileIndex;
  sourceMap.functions.push_back(CodeFunction{fn.name, file, codeLength(), codeLength(),
                                             static_cast<int64_t>(sourceMap.lines.size()), 0});
}

void noteSourceNode(NodeId id) {
  if (id < 0 || sourceMap.functions.empty()) return;
  CodeFunction& f = sourceMap.functions.back();
  const Node& n = node(id);
  CodeLine here{codeLength(), n.line, n.column};
  if (f.lineCount > 0) {
    CodeLine& last = sourceMap.lines.back();
    if (last.line == here.line && last.column == here.column) return;
    // The instruction before emitted no code: its position never applies.
    if (last.offset == here.offset) {
      last = here;
      return;
    }
  }
  sourceMap.lines.push_back(here);
  f.lineCount++;
}

void noteFramePointer(int64_t pushedEnd, int64_t readyEnd) {
  if (sourceMap.functions.empty()) return;
  CodeFunction& f = sourceMap.functions.back();
  f.rbpPushed = pushedEnd - f.start;
  f.frameReady = readyEnd - f.start;
}

void endSourceFunction() {
  if (!sourceMap.functions.empty()) sourceMap.functions.back().end = codeLength();
}

}  // namespace sop
