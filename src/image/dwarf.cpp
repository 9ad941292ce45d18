// One compile unit for the whole program; the source files are the line program's files.
// Addresses are absolute (the image has a fixed base), so nothing here is relocated.
#include "image/dwarf.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/types.h"
#include "codegen/debug_info.h"
#include "codegen/source_map.h"
#include "image/pe_writer.h"
#include "parser/node.h"
#include "platform/settings.h"

namespace sop {

namespace {

// Tags, attributes and forms of DWARF 4.
enum : uint64_t {
  kTagCompileUnit = 0x11, kTagSubprogram = 0x2e, kTagFormalParameter = 0x05,
  kTagVariable = 0x34, kTagBaseType = 0x24, kTagPointerType = 0x0f, kTagStructureType = 0x13,
  kAtName = 0x03, kAtProducer = 0x25, kAtLanguage = 0x13, kAtCompDir = 0x1b, kAtLowPc = 0x11,
  kAtHighPc = 0x12, kAtStmtList = 0x10, kAtDeclFile = 0x3a, kAtDeclLine = 0x3b,
  kAtFrameBase = 0x40, kAtExternal = 0x3f, kAtType = 0x49, kAtLocation = 0x02,
  kAtEncoding = 0x3e, kAtByteSize = 0x0b, kTagUnspecifiedType = 0x3b,
  kFormAddr = 0x01, kFormData1 = 0x0b, kFormData2 = 0x05, kFormData4 = 0x06, kFormData8 = 0x07,
  kFormStrp = 0x0e, kFormRef4 = 0x13, kFormSecOffset = 0x17, kFormExprloc = 0x18,
  kFormFlagPresent = 0x19, kFormUdata = 0x0f,
};

// The abbreviations, numbered from 1 in this order.
enum Abbrev : uint64_t {
  kAbbrevUnit = 1, kAbbrevFunction, kAbbrevParam, kAbbrevVariable, kAbbrevParamNoPlace,
  kAbbrevVariableNoPlace, kAbbrevBase, kAbbrevPointer, kAbbrevVoidPointer, kAbbrevStruct,
  kAbbrevLeafFunction, kAbbrevNothing,
};

struct AbbrevRow {
  uint64_t tag;
  bool children;
  std::vector<std::pair<uint64_t, uint64_t>> attributes;
};

const std::vector<AbbrevRow>& abbrevRows() {
  static const std::vector<AbbrevRow> rows = {
      {kTagCompileUnit, true, {{kAtProducer, kFormStrp}, {kAtLanguage, kFormData2},
                               {kAtName, kFormStrp}, {kAtCompDir, kFormStrp},
                               {kAtLowPc, kFormAddr}, {kAtHighPc, kFormData8},
                               {kAtStmtList, kFormSecOffset}}},
      {kTagSubprogram, true, {{kAtName, kFormStrp}, {kAtDeclFile, kFormData2},
                              {kAtDeclLine, kFormData4}, {kAtLowPc, kFormAddr},
                              {kAtHighPc, kFormData8}, {kAtFrameBase, kFormExprloc},
                              {kAtExternal, kFormFlagPresent}, {kAtType, kFormRef4}}},
      {kTagFormalParameter, false, {{kAtName, kFormStrp}, {kAtDeclLine, kFormData4},
                                    {kAtType, kFormRef4}, {kAtLocation, kFormExprloc}}},
      {kTagVariable, false, {{kAtName, kFormStrp}, {kAtDeclLine, kFormData4},
                             {kAtType, kFormRef4}, {kAtLocation, kFormExprloc}}},
      {kTagFormalParameter, false, {{kAtName, kFormStrp}, {kAtDeclLine, kFormData4},
                                    {kAtType, kFormRef4}}},
      {kTagVariable, false, {{kAtName, kFormStrp}, {kAtDeclLine, kFormData4},
                             {kAtType, kFormRef4}}},
      {kTagBaseType, false, {{kAtName, kFormStrp}, {kAtEncoding, kFormData1},
                             {kAtByteSize, kFormData1}}},
      {kTagPointerType, false, {{kAtByteSize, kFormData1}, {kAtType, kFormRef4}}},
      {kTagPointerType, false, {{kAtByteSize, kFormData1}}},
      {kTagStructureType, false, {{kAtName, kFormStrp}, {kAtByteSize, kFormUdata}}},
      {kTagSubprogram, false, {{kAtName, kFormStrp}, {kAtDeclFile, kFormData2},
                               {kAtDeclLine, kFormData4}, {kAtLowPc, kFormAddr},
                               {kAtHighPc, kFormData8}, {kAtFrameBase, kFormExprloc},
                               {kAtExternal, kFormFlagPresent}, {kAtType, kFormRef4}}},
      {kTagUnspecifiedType, false, {{kAtName, kFormStrp}}},
  };
  return rows;
}

void putUleb(ByteBuf& b, uint64_t v) {
  do {
    uint8_t byte = v & 0x7F;
    v >>= 7;
    putU8(b, v ? byte | 0x80 : byte);
  } while (v);
}

void putSleb(ByteBuf& b, int64_t v) {
  while (true) {
    uint8_t byte = v & 0x7F;
    v >>= 7;
    bool done = (v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40));
    putU8(b, done ? byte : byte | 0x80);
    if (done) return;
  }
}

ByteBuf buildAbbrev() {
  ByteBuf b = newByteBuf();
  uint64_t code = 1;
  for (const AbbrevRow& row : abbrevRows()) {
    putUleb(b, code++);
    putUleb(b, row.tag);
    putU8(b, row.children ? 1 : 0);
    for (auto [at, form] : row.attributes) {
      putUleb(b, at);
      putUleb(b, form);
    }
    putU8(b, 0);
    putU8(b, 0);
  }
  putU8(b, 0);
  return b;
}

// .debug_str with each text once.
struct Strings {
  ByteBuf buf = newByteBuf();
  std::unordered_map<std::string, uint64_t> offsets;
  uint64_t of(const std::string& text) {
    auto found = offsets.find(text);
    if (found != offsets.end()) return found->second;
    uint64_t at = static_cast<uint64_t>(buf.length);
    putBytes(buf, text.c_str(), static_cast<int64_t>(text.size()) + 1);
    offsets.emplace(text, at);
    return at;
  }
};

std::string absolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
  return error ? path : full.lexically_normal().string();
}

// The info section with the type DIEs made on first use (a pointer after its pointee).
struct InfoWriter {
  ByteBuf buf = newByteBuf();
  Strings& strings;
  std::unordered_map<TypeId, uint64_t> typeOffsets;

  explicit InfoWriter(Strings& s) : strings(s) {}

  // A function's result type; 공허 is a type without size.
  uint64_t resultDie(TypeId t) {
    if (t >= 0) return typeDie(t);
    auto found = typeOffsets.find(kVoid);
    if (found != typeOffsets.end()) return found->second;
    uint64_t at = static_cast<uint64_t>(buf.length);
    typeOffsets.emplace(kVoid, at);
    putUleb(buf, kAbbrevNothing);
    putU32(buf, strings.of("공허"));
    return at;
  }

  uint64_t typeDie(TypeId t) {
    auto found = typeOffsets.find(t);
    if (found != typeOffsets.end()) return found->second;
    const TypeRecord& r = typeAt(t);
    uint64_t pointee = 0;
    bool voidPointee = r.kind == TypeKind::Reference && (r.elem < 0 || typeAt(r.elem).kind == TypeKind::Void);
    if (r.kind == TypeKind::Reference && !voidPointee) pointee = typeDie(r.elem);
    uint64_t at = static_cast<uint64_t>(buf.length);
    typeOffsets.emplace(t, at);
    std::string name = typeName(t);
    if (r.kind == TypeKind::Integer || r.kind == TypeKind::Float) {
      putUleb(buf, kAbbrevBase);
      putU32(buf, strings.of(name));
      uint64_t encoding = t == kBool ? 0x02 : r.kind == TypeKind::Float ? 0x04 : r.isSigned ? 0x05 : 0x07;
      putU8(buf, encoding);
      putU8(buf, static_cast<uint64_t>(r.bits / 8));
    } else if (r.kind == TypeKind::Reference && !voidPointee) {
      putUleb(buf, kAbbrevPointer);
      putU8(buf, 8);
      putU32(buf, pointee);
    } else if (r.kind == TypeKind::Reference || r.kind == TypeKind::Function) {
      putUleb(buf, kAbbrevVoidPointer);
      putU8(buf, 8);
    } else {
      // Structs, arrays, slices and results by name and size.
      putUleb(buf, kAbbrevStruct);
      putU32(buf, strings.of(name));
      putUleb(buf, static_cast<uint64_t>(r.size));
    }
    return at;
  }

  void location(const DebugVariable& v) {
    ByteBuf expr = newByteBuf();
    if (v.place == DebugPlace::Frame) {
      putU8(expr, 0x91);  // DW_OP_fbreg
      putSleb(expr, v.where);
    } else if (v.where < 32) {
      putU8(expr, 0x50 + static_cast<uint64_t>(v.where));  // DW_OP_reg0 + n
    } else {
      putU8(expr, 0x90);  // DW_OP_regx
      putUleb(expr, static_cast<uint64_t>(v.where));
    }
    putUleb(buf, static_cast<uint64_t>(expr.length));
    putBytes(buf, expr.data, expr.length);
  }
};

ByteBuf buildLineProgram() {
  ByteBuf b = newByteBuf();
  putU32(b, 0);  // unit length, patched
  putU16(b, 4);
  int64_t headerLengthAt = b.length;
  putU32(b, 0);  // header length, patched
  int64_t headerStart = b.length;
  putU8(b, 1);    // minimum instruction length
  putU8(b, 1);    // maximum operations per instruction
  putU8(b, 1);    // default is_stmt
  putU8(b, static_cast<uint8_t>(-5));  // line base
  putU8(b, 14);   // line range
  putU8(b, 13);   // opcode base
  const uint8_t lengths[12] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
  putBytes(b, lengths, 12);
  putU8(b, 0);  // no include directories: the file names are absolute
  for (const std::string& path : sourceFilePaths()) {
    std::string full = absolutePath(path);
    putBytes(b, full.c_str(), static_cast<int64_t>(full.size()) + 1);
    putUleb(b, 0);
    putUleb(b, 0);
    putUleb(b, 0);
  }
  putU8(b, 0);
  patchU32(b, headerLengthAt, static_cast<uint64_t>(b.length - headerStart));

  for (const CodeFunction& f : sourceMap.functions) {
    if (f.lineCount == 0 || f.fileIndex < 0) continue;
    putU8(b, 0);  // DW_LNE_set_address
    putUleb(b, 9);
    putU8(b, 2);
    putU64(b, imageBase + textRva + static_cast<uint64_t>(f.start));
    if (f.fileIndex != 0) {
      putU8(b, 4);  // DW_LNS_set_file
      putUleb(b, static_cast<uint64_t>(f.fileIndex + 1));
    }
    int64_t address = f.start;
    int64_t line = 1;
    for (int64_t i = f.firstLine; i < f.firstLine + f.lineCount; i++) {
      const CodeLine& row = sourceMap.lines[i];
      if (row.line != line) {
        putU8(b, 3);  // DW_LNS_advance_line
        putSleb(b, row.line - line);
        line = row.line;
      }
      if (row.offset != address) {
        putU8(b, 2);  // DW_LNS_advance_pc
        putUleb(b, static_cast<uint64_t>(row.offset - address));
        address = row.offset;
      }
      putU8(b, 5);  // DW_LNS_set_column
      putUleb(b, static_cast<uint64_t>(row.column));
      putU8(b, 1);  // DW_LNS_copy
    }
    putU8(b, 2);
    putUleb(b, static_cast<uint64_t>(f.end - address));
    putU8(b, 0);  // DW_LNE_end_sequence
    putUleb(b, 1);
    putU8(b, 1);
  }
  patchU32(b, 0, static_cast<uint64_t>(b.length - 4));
  return b;
}

}  // namespace

DwarfSections buildDwarf() {
  DwarfSections out{newByteBuf(), newByteBuf(), newByteBuf(), newByteBuf()};
  if (!debugInfo || sourceMap.functions.empty()) return out;
  Strings strings;
  const std::vector<std::string>& paths = sourceFilePaths();
  std::string mainFile = paths.empty() ? std::string() : absolutePath(paths.back());
  std::error_code error;
  std::string compDir = std::filesystem::current_path(error).string();

  InfoWriter w(strings);
  putU32(w.buf, 0);  // unit length, patched
  putU16(w.buf, 4);
  putU32(w.buf, 0);  // abbreviations at offset 0
  putU8(w.buf, 8);
  putUleb(w.buf, kAbbrevUnit);
  putU32(w.buf, strings.of("sopc"));
  putU16(w.buf, 0x0002);  // DW_LANG_C: gdb has no language of its own for 솝
  putU32(w.buf, strings.of(mainFile));
  putU32(w.buf, strings.of(compDir));
  putU64(w.buf, imageBase + textRva);
  putU64(w.buf, static_cast<uint64_t>(sourceMap.functions.back().end));
  putU32(w.buf, 0);  // line program at offset 0

  // The types first: every variable refers back to them.
  for (const DebugVariable& v : debugVariables) w.typeDie(v.type);
  for (const DebugFunction& d : debugFunctions) w.resultDie(d.returnType);
  for (const DebugFunction& d : debugFunctions) {
    const CodeFunction& f = sourceMap.functions[d.sourceFunction];
    if (f.fileIndex < 0) continue;
    putUleb(w.buf, d.variableCount > 0 ? kAbbrevFunction : kAbbrevLeafFunction);
    putU32(w.buf, strings.of(f.name ? f.name : ""));
    putU16(w.buf, static_cast<uint64_t>(f.fileIndex + 1));
    putU32(w.buf, static_cast<uint64_t>(d.line));
    putU64(w.buf, imageBase + textRva + static_cast<uint64_t>(f.start));
    putU64(w.buf, static_cast<uint64_t>(f.end - f.start));
    putUleb(w.buf, 2);
    putU8(w.buf, 0x76);  // DW_OP_breg6 (rbp) 0: the frame base is rbp
    putU8(w.buf, 0);
    putU32(w.buf, w.typeOffsets[d.returnType >= 0 ? d.returnType : kVoid]);
    for (int64_t i = d.firstVariable; i < d.firstVariable + d.variableCount; i++) {
      const DebugVariable& v = debugVariables[i];
      bool placed = v.place != DebugPlace::None;
      putUleb(w.buf, v.isParam ? (placed ? kAbbrevParam : kAbbrevParamNoPlace)
                               : (placed ? kAbbrevVariable : kAbbrevVariableNoPlace));
      putU32(w.buf, strings.of(v.name));
      putU32(w.buf, static_cast<uint64_t>(v.line));
      putU32(w.buf, w.typeOffsets[v.type]);
      if (placed) w.location(v);
    }
    if (d.variableCount > 0) putU8(w.buf, 0);  // end of the function's children
  }
  putU8(w.buf, 0);  // end of the unit's children
  patchU32(w.buf, 0, static_cast<uint64_t>(w.buf.length - 4));

  out.abbrev = buildAbbrev();
  out.line = buildLineProgram();
  out.info = std::move(w.buf);
  out.str = std::move(strings.buf);
  return out;
}

}  // namespace sop
