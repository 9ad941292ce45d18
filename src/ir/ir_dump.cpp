// The text dump of the module (--dump-ir): externals, globals, strings, the entry, then each
// function. Instruction lines come from the opcode table's operand texts.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "ir/ir.h"

namespace sop {

namespace {

// The dump grows to megabytes in pieces of a few bytes. Appending each to a std::string
// checks and copies piece by piece; here the pieces go into spare room at the end of the
// text, which grows in large steps (fixed texts with their length known when compiling),
// and the text is cut to its length at the end.
class DumpOut {
 public:
  // `expected`: the room to make at once, so that a dump of the expected size never moves.
  DumpOut(std::string& text, size_t expected) : text_(text), used_(text.size()) {
    text_.resize(used_ + expected);
  }
  ~DumpOut() { text_.resize(used_); }
  DumpOut(const DumpOut&) = delete;
  DumpOut& operator=(const DumpOut&) = delete;

  // At least `n` writable bytes after the text; `commit` then counts the ones written.
  // These run for every piece, so they are forced inline.
  [[gnu::always_inline]] char* room(size_t n) {
    if (used_ + n > text_.size()) text_.resize(std::max(text_.size() * 2, used_ + n + 65536));
    return text_.data() + used_;
  }
  [[gnu::always_inline]] void commit(size_t n) { used_ += n; }

  [[gnu::always_inline]] DumpOut& operator+=(std::string_view piece) {
    std::memcpy(room(piece.size()), piece.data(), piece.size());
    used_ += piece.size();
    return *this;
  }
  template <size_t N>
  [[gnu::always_inline]] DumpOut& operator+=(const char (&literal)[N]) {
    return *this += std::string_view(literal, N - 1);
  }
  [[gnu::always_inline]] DumpOut& operator+=(const char* piece) {
    return *this += std::string_view(piece);
  }
  [[gnu::always_inline]] DumpOut& operator+=(char c) {
    *room(1) = c;
    ++used_;
    return *this;
  }

  // The text of type `t`, with its length kept for the rest of this dump.
  std::string_view typeText(TypeId t) {
    auto slot = static_cast<size_t>(t);
    if (t >= 0 && slot < typeTexts_.size() && typeTexts_[slot].data()) return typeTexts_[slot];
    std::string_view text = typeNameText(t);
    if (slot >= typeTexts_.size()) typeTexts_.resize(static_cast<size_t>(typeCount()));
    typeTexts_[slot] = text;
    return text;
  }

 private:
  std::string& text_;
  size_t used_;
  std::vector<std::string_view> typeTexts_;
};

// The word of an opcode that irOpInfo has accepted, with its length.
std::string_view opWord(IrOp op) {
  static const auto words = [] {
    std::array<std::string_view, kIrOpCount + 1> table{};
    for (int64_t value = 1; value <= kIrOpCount; ++value) {
      table[static_cast<size_t>(value)] = irOpInfo(static_cast<IrOp>(value)).word;
    }
    return table;
  }();
  return words[static_cast<size_t>(op)];
}

void appendInt(DumpOut& out, int64_t value) {
  char* start = out.room(24);
  if (value >= 0 && value < 10) {  // most temps and immediates of small functions
    *start = static_cast<char>('0' + value);
    out.commit(1);
    return;
  }
  out.commit(static_cast<size_t>(std::to_chars(start, start + 24, value).ptr - start));
}

void appendUnsigned(DumpOut& out, uint64_t value) {
  char* start = out.room(24);
  out.commit(static_cast<size_t>(std::to_chars(start, start + 24, value).ptr - start));
}

void appendTemp(DumpOut& out, Temp t) {
  out += '%';
  appendInt(out, t);
}

// "0x" and 8 (narrow) or 16 upper-case hexadecimal digits.
void appendHex(DumpOut& out, uint64_t bits, bool narrow) {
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
  float f = static_cast<float>(std::bit_cast<double>(doubleBits));
  return std::bit_cast<uint32_t>(f);
}

void appendEscaped(DumpOut& out, std::string_view text) {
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

void dumpExterns(DumpOut& out, const IrModule& m, DllNameFor dllFor) {
  for (SymbolId s : m.externs) {
    const Symbol& sym = symbolAt(s);
    out += "외부 ";
    out += dllFor(sym.importName);
    out += ' ';
    out += sym.importName;
    out += ": ";
    out += out.typeText(sym.type);
    out += '\n';
  }
}

void dumpGlobals(DumpOut& out, const IrModule& m) {
  for (SymbolId s : m.globals) {
    const Symbol& sym = symbolAt(s);
    out += "전역 ";
    out += sym.name;
    out += ": ";
    out += out.typeText(sym.type);
    out += " = ";
    switch (sym.initKind) {
      case kInitInteger: appendInt(out, sym.initValue); break;
      case kInitFloat:
        out += "실수상수 ";
        if (is32Bits(sym.type))
          appendHex(out, singleBitsOfDouble(sym.initValue), true);
        else
          appendHex(out, static_cast<uint64_t>(sym.initValue), false);
        break;
      case kInitString:
        out += "문자열 #";
        appendInt(out, sym.initValue);
        break;
      default: out += "없음";
    }
    out += '\n';
  }
}

void dumpStrings(DumpOut& out, const IrModule& m) {
  for (size_t i = 0; i < m.stringTable.size(); i++) {
    out += "문자열 #";
    appendInt(out, static_cast<int64_t>(i));
    out += " \"";
    appendEscaped(out, m.stringTable[i]);
    out += "\"\n";
  }
}

void appendArgs(DumpOut& out, const IrInstr& in) {
  const std::vector<Temp>& pool = irState.module.argPool;
  for (int64_t i = 0; i < in.argCount; i++) {
    if (i) out += ", ";
    appendTemp(out, pool[in.argStart + i]);
  }
}

// Expands one {field} of an operand text.
void appendField(DumpOut& out, std::string_view field, const IrInstr& in, const IrFunction& f) {
  if (field == "imm")
    appendInt(out, in.imm);
  else if (field == "name")
    out += in.name ? in.name : "";
  else if (field == "operation")
    out += irOperationName(in.operation);
  else if (field == "name2")
    out += in.name2 ? in.name2 : "";
  else if (field == "type")
    out += out.typeText(in.type);
  else if (field == "const") {
    if (isUnsigned64(f.tempTypes[in.dest]))
      appendUnsigned(out, static_cast<uint64_t>(in.imm));
    else
      appendInt(out, in.imm);
  } else if (field == "fbits") {
    appendHex(out, static_cast<uint64_t>(in.imm), is32Bits(f.tempTypes[in.dest]));
  } else if (field == "callee") {
    if (in.name)
      out += in.name;
    else
      appendTemp(out, in.a);
  } else if (field == "args") {
    appendArgs(out, in);
  } else if (field == "ret") {
    if (in.a != kNoTemp) {
      out += ' ';
      appendTemp(out, in.a);
    }
  }
}

void dumpInstr(DumpOut& out, const IrInstr& in, const IrFunction& f) {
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
    out += out.typeText(f.tempTypes[in.dest]);
    out += " = ";
  }
  const IrOpInfo& info = irOpInfo(in.op);
  if (in.isExternal) out += "외부";
  out += opWord(in.op);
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

// A little more than a function's dump takes: most lines are shorter than 48 bytes. Making
// the room at once keeps a large dump from being copied while it doubles.
size_t expectedSize(const IrFunction& f) { return 96 + 48 * (f.locals.size() + f.instrs.size()); }

void appendFunction(DumpOut& out, const IrFunction& f) {
  out += "함수 ";
  out += f.name;
  out += '(';
  for (int64_t i = 0; i < f.paramCount; i++) {
    const Symbol& p = symbolAt(f.locals[i]);
    if (i) out += ", ";
    out += p.name;
    out += ": ";
    out += out.typeText(p.type);
  }
  out += ") -> ";
  out += f.returnType == -1 ? "공허" : typeNameText(f.returnType);
  out += '\n';
  for (size_t i = static_cast<size_t>(f.paramCount); i < f.locals.size(); i++) {
    const Symbol& l = symbolAt(f.locals[i]);
    out += "  지역 ";
    out += l.name;
    out += ": ";
    out += out.typeText(l.type);
    out += '\n';
  }
  for (const IrInstr& in : f.instrs) dumpInstr(out, in, f);
}

}  // namespace

std::string dumpFunction(const IrFunction& f) {
  std::string text;
  {
    DumpOut out(text, expectedSize(f));
    appendFunction(out, f);
  }
  return text;
}

std::string dumpIr(DllNameFor dllFor) {
  const IrModule& m = irState.module;
  size_t expected = 4096 + 64 * (m.externs.size() + m.globals.size() + m.stringTable.size());
  for (const IrFunction& f : m.functions) expected += expectedSize(f);
  std::string text;
  {
    DumpOut out(text, expected);
    dumpExterns(out, m, dllFor);
    dumpGlobals(out, m);
    dumpStrings(out, m);
    if (m.entrySymbol >= 0) {
      out += "진입 ";
      out += symbolAt(m.entrySymbol).name;
      out += '\n';
    }
    for (const IrFunction& f : m.functions) appendFunction(out, f);
  }
  return text;
}

}  // namespace sop
