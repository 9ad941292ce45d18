// A mutator for the fuzzers that should reach the checker's depths and code generation: most
// mutations work on whole lines and words of the program, so that the result still lexes as
// Korean text and often still checks, and the rest are libFuzzer's own byte mutations
// (SOPFUZZ_BYTES_ONLY=1 leaves only those, for comparison). Lines without braces are
// deleted, repeated or swapped with their neighbour; a word is replaced by another word of
// the same input, by a type name or by another integer (often one at the edge of a range),
// and an operator by another of its group.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace sopfuzz {

// clang-format off
inline const std::vector<std::string>& typeWords() {
  static const std::vector<std::string> words = {
      "정수", "긴정수", "중간정수", "짧은정수", "작은정수", "문자", "참거짓", "부호없는 정수",
      "부호없는 중간정수", "부호없는 작은정수", "실수", "짧은실수", "공허", "문자열",
      "공허 참조", "정수 참조", "정수[3]", "정수[]", "정수 결과", "공허 결과", "[정수 -> 정수]"};
  return words;
}

inline const std::vector<std::string>& edgeNumbers() {
  static const std::vector<std::string> words = {
      "0", "1", "2", "3", "7", "10", "100", "-1", "127", "128", "255", "256", "-128", "32767",
      "65535", "65536", "2147483647", "2147483648", "-2147483648", "4294967295", "4294967296",
      "9223372036854775807", "-9223372036854775808", "18446744073709551615",
      "18446744073709551616", "0x7f", "0xffffffffffffffff", "1.5", "0.0", "1e308", "-0.0"};
  return words;
}
// clang-format on

// Splits into lines, each with its line end.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Start and length of every run of bytes without space, tab or line end.
inline std::vector<std::pair<size_t, size_t>> wordSpans(const std::string& text) {
  std::vector<std::pair<size_t, size_t>> spans;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::strchr(" \t\r\n", text[i]) != nullptr) i++;
    size_t start = i;
    while (i < text.size() && std::strchr(" \t\r\n", text[i]) == nullptr) i++;
    if (i > start) spans.emplace_back(start, i - start);
  }
  return spans;
}

// Replaces one of the words that begin like an entry of `like` (a type name, a number) by an
// entry of `with`; false when the text has none.
inline bool replaceWord(std::string& text, const std::vector<std::pair<size_t, size_t>>& words,
                        const std::vector<std::string>& like, const std::vector<std::string>& with,
                        std::minstd_rand& rng) {
  std::vector<std::pair<size_t, size_t>> fitting;
  for (auto [start, length] : words) {
    bool number = text[start] >= '0' && text[start] <= '9';
    for (const std::string& w : like)
      if (number ? (w[0] >= '0' && w[0] <= '9')
                 : text.compare(start, std::min(length, w.size()), w) == 0 && length >= w.size()) {
        fitting.emplace_back(start, number ? length : w.size());
        break;
      }
  }
  if (fitting.empty()) return false;
  auto [start, length] = fitting[rng() % fitting.size()];
  // A number keeps what follows its digits (a particle, a full stop).
  if (text[start] >= '0' && text[start] <= '9') {
    length = 0;
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    while (start + length < text.size() &&
           (std::strchr("0123456789abcdefxABCDEFX_", text[start + length]) != nullptr ||
            (text[start + length] == '.' && digit(start + length + 1))))
      length++;
  }
  text.replace(start, length, with[rng() % with.size()]);
  return true;
}

// The binary operators, in groups whose members can stand for one another: a program that
// checked usually still checks after one is swapped for another of its group, and code
// generation meets another instruction.
inline const std::vector<std::vector<std::string>>& operatorGroups() {
  static const std::vector<std::vector<std::string>> groups = {
      {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"},
      {"<", ">", "<=", ">=", "==", "!="},
      {"+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="},
      {"그리고", "또는"}};
  return groups;
}

inline bool hasBrace(const std::string& line) {
  return line.find_first_of("{}") != std::string::npos;
}

inline bool mutateText(std::string& text, std::minstd_rand& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  std::vector<std::string> lines = splitLines(text);
  std::vector<std::pair<size_t, size_t>> words = wordSpans(text);
  switch (pick(8)) {
    case 0: {  // delete a line without braces, so that blocks stay balanced
      if (lines.size() < 2) return false;
      size_t i = pick(lines.size());
      if (hasBrace(lines[i])) return false;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    case 1: {  // repeat a line without braces in place
      if (lines.empty()) return false;
      size_t i = pick(lines.size());
      if (hasBrace(lines[i])) return false;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), lines[i]);
      break;
    }
    case 2: {  // swap two neighbouring lines without braces
      if (lines.size() < 2) return false;
      size_t i = pick(lines.size() - 1);
      if (hasBrace(lines[i]) || hasBrace(lines[i + 1])) return false;
      std::swap(lines[i], lines[i + 1]);
      break;
    }
    case 3: {                                        // swap an operator for another of its group
      std::vector<std::pair<size_t, size_t>> found;  // word, group
      for (size_t w = 0; w < words.size(); w++)
        for (size_t g = 0; g < operatorGroups().size(); g++)
          for (const std::string& op : operatorGroups()[g])
            if (text.compare(words[w].first, words[w].second, op) == 0) found.emplace_back(w, g);
      if (found.empty()) return false;
      auto [w, g] = found[pick(found.size())];
      const std::vector<std::string>& group = operatorGroups()[g];
      text.replace(words[w].first, words[w].second, group[pick(group.size())]);
      return true;
    }
    case 4: {  // replace a word by another word of the input
      if (words.empty()) return false;
      auto [start, length] = words[pick(words.size())];
      auto [from, n] = words[pick(words.size())];
      text.replace(start, length, text.substr(from, n));
      return true;
    }
    case 5:  // replace a type name by another
      return replaceWord(text, words, typeWords(), typeWords(), rng);
    default:  // replace an integer by another, often one at the edge of a range
      return replaceWord(text, words, edgeNumbers(), edgeNumbers(), rng);
  }
  text.clear();
  for (const std::string& line : lines) text += line;
  return true;
}

// The body of LLVMFuzzerCustomMutator: one in `byteShare` mutations is libFuzzer's own.
inline size_t mutate(uint8_t* data, size_t size, size_t maxSize, unsigned int seed,
                     unsigned byteShare) {
  std::minstd_rand rng(seed);
  static const bool bytesOnly = std::getenv("SOPFUZZ_BYTES_ONLY") != nullptr;
  if (!bytesOnly && rng() % byteShare != 0) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (mutateText(text, rng) && text.size() <= maxSize) {
      std::memcpy(data, text.data(), text.size());
      return text.size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

}  // namespace sopfuzz
