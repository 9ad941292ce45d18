// Where the machine code came from: for every emitted function its code range and name, and
// for every stretch of its code the source position it was generated for. Filled while the
// functions are emitted (generateFunction), read by the image writer, which stores it as the
// position table that the runtime reads to say where a program failed.
#pragma once
#include <cstdint>
#include <vector>

#include "ir/ir.h"

namespace sop {

// From `offset` on (up to the next entry of the same function) the code belongs to this place.
struct CodeLine {
  int64_t offset;  // in codeBuf
  int64_t line;
  int64_t column;
};

struct CodeFunction {
  const char* name;
  int64_t fileIndex;  // into sourceFilePaths(); -1 for code the compiler made up
  int64_t start;      // offsets in codeBuf
  int64_t end;
  int64_t firstLine;  // its entries in sourceMap.lines
  int64_t lineCount;
  // Code offsets (from start) just after `push rbp` and after `mov rbp, rsp`: before the
  // second, rbp still holds the caller's frame. 0 when the function sets up no frame pointer.
  int64_t rbpPushed = 0;
  int64_t frameReady = 0;
};

struct SourceMap {
  std::vector<CodeFunction> functions;  // in code order
  std::vector<CodeLine> lines;
};

extern SourceMap sourceMap;

void resetSourceMap();
// At a function's label, after the analyses: opens its record.
void beginSourceFunction(const IrFunction& fn);
// Can the program be stopped inside this instruction's code: a memory access that may fault
// (not one of a frame slot or a global), a division, or a call (whose return address a stack
// walk meets)? Only these positions are ever looked up, so the map holds no others.
bool canStopAt(const IrInstr& in);
// Before the code of one IR instruction: the node it was lowered from (-1 keeps the position
// that holds).
void noteSourceNode(NodeId id);
// From the prologue: where rbp has been pushed and where it has become the frame pointer.
void noteFramePointer(int64_t pushedEnd, int64_t readyEnd);
// After its last byte.
void endSourceFunction();

}  // namespace sop
