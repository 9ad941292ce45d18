// What a debugger needs to know about the emitted code, gathered only when the image is to
// carry debug information (--디버그): for every function a line row at each change of source
// line (the position table keeps only the places that can stop the program; a debugger
// wants every statement), and for every parameter and local where its value lives. The
// image writer turns these into DWARF (image/dwarf.h).
//
// The facts are taken after a function's jumps have been sized, so every offset is final.
#pragma once
#include <cstdint>
#include <vector>

#include "codegen/source_map.h"
#include "ir/ir.h"

namespace sop {

enum class VariableHome {
  None,      // no place holds it (never read or written, so never given one)
  Frame,     // a slot at frameOffset from rbp
  Register,  // intRegs/xmmRegs number `reg` (`inXmm` says which file)
};

struct DebugVariable {
  SymbolId symbol;
  SymbolId declared;  // whose declaration names it: itself, or the original of an inlined copy
  bool isParameter;
  VariableHome home;
  int64_t frameOffset = 0;
  int reg = -1;
  bool inXmm = false;
  // The home holds the value's address, not the value: a struct, array, slice or result
  // parameter (the caller's copy).
  bool byAddress = false;
  // Code offsets between which the home holds the value; start -1: the whole function. A
  // register, or a spill slot shared with other values, holds it only over its live range.
  int64_t start = -1;
  int64_t end = -1;
};

// One line row: from `offset` on, the code belongs to this place. In the body of an inlined call
// the place is in the callee, which may lie in another file.
struct DebugRow {
  int64_t offset;
  int64_t fileIndex;
  int64_t line;
  int64_t column;
};

// A call the inliner expanded: the callee, where it was called from, the code of its body.
struct DebugInlinedCall {
  SymbolId callee;
  NodeId call;
  int64_t start, end;                    // code offsets
  int64_t firstVariable, variableCount;  // its copied parameters and locals
};

struct DebugFunction {
  SymbolId symbol;
  const char* name;
  int64_t fileIndex;  // into sourceFilePaths(); -1 for code of no source file
  int64_t start;      // code offsets: the function, and its body after the prologue and the
  int64_t bodyStart;  // moves of the parameters into place
  int64_t end;
  int64_t firstRow, rowCount;            // in debugFacts.rows
  int64_t firstVariable, variableCount;  // in debugFacts.variables: parameters, then locals
  int64_t firstInlined, inlinedCount;    // in debugFacts.inlinedCalls
};

struct DebugFacts {
  // In code order. A function the compiler made up (the start routine) has fileIndex -1, a
  // name and a code range, and no rows or variables.
  std::vector<DebugFunction> functions;
  std::vector<DebugRow> rows;
  std::vector<DebugVariable> variables;
  std::vector<DebugInlinedCall> inlinedCalls;
  // Of the function being emitted: the code offset where each instruction's code begins,
  // and one more for the end of the last.
  std::vector<int64_t> instrOffsets;
  size_t nextInlinedCall = 0;  // the first of its inlined calls whose body has not begun
  bool lastRowKept = false;    // the last row stays even if the next one has its offset
};

extern DebugFacts debugFacts;

// All three do nothing unless debugInfo is set.
// At the function's label, before its prologue.
void beginDebugFunction(const IrFunction& fn);
// Before the code of instruction `index`, lowered from `nodeId` (-1: none).
void noteDebugInstruction(int64_t index, NodeId nodeId);
// After the function's jumps have been sized, while its register and frame facts still hold.
void endDebugFunction(const IrFunction& fn);

}  // namespace sop
