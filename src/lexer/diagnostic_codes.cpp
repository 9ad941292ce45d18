// The stable code of a message kind, looked up by the format the message was made from.
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lexer/diagnostics.h"

namespace sop {

namespace {

struct CodeRow {
  const char* code;
  const char* format;
};

constexpr CodeRow codeTable[] = {
#define SOP_DIAGNOSTIC(code, format) {code, format},
#include "lexer/diagnostic_codes.def"
#undef SOP_DIAGNOSTIC
};

const std::unordered_map<std::string_view, const char*>& codesByFormat() {
  static const std::unordered_map<std::string_view, const char*> byFormat = [] {
    std::unordered_map<std::string_view, const char*> map;
    for (const CodeRow& row : codeTable) map.emplace(row.format, row.code);
    return map;
  }();
  return byFormat;
}

// Length of the conversion at format[i] ("%s", "%lld", "%.*s", "%c", "%d"), 0 for "%%".
size_t conversionLength(std::string_view format, size_t i) {
  size_t j = i + 1;
  while (j < format.size() && std::strchr(".*l0123456789", format[j])) ++j;
  return j < format.size() ? j + 1 - i : format.size() - i;
}

// Whether `message` can be what `format` made: every conversion stands for any text, "%%"
// for "%". Counts the literal bytes that matched, so the most specific format can win.
bool matches(std::string_view format, std::string_view message, size_t* literal) {
  if (format.empty()) return message.empty();
  if (format[0] == '%' && format.size() > 1 && format[1] != '%') {
    std::string_view rest = format.substr(conversionLength(format, 0));
    for (size_t taken = 0; taken <= message.size(); ++taken) {
      if (matches(rest, message.substr(taken), literal)) return true;
    }
    return false;
  }
  size_t width = format[0] == '%' ? 2 : 1;
  char wanted = format[0];
  if (message.empty() || message[0] != wanted) return false;
  if (!matches(format.substr(width), message.substr(1), literal)) return false;
  ++*literal;
  return true;
}

}  // namespace

std::string diagnosticCode(const char* format, std::string_view message) {
  if (format && std::strcmp(format, "%s") != 0) {
    auto it = codesByFormat().find(format);
    if (it != codesByFormat().end()) return it->second;
  }
  const char* best = "";
  size_t bestLiteral = 0;
  for (const CodeRow& row : codeTable) {
    size_t literal = 0;
    if (matches(row.format, message, &literal) && literal > bestLiteral) {
      best = row.code;
      bestLiteral = literal;
    }
  }
  return best;
}

}  // namespace sop
