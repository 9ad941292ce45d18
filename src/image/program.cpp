// Code generation of the whole program: the start stub first (so the entry point is offset 0
// of .text), then the module's functions in order with no gaps, then the patches between
// functions and the .data image.
#include "image/program.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "codegen/source_map.h"
#include "image/imports.h"
#include "image/pe_writer.h"
#include "image/position_table.h"
#include "lexer/diagnostics.h"
#include "platform/round_up.h"
#include "platform/settings.h"

namespace sop {

namespace {

// The analyses, register allocation and frame layout of a function, without its code: what
// layoutFrame reports about a frame too large is then reported as if it were emitted.
void runFrameLayout(const IrFunction& fn) {
  beginCodegenFunction(fn);
  analyzeUses(fn);
  analyzeSecond(fn);
  allocateRegisters(fn);
  layoutFrame(fn);
  codegenState.fn = nullptr;
}

// Taking a function's address: the code address, known once every function is emitted.
void resolveFunctionFixups() {
  for (const Fixup& fixup : codeFixups) {
    if (fixup.kind != FixupFunction) continue;
    int64_t target = labelOffset(fixup.name);
    if (target < 0) internalError("함수 라벨 없음: %s", fixup.name ? fixup.name : "");
    patchU32(codeBuf, fixup.position, static_cast<uint64_t>(target - fixup.position - 4));
  }
}

void putGlobalValue(const Symbol& g, TypeId type, int64_t offset) {
  if (std::strcmp(g.name, positionTableGlobal) == 0 && typeSize(type) == 8) {
    // The library reads the position table through this global; the writer stores the
    // table's address here.
    dataFixups.push_back(Fixup{offset, FixupPositionTable, nullptr, 0});
    putZeros(dataBuf, 8);
    return;
  }
  switch (g.initKind) {
    case kInitString:
      // The writer stores the literal's absolute address here.
      dataFixups.push_back(Fixup{offset, FixupString, nullptr, g.initValue});
      putZeros(dataBuf, 8);
      return;
    case kInitFloat:
      if (typeBits(type) == 64) {
        putU64(dataBuf, static_cast<uint64_t>(g.initValue));
      } else {
        float single = static_cast<float>(std::bit_cast<double>(g.initValue));
        putU32(dataBuf, std::bit_cast<uint32_t>(single));
      }
      return;
    case kInitInteger: {
      int64_t bits = isInteger(type) ? typeBits(type) : 64;
      putLittleEndian(dataBuf, static_cast<uint64_t>(g.initValue), static_cast<int>(bits / 8));
      return;
    }
    default: putZeros(dataBuf, std::max<int64_t>(typeSize(type), 1));
  }
}

int64_t globalAlign(const TypeRecord& type) {
  return std::min<int64_t>(std::max<int64_t>(type.align, 1), 16);
}

// .data follows the code (and .rdata) in an image of less than maxImageSize bytes. The first
// global that would end past that is refused before any byte of .data is made, so that a
// huge array costs neither time nor memory.
void checkGlobalsFit() {
  int64_t end = 0;
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    const TypeRecord& type = typeAt(g.type);
    int64_t size = std::max<int64_t>(type.size, 1);
    int64_t offset = roundUp(end, globalAlign(type));
    if (offset > maxImageSize - textRva - codeLength() - size) {
      const char* name = g.declNode >= 0 && node(g.declNode).text ? node(g.declNode).text : g.name;
      errorAtNode(g.declNode,
                  "변수 '%s'이(가) 너무 큽니다 — 실행 파일 이미지는 %lld바이트까지 쓸 수 있습니다",
                  name, static_cast<long long>(maxImageSize));
    }
    end = offset + size;
  }
}

// A global whose bytes all start as zero takes no room in the file: it goes to the zero tail
// of .data, which the loader fills.
bool startsAsZero(const Symbol& g) {
  if (std::strcmp(g.name, positionTableGlobal) == 0) return false;
  switch (g.initKind) {
    case kInitNone: return true;
    case kInitInteger:
    case kInitFloat: return g.initValue == 0;  // 0 and +0.0
    default: return false;
  }
}

// The globals with an initial value, in declaration order, into dataBuf.
void layoutInitialisedGlobals() {
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (startsAsZero(g)) continue;
    const TypeRecord& type = typeAt(g.type);
    int64_t offset = roundUp(dataBuf.length, globalAlign(type));
    padTo(dataBuf, offset);
    globalOffsets[g.name] = offset;
    putGlobalValue(g, g.type, offset);
  }
}

// The globals that start as zero, in declaration order, behind everything in dataBuf.
void layoutZeroGlobals() {
  int64_t end = dataBuf.length;
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (!startsAsZero(g)) continue;
    const TypeRecord& type = typeAt(g.type);
    int64_t offset = roundUp(end, globalAlign(type));
    globalOffsets[g.name] = offset;
    end = offset + std::max<int64_t>(type.size, 1);
  }
  dataZeroLength = end - dataBuf.length;
}

// One 8-byte slot per function, holding its code address at load time; calls go through it
// and 교체 rewrites it.
void layoutSwapTable() {
  auto addSlot = [](const char* name) {
    swapSlotOffsets[name] = dataBuf.length;
    dataFixups.push_back(Fixup{dataBuf.length, FixupSwapEntry, name, 0});
    putZeros(dataBuf, 8);
  };
  addSlot(entryLabel);
  const std::vector<IrFunction>& functions = irModule().functions;
  for (const IrFunction& f : functions)
    if (std::strcmp(f.name, entryLabel) != 0) addSlot(f.name);
}

// The functions an executable needs: the entry function and, through it, every function that
// a reached function calls by name or takes the address of. Under hotSwap any function can
// be swapped in, so all of them are reached.
std::vector<char> reachedFunctions(const IrModule& m, int64_t entry) {
  int64_t count = static_cast<int64_t>(m.functions.size());
  std::vector<char> reached(count, hotSwap ? 1 : 0);
  if (hotSwap) return reached;
  std::unordered_map<std::string_view, int64_t> byName;
  byName.reserve(count);
  for (int64_t i = 0; i < count; i++) byName.try_emplace(m.functions[i].name, i);
  std::vector<int64_t> work{entry};
  reached[entry] = 1;
  while (!work.empty()) {
    const IrFunction& f = m.functions[work.back()];
    work.pop_back();
    for (const IrInstr& in : f.instrs) {
      bool namesFunction =
          (in.op == IrOp::호출 || in.op == IrOp::함수주소) && in.name && !in.isExternal;
      if (!namesFunction) continue;
      auto found = byName.find(in.name);
      if (found == byName.end() || reached[found->second]) continue;
      reached[found->second] = 1;
      work.push_back(found->second);
    }
  }
  return reached;
}

// A function that is not emitted still has its frame laid out when it could be too large for
// the stack, so that a program reports the same errors whichever of its functions it calls.
// Below the bound (every local and temp in its own slot, all registers saved, the largest
// alignment between slots) the frame always fits and nothing needs to run.
void checkFrameOfUnemitted(const IrFunction& fn) {
  constexpr int64_t kSureToFit = 0x100000 - 0x1000 - 65536 - 16;  // as in layoutFrame
  int64_t bound = 8 * 7 + 16 * 10 + 64 + 16 +
                  8 * static_cast<int64_t>(fn.tempTypes.size() + fn.locals.size()) +
                  roundUp(8 * std::max<int64_t>(fn.maxCallArgs, 4), 16) * 2;
  for (SymbolId s : fn.locals) {
    int64_t size = typeSize(symbolAt(s).type);
    if (size > kSureToFit) return runFrameLayout(fn);
    bound += std::max<int64_t>(roundUp(size, 8), 8) + 8;
    if (bound > kSureToFit) return runFrameLayout(fn);
  }
}

}  // namespace

void layoutData() {
  checkGlobalsFit();
  layoutInitialisedGlobals();
  if (hotSwap) layoutSwapTable();
  layoutZeroGlobals();
}

void generateProgram() {
  resetEncoder();
  resetImageData();
  resetImports();
  resetCodegen();
  IrModule& m = irModule();
  int64_t count = static_cast<int64_t>(m.functions.size());
  int64_t stub = buildStartStub();
  labelTable.reserve(m.functions.size());  // one function label each, never rehashed
  sizeSymbolTables(symbolCount());
  std::vector<char> reached = reachedFunctions(m, stub);
  generateFunction(m.functions[stub]);
  IrFunction expanded;  // a function with its small callees copied in, one at a time
  for (int64_t i = 0; i < count; i++) {
    if (reached[i])
      generateFunction(withInlinedCalls(m.functions[i], expanded));
    else
      checkFrameOfUnemitted(m.functions[i]);
  }
  resolveLabelFixups();
  resolveFunctionFixups();
  addCalledImports(codeFixups);
  layoutData();
}

}  // namespace sop
