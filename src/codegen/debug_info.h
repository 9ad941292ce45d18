// What the debug information (--디버그 / -g) needs from code generation beyond the source map:
// each function's parameters and locals with their types and where they live. Recorded by
// generateFunction once the frame is laid out, only when debugInfo is set.
#pragma once
#include <cstdint>
#include <vector>

#include "ir/ir.h"

namespace sop {

enum class DebugPlace {
  None,      // no fixed place for the whole function (a value in a shared spill slot)
  Frame,     // at rbp + offset
  Register,  // in one register for the whole function (DWARF register number in `where`)
};

struct DebugVariable {
  const char* name;
  TypeId type;
  bool isParam;
  int64_t line;  // of its declaration; 0 when unknown
  DebugPlace place;
  int64_t where;
};

struct DebugFunction {
  int64_t sourceFunction;  // index into sourceMap.functions
  int64_t line;            // of the function's head
  TypeId returnType;       // -1 when it returns nothing (or through a hidden result)
  int64_t firstVariable;   // into debugVariables
  int64_t variableCount;
};

extern std::vector<DebugFunction> debugFunctions;
extern std::vector<DebugVariable> debugVariables;

void resetDebugInfo();
// The variables of `fn`, the function whose source record was opened last.
void recordDebugFunction(const IrFunction& fn);

}  // namespace sop
