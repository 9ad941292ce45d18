// The JSON form of a record, written by hand: objects, strings, integers and arrays are all
// it needs.
#include <cstdio>

#include "lexer/char_classes.h"
#include "lexer/diagnostic_render.h"

namespace sop {

namespace {

// Whether bytes [i, i + length) are one well-formed UTF-8 sequence (no overlong form, no
// surrogate, nothing above U+10FFFF).
bool wellFormed(std::string_view text, size_t i, size_t length) {
  if (length == 1) return byteAt(text, i) < 0x80;
  if (length != static_cast<size_t>(charLength(byteAt(text, i)))) return false;
  uint32_t c = codePointAt(text, i);
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= kSmallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    size_t length = static_cast<size_t>(sequenceLength(text, i));
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (!wellFormed(text, i, length)) {
      out += "\\ufffd";
    } else if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
}

struct ObjectWriter {
  std::string& out;
  bool first = true;

  void key(const char* name) {
    out += first ? "" : ",";
    first = false;
    appendString(out, name);
    out += ':';
  }
  void field(const char* name, std::string_view value) {
    key(name);
    appendString(out, value);
  }
  void field(const char* name, int64_t value) {
    key(name);
    out += std::to_string(value);
  }
};

void placeFields(ObjectWriter& w, const SourcePlace& p) {
  w.field("file", p.file);
  w.field("absoluteFile", p.absoluteFile);
  w.field("line", p.line);
  w.field("column", p.column);
  w.field("utf16Column", p.utf16Column);
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out;
  appendString(out, text);
  return out;
}

std::string jsonRecord(const SourcePlace& place, const char* name, std::string_view text) {
  std::string out = "{";
  ObjectWriter w{out};
  placeFields(w, place);
  w.field(name, text);
  out += "}\n";
  return out;
}

std::string jsonText(const Diagnostic& d) {
  std::string out = "{";
  ObjectWriter w{out};
  placeFields(w, d.start);
  w.field("endLine", d.endLine);
  w.field("endColumn", d.endColumn);
  w.field("endUtf16Column", d.endUtf16Column);
  w.field("severity", d.severity == Severity::Internal ? "internal" : "error");
  w.field("code", d.code);
  w.field("message", d.message);
  w.key("hints");
  out += '[';
  for (size_t i = 0; i < d.hints.size(); ++i) {
    if (i) out += ',';
    appendString(out, d.hints[i]);
  }
  out += ']';
  w.key("related");
  out += '[';
  for (size_t i = 0; i < d.related.size(); ++i) {
    if (i) out += ',';
    out += '{';
    ObjectWriter r{out};
    placeFields(r, d.related[i].place);
    r.field("message", d.related[i].message);
    out += '}';
  }
  out += "]}\n";
  return out;
}

}  // namespace sop
