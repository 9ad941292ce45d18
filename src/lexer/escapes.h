// The escapes of character and string literals: the letter after a backslash and the byte it
// stands for. The lexer accepts exactly these letters; everything that decodes a literal (the
// parser's character values, interpolation, constant folding, lowering) reads this table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sop {

struct Escape {
  char letter;
  char byte;
};

inline constexpr Escape kEscapes[] = {
    {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'0', '\0'},  {'\\', '\\'},
    {'"', '"'},  {'{', '{'},  {'}', '}'},  {'\'', '\''},
};

inline constexpr bool isEscapeLetter(uint32_t byte) {
  for (const Escape& e : kEscapes)
    if (static_cast<unsigned char>(e.letter) == byte) return true;
  return false;
}

// The byte that `\letter` stands for (the lexer has rejected every other letter).
inline constexpr char escapedByte(char letter) {
  for (const Escape& e : kEscapes)
    if (e.letter == letter) return e.byte;
  return letter;
}

// The text between the quotes of a string literal's token with its escapes resolved; it may
// hold zero bytes.
inline std::string decodeStringLiteral(std::string_view tokenText) {
  std::string out;
  if (tokenText.size() < 2) return out;
  out.reserve(tokenText.size() - 2);
  for (size_t i = 1; i + 1 < tokenText.size(); ++i) {
    char c = tokenText[i];
    out += c == '\\' && i + 2 < tokenText.size() ? escapedByte(tokenText[++i]) : c;
  }
  return out;
}

}  // namespace sop
