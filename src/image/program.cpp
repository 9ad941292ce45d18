// Code generation of the whole program: the start stub first (so the entry point is offset 0
// of .text), then the module's functions in order with no gaps, then the patches between
// functions and the .data image.
#include "image/program.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codegen/code_order.h"
#include "codegen/codegen.h"
#include "codegen/constant_pool.h"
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

// The bytes a global starts with, at `offset` of `buf`, with the fields the writer fills in
// `fixups`.
void putGlobalValue(const Symbol& g, TypeId type, int64_t offset, ByteBuf& buf,
                    std::vector<Fixup>& fixups) {
  if (std::strcmp(g.name, positionTableGlobal) == 0 && typeSize(type) == 8) {
    // The library reads the position table through this global; the writer stores the
    // table's address here.
    fixups.push_back(Fixup{offset, FixupPositionTable, nullptr, 0});
    putZeros(buf, 8);
    return;
  }
  switch (g.initKind) {
    case kInitString:
      // The writer stores the literal's absolute address here.
      fixups.push_back(Fixup{offset, FixupString, nullptr, g.initValue});
      putZeros(buf, 8);
      return;
    case kInitFloat:
      if (typeBits(type) == 64) {
        putU64(buf, static_cast<uint64_t>(g.initValue));
      } else {
        float single = static_cast<float>(std::bit_cast<double>(g.initValue));
        putU32(buf, std::bit_cast<uint32_t>(single));
      }
      return;
    case kInitInteger: {
      int64_t bits = isInteger(type) ? typeBits(type) : 64;
      putLittleEndian(buf, static_cast<uint64_t>(g.initValue), static_cast<int>(bits / 8));
      return;
    }
    default: putZeros(buf, std::max<int64_t>(typeSize(type), 1));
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

// What the emitted code does with the globals: which it names at all (FixupGlobal), and which
// it may write, or lets a reference to escape (any use of a 전역주소 other than the address
// of a 적재).
struct GlobalUses {
  std::unordered_set<std::string_view> named;
  std::unordered_set<std::string_view> maybeWritten;
};

void noteGlobalUses(const IrFunction& fn, GlobalUses& uses) {
  std::unordered_map<int64_t, const char*> addressOf;  // temp -> global it holds the address of
  for (const IrInstr& in : fn.instrs)
    if (in.op == IrOp::전역주소 && in.name) addressOf.emplace(in.dest.value(), in.name);
  if (addressOf.empty()) return;
  auto escapes = [&](int64_t temp) {
    auto found = addressOf.find(temp);
    if (found != addressOf.end()) uses.maybeWritten.insert(found->second);
  };
  const std::vector<Temp>& argPool = irModule().argPool;
  for (const IrInstr& in : fn.instrs) {
    const IrOpInfo& info = irOpInfo(in.op);
    if (info.readsA != IrRead::None && in.op != IrOp::적재) escapes(in.a.value());
    if (info.readsB != IrRead::None) escapes(in.b.value());
    for (int32_t k = 0; in.op == IrOp::호출 && k < in.argCount; k++)
      escapes(argPool[in.argStart + k].value());
  }
}

// An internal global of the library (a reserved __솝_ name) that no emitted code names takes
// no room; the program's own globals are all kept, for the debugger.
bool leftOut(const Symbol& g, const GlobalUses& uses) {
  return std::strncmp(g.name, "__솝_", std::strlen("__솝_")) == 0 && !uses.named.count(g.name);
}

// A global that nothing writes goes to .rdata, where a write faults: a 상수 of a scalar type
// that starts as other than zero and whose address is only ever loaded from, and the
// position-table global, which only the compiler fills. So .data holds only what the
// program may change.
bool readOnly(const Symbol& g, const GlobalUses& uses) {
  if (std::strcmp(g.name, positionTableGlobal) == 0) return true;
  const TypeRecord& type = typeAt(g.type);
  return g.isConst && !isArray(g.type) && !isStruct(g.type) && type.size <= 8 && !startsAsZero(g) &&
         !uses.maybeWritten.count(g.name);
}

// The read-only globals, in declaration order, into readOnlyBuf.
void layoutReadOnlyGlobals(const GlobalUses& uses) {
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (leftOut(g, uses) || !readOnly(g, uses)) continue;
    int64_t offset = roundUp(readOnlyBuf.length, globalAlign(typeAt(g.type)));
    padTo(readOnlyBuf, offset);
    readOnlyOffsets[g.name] = offset;
    putGlobalValue(g, g.type, offset, readOnlyBuf, readOnlyFixups);
  }
}

// The other globals with an initial value, in declaration order, into dataBuf.
void layoutInitialisedGlobals(const GlobalUses& uses) {
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (startsAsZero(g) || leftOut(g, uses) || readOnly(g, uses)) continue;
    const TypeRecord& type = typeAt(g.type);
    int64_t offset = roundUp(dataBuf.length, globalAlign(type));
    padTo(dataBuf, offset);
    globalOffsets[g.name] = offset;
    putGlobalValue(g, g.type, offset, dataBuf, dataFixups);
  }
}

// The globals that start as zero, in declaration order, behind everything in dataBuf.
void layoutZeroGlobals(const GlobalUses& uses) {
  int64_t end = dataBuf.length;
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (!startsAsZero(g) || leftOut(g, uses)) continue;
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

// Below this bound (every local and temp in its own slot, all registers saved, the largest
// alignment between slots) a function's frame always fits the stack, and laying it out cannot
// report anything.
bool frameSurelyFits(const IrFunction& fn) {
  constexpr int64_t kSureToFit = 0x100000 - 0x1000 - 65536 - 16;  // as in layoutFrame
  int64_t bound = 8 * 7 + 16 * 10 + 64 + 16 +
                  8 * static_cast<int64_t>(fn.tempTypes.size() + fn.locals.size()) +
                  roundUp(8 * std::max<int64_t>(fn.maxCallArgs, 4), 16) * 2;
  for (SymbolId s : fn.locals) {
    int64_t size = typeSize(symbolAt(s).type);
    if (size > kSureToFit) return false;
    bound += std::max<int64_t>(roundUp(size, 8), 8) + 8;
    if (bound > kSureToFit) return false;
  }
  return true;
}

// A function that is not emitted still has its frame laid out when it could be too large for
// the stack, so that a program reports the same errors whichever of its functions it calls.
void checkFrameOfUnemitted(const IrFunction& fn) {
  if (!frameSurelyFits(fn)) runFrameLayout(fn);
}

// The functions generated one at a time, as the code generator saw them: by frame index,
// where each stands in the declarations (the start stub after all, as it is in the module)
// and the functions it
// calls by name or takes the address of.
struct GeneratedFunctions {
  std::vector<int64_t> declaration;
  std::vector<int64_t> namesStart;
  std::vector<const char*> names;

  void add(const IrFunction& fn, int64_t declarationIndex) {
    declaration.push_back(declarationIndex);
    namesStart.push_back(static_cast<int64_t>(names.size()));
    for (const IrInstr& in : fn.instrs)
      if ((in.op == IrOp::호출 || in.op == IrOp::함수주소) && in.name && !in.isExternal)
        names.push_back(in.name);
  }

  // The functions reached from the start stub (frame 0), as reachedFunctions finds them in
  // the module: a name stands for the first function of that name in declaration order.
  // In code order: the stub, then the others in declaration order.
  std::vector<int64_t> reachedInCodeOrder() const {
    int64_t count = static_cast<int64_t>(declaration.size());
    std::unordered_map<std::string_view, int64_t> byName;
    byName.reserve(count);
    for (int64_t k = 0; k < count; k++) {
      auto [entry, inserted] = byName.try_emplace(frameRecords[k].name, k);
      if (!inserted && declaration[k] < declaration[entry->second]) entry->second = k;
    }
    std::vector<char> reached(count, 0);
    std::vector<int64_t> work{0};
    reached[0] = 1;
    while (!work.empty()) {
      int64_t k = work.back();
      work.pop_back();
      int64_t end = k + 1 < count ? namesStart[k + 1] : static_cast<int64_t>(names.size());
      for (int64_t j = namesStart[k]; j < end; j++) {
        auto found = byName.find(names[j]);
        if (found == byName.end() || reached[found->second]) continue;
        reached[found->second] = 1;
        work.push_back(found->second);
      }
    }
    std::vector<int64_t> order;
    for (int64_t k = 1; k < count; k++)
      if (reached[k]) order.push_back(k);
    std::sort(order.begin(), order.end(),
              [&](int64_t x, int64_t y) { return declaration[x] < declaration[y]; });
    order.insert(order.begin(), 0);
    return order;
  }
};

// Globals go to .rdata (those nothing writes), .data (with a value) and the zero tail of
// .data, and with hotSwap the function table follows the initialised ones.
void layoutData(GlobalUses& uses) {
  checkGlobalsFit();
  for (const Fixup& fixup : codeFixups)
    if (fixup.kind == FixupGlobal && fixup.name) uses.named.insert(fixup.name);
  layoutReadOnlyGlobals(uses);
  layoutInitialisedGlobals(uses);
  if (hotSwap) layoutSwapTable();
  layoutZeroGlobals(uses);
}

// The code generator's state before the first function, and the start stub (built, not
// yet generated).
int64_t beginProgram() {
  resetEncoder();
  resetImageData();
  resetImports();
  resetCodegen();
  resetInlineTables();
  return buildStartStub();
}

void finishProgram(GlobalUses& uses) {
  resolveLabelFixups();
  resolveFunctionFixups();
  addCalledImports(codeFixups);
  finishConstantPool();  // by value, whatever order the functions were generated in
  layoutData(uses);
}

}  // namespace

void generateProgram() {
  IrModule& m = irModule();
  int64_t count = static_cast<int64_t>(m.functions.size());
  int64_t stub = beginProgram();
  labelTable.reserve(m.functions.size());  // one function label each, never rehashed
  sizeSymbolTables(symbolCount());
  std::vector<char> reached = reachedFunctions(m, stub);
  GlobalUses uses;
  noteGlobalUses(m.functions[stub], uses);
  generateFunction(m.functions[stub]);
  IrFunction expanded;  // a function with its small callees copied in, one at a time
  for (int64_t i = 0; i < count; i++) {
    if (reached[i]) {
      const IrFunction& emitted = withInlinedCalls(m.functions[i], expanded);
      noteGlobalUses(emitted, uses);
      generateFunction(emitted);
    } else {
      checkFrameOfUnemitted(m.functions[i]);
    }
  }
  finishProgram(uses);
}

bool generateNeededProgram(std::span<const char* const> roots, StreamedCounts& counts) {
  FunctionsOnDemand functions;
  if (!functions.start(roots)) return false;
  int64_t stub = beginProgram();
  // One function label each, never rehashed: at most every defined function and the stub.
  labelTable.reserve(symbolTable.definedFunctions.size() + 1);
  sizeSymbolTables(symbolCount());
  GeneratedFunctions generated;
  GlobalUses uses;
  IrFunction expanded;  // a function with its small callees copied in, one at a time
  auto generate = [&](int64_t index) {
    const IrFunction& fn = irModule().functions[index];
    auto begun = std::chrono::steady_clock::now();
    const IrFunction& code = index == stub ? fn : withInlinedCalls(fn, expanded);
    // A frame that might not fit is reported in declaration order, which only generating
    // everything in that order keeps.
    if (!frameSurelyFits(code)) return false;
    // Reached as in the module: by the calls as lowered, before copies replace some of them.
    generated.add(fn, index == stub ? INT64_MAX : functions.declarationIndex(index));
    noteGlobalUses(code, uses);
    generateFunction(code);
    counts.codegenMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    return true;
  };
  if (!generate(stub)) return false;
  for (int64_t index = functions.next(); index >= 0; index = functions.next()) {
    counts.functions++;
    counts.instructions += static_cast<int64_t>(irModule().functions[index].instrs.size());
    if (!generate(index)) return false;
    functions.release(index, mayBeCopiedIntoCallers(irModule().functions[index]));
  }
  std::vector<int64_t> unsure;
  if (!functions.boundTheRest(unsure) || !unsure.empty()) return false;
  auto begun = std::chrono::steady_clock::now();
  reorderFunctions(generated.reachedInCodeOrder());
  finishProgram(uses);
  counts.codegenMs +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  return true;
}

}  // namespace sop
