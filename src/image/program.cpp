// Code generation of the whole program: the start stub first (so the entry point is offset 0
// of .text), then the module's functions in order with no gaps, then the patches between
// functions and the .data image.
#include "image/program.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

const char* importNameOf(SymbolId s) {
  const Symbol& sym = symbolAt(s);
  return sym.importName ? sym.importName : sym.name;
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
    default:
      putZeros(dataBuf, std::max<int64_t>(typeSize(type), 1));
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

void layoutGlobals() {
  checkGlobalsFit();
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    const TypeRecord& type = typeAt(g.type);
    int64_t offset = roundUp(dataBuf.length, globalAlign(type));
    padTo(dataBuf, offset);
    globalOffsets[g.name] = offset;
    putGlobalValue(g, g.type, offset);
  }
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

}  // namespace

void layoutData() {
  layoutGlobals();
  if (hotSwap) layoutSwapTable();
}

void generateProgram() {
  resetEncoder();
  resetImageData();
  resetImports();
  resetCodegen();
  IrModule& m = irModule();
  for (SymbolId s : m.externs) addImport(importNameOf(s));
  int64_t count = static_cast<int64_t>(m.functions.size());
  int64_t stub = buildStartStub();
  sizeSymbolTables(symbolCount());
  generateFunction(m.functions[stub]);
  for (int64_t i = 0; i < count; i++) generateFunction(m.functions[i]);
  resolveLabelFixups();
  resolveFunctionFixups();
  layoutData();
}

}  // namespace sop
