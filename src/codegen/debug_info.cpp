/*
 * Turns a function's register and frame assignments into flat records for a debugger. Functions
 * and variables go into two program-wide vectors, and each function refers to its variables as one
 * contiguous run, by first index and count. Its source map record must be the newest one when it
 * is recorded, and a reset clears both vectors together so the indexes keep matching.
 */
#include "codegen/debug_info.h"

#include <cstring>

#include "codegen/codegen.h"
#include "codegen/source_map.h"
#include "parser/node.h"

namespace sop {

std::vector<DebugFunction> debugFunctions;
std::vector<DebugVariable> debugVariables;

void resetDebugInfo() {
  debugFunctions.clear();
  debugVariables.clear();
}

namespace {

// DWARF numbers of the registers a value can be kept in.
int64_t dwarfRegister(int reg, bool isXmm) {
  // DWARF numbers xmm0 as 17 and orders the low integer registers its own way: machine number 1
  // (rcx) becomes 2.
  if (isXmm) return 17 + reg;
  static constexpr int64_t kInt[16] = {0, 2, 1, 3, 7, 6, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};
  return kInt[reg & 15];
}

// Names the user wrote: not the compiler's hidden locals ("__조각1", "__결과") or the locals
// of an inlined body ("몫.c.1").
bool userName(const char* name) {
  return name && std::strncmp(name, "__", 2) != 0 && !std::strchr(name, '.');
}

}  // namespace

void recordDebugFunction(const IrFunction& fn) {
  DebugFunction record{static_cast<int64_t>(sourceMap.functions.size()) - 1, 0, fn.returnType,
                       static_cast<int64_t>(debugVariables.size()), 0};
  if (fn.symbol >= 0 && symbolAt(fn.symbol).declNode >= 0)
    record.line = node(symbolAt(fn.symbol).declNode).line;
  for (size_t k = 0; k < fn.locals.size(); k++) {
    SymbolId s = fn.locals[k];
    const Symbol& sym = symbolAt(s);
    if (!userName(sym.name)) continue;
    const LocalFacts& f = localFacts(s);
    // The parameter test uses k, the position in fn.locals, so skipped names do not shift it.
    DebugVariable v{sym.name, sym.type, static_cast<int64_t>(k) < fn.paramCount,
                    sym.declNode >= 0 ? node(sym.declNode).line : 0, DebugPlace::None, 0};
    if (f.localIntReg >= 0) {
      v.place = DebugPlace::Register;
      v.where = dwarfRegister(f.localIntReg, false);
    } else if (f.localXmmReg >= 0) {
      v.place = DebugPlace::Register;
      v.where = dwarfRegister(f.localXmmReg, true);
    } else if (f.frameOffset != 0) {
      // Offset 0 counts as no slot, leaving the place None.
      v.place = DebugPlace::Frame;
      v.where = f.frameOffset;
    }
    debugVariables.push_back(v);
    record.variableCount++;
  }
  debugFunctions.push_back(record);
}

}  // namespace sop
