// The text dump of the module (--dump-ir): externals, globals, strings, the entry, then each
// function. Instruction lines come from the opcode table's operand texts.
#include <charconv>
#include <cstring>

#include "ir/ir.h"

namespace sop {

namespace {

void appendInt(std::string& out, int64_t value) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

void appendUnsigned(std::string& out, uint64_t value) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

void appendTemp(std::string& out, Temp t) {
  out += '%';
  appendInt(out, t);
}

// "0x" and 8 (narrow) or 16 upper-case hexadecimal digits.
void appendHex(std::string& out, uint64_t bits, bool narrow) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int count = narrow ? 8 : 16;
  out += "0x";
  for (int i = count - 1; i >= 0; i--) out += kDigits[(bits >> (4 * i)) & 0xF];
}

bool isUnsigned64(TypeId type) {
  const TypeRecord& r = typeAt(type);
  return r.kind == TypeKind::Integer && r.bits == 64 && !r.isSigned;
}

bool is32Bits(TypeId type) { return typeAt(type).bits == 32; }

// The pattern of a double rounded to single precision (upper 32 bits zero).
uint64_t singleBitsOfDouble(int64_t doubleBits) {
  double d;
  std::memcpy(&d, &doubleBits, sizeof d);
  float f = static_cast<float>(d);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default: out += c;
    }
  }
}

void dumpExterns(std::string& out, const IrModule& m, DllNameFor dllFor) {
  for (SymbolId s : m.externs) {
    const Symbol& sym = symbolAt(s);
    out += "외부 ";
    out += dllFor(sym.importName);
    out += ' ';
    out += sym.importName;
    out += ": ";
    out += typeNameText(sym.type);
    out += '\n';
  }
}

void dumpGlobals(std::string& out, const IrModule& m) {
  for (SymbolId s : m.globals) {
    const Symbol& sym = symbolAt(s);
    out += "전역 ";
    out += sym.name;
    out += ": ";
    out += typeNameText(sym.type);
    out += " = ";
    switch (sym.initKind) {
      case 1: appendInt(out, sym.initValue); break;
      case 2:
        out += "실수상수 ";
        if (is32Bits(sym.type))
          appendHex(out, singleBitsOfDouble(sym.initValue), true);
        else
          appendHex(out, static_cast<uint64_t>(sym.initValue), false);
        break;
      case 3:
        out += "문자열 #";
        appendInt(out, sym.initValue);
        break;
      default: out += "없음";
    }
    out += '\n';
  }
}

void dumpStrings(std::string& out, const IrModule& m) {
  for (size_t i = 0; i < m.stringTable.size(); i++) {
    out += "문자열 #";
    appendInt(out, static_cast<int64_t>(i));
    out += " \"";
    appendEscaped(out, m.stringTable[i]);
    out += "\"\n";
  }
}

void appendArgs(std::string& out, const IrInstr& in) {
  const std::vector<Temp>& pool = irState.module.argPool;
  for (int64_t i = 0; i < in.argCount; i++) {
    if (i) out += ", ";
    appendTemp(out, pool[in.argStart + i]);
  }
}

// Expands one {field} of an operand text.
void appendField(std::string& out, std::string_view field, const IrInstr& in,
                 const IrFunction& f) {
  if (field == "imm") appendInt(out, in.imm);
  else if (field == "name") out += in.name ? in.name : "";
  else if (field == "name2") out += in.name2 ? in.name2 : "";
  else if (field == "type") out += typeNameText(in.type);
  else if (field == "const") {
    if (isUnsigned64(f.tempTypes[in.dest]))
      appendUnsigned(out, static_cast<uint64_t>(in.imm));
    else
      appendInt(out, in.imm);
  } else if (field == "fbits") {
    appendHex(out, static_cast<uint64_t>(in.imm), is32Bits(f.tempTypes[in.dest]));
  } else if (field == "callee") {
    if (in.name) out += in.name;
    else appendTemp(out, in.a);
  } else if (field == "args") {
    appendArgs(out, in);
  } else if (field == "ret") {
    if (in.a != kNoTemp) {
      out += ' ';
      appendTemp(out, in.a);
    }
  }
}

void dumpInstr(std::string& out, const IrInstr& in, const IrFunction& f) {
  if (in.op == IrOp::라벨) {
    out += "  ";
    out += in.name;
    out += ":\n";
    return;
  }
  out += "    ";
  if (in.dest != kNoTemp) {
    appendTemp(out, in.dest);
    out += ": ";
    out += typeNameText(f.tempTypes[in.dest]);
    out += " = ";
  }
  const IrOpInfo& info = irOpInfo(in.op);
  if (in.isExternal) out += "외부";
  out += info.word;
  for (const char* p = info.operands; *p; p++) {
    if (*p == '%') {
      p++;
      appendTemp(out, *p == 'a' ? in.a : in.b);
    } else if (*p == '{') {
      const char* close = std::strchr(p, '}');
      appendField(out, std::string_view(p + 1, close - p - 1), in, f);
      p = close;
    } else {
      out += *p;
    }
  }
  out += '\n';
}

void appendFunction(std::string& out, const IrFunction& f) {
  out += "함수 ";
  out += f.name;
  out += '(';
  for (int64_t i = 0; i < f.paramCount; i++) {
    const Symbol& p = symbolAt(f.locals[i]);
    if (i) out += ", ";
    out += p.name;
    out += ": ";
    out += typeNameText(p.type);
  }
  out += ") -> ";
  out += f.returnType == -1 ? "공허" : typeNameText(f.returnType);
  out += '\n';
  for (size_t i = static_cast<size_t>(f.paramCount); i < f.locals.size(); i++) {
    const Symbol& l = symbolAt(f.locals[i]);
    out += "  지역 ";
    out += l.name;
    out += ": ";
    out += typeNameText(l.type);
    out += '\n';
  }
  for (const IrInstr& in : f.instrs) dumpInstr(out, in, f);
}

}  // namespace

std::string dumpFunction(const IrFunction& f) {
  std::string out;
  appendFunction(out, f);
  return out;
}

std::string dumpIr(DllNameFor dllFor) {
  const IrModule& m = irState.module;
  std::string out;
  dumpExterns(out, m, dllFor);
  dumpGlobals(out, m);
  dumpStrings(out, m);
  if (m.entrySymbol >= 0) {
    out += "진입 ";
    out += symbolAt(m.entrySymbol).name;
    out += '\n';
  }
  for (const IrFunction& f : m.functions) appendFunction(out, f);
  return out;
}

}  // namespace sop
