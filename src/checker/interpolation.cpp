// An interpolated string at the format position of a variadic call is rewritten into a
// format text for the runtime's formatted output, followed by the interpolated values.
#include <cstring>
#include <string>

#include "checker/checking.h"
#include "lexer/diagnostics.h"
#include "lexer/escapes.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

// The character test comes first, so a character type prints as a character even if it also counts
// as an integer. Only an unsigned 64-bit value needs %llu, since narrower ones fit %lld. Null
// tells the caller to report the type.
const char* conversionFor(TypeId t) {
  if (isChar(t)) return "%c";
  if (isInteger(t)) return !typeSigned(t) && typeBits(t) == 64 ? "%llu" : "%lld";
  if (isFloat(t)) return "%f";
  if (isStringType(t)) return "%s";
  return nullptr;
}

std::string trimmed(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r' || end[-1] == '\t')) {
    --end;
  }
  return std::string(begin, end);
}

}  // namespace

const char* rewriteInterpolation(NodeId literal, std::vector<NodeId>& extraArgs) {
  const Node& lit = node(literal);
  const char* text = lit.text;
  size_t len = std::strlen(text);
  std::string format;
  format.reserve(len * 3 + 1);
  int64_t k = 0;
  // The delimiters at both ends are skipped. For "%{n}" with a signed integer n, len is 6 and i
  // starts at 1: the percent gives %%, the brace gives %lld.
  for (size_t i = 1; i + 1 < len; ++i) {
    char c = text[i];
    if (c == '\\' && i + 2 < len) {
      // Consuming the character after the backslash here keeps an escaped brace from opening an
      // interpolation.
      format += escapedByte(text[++i]);
    } else if (c == '%') {
      format += "%%";
    } else if (c == '{') {
      const char* close =
          static_cast<const char*>(std::memchr(text + i + 1, '}', len - 1 - (i + 1)));
      if (close == nullptr) errorAtNode(literal, "보간 '{'가 닫히지 않았습니다");
      if (k >= lit.listCount) internalError("보간 식이 없습니다");
      // The expressions are already children of the literal, so the k-th brace takes the k-th
      // child.
      NodeId expr = childAt(lit.listStart, k++);
      TypeId t = decay(checkExpr(expr, kNoType));
      const char* conversion = conversionFor(t);
      if (conversion == nullptr) {
        std::string written = trimmed(text + i + 1, close);
        errorAtNode(expr, "'%s'의 타입 '%s'은(는) 보간할 수 없습니다", written.c_str(),
                    typeName(t).c_str());
      }
      format += conversion;
      extraArgs.push_back(promoteVariadic(expr));
      // Leaves i on the closing brace; the loop's own step moves past it.
      i = static_cast<size_t>(close - text);
    } else {
      format += c;
    }
  }
  return saveText(format);
}

}  // namespace sop
