// Hints for a name that is not declared: a visible name that is a small edit away, counted
// over jamo so that a slip of one key (합게 for 합계) is one step; and, for a word that the
// parser read as a name and a particle, how it was split.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "checker/symbols.h"
#include "lexer/char_classes.h"
#include "lexer/diagnostics.h"
#include "lexer/token.h"

namespace sop {

namespace {

// A precomposed syllable becomes its initial, medial and (if any) final jamo, each in a
// range of its own so that an initial ㄱ and a final ㄱ differ; other characters stay.
std::vector<uint32_t> jamoOf(std::string_view text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size(); i += static_cast<size_t>(sequenceLength(text, i))) {
    uint32_t c = codePointAt(text, i);
    if (c >= 0xAC00 && c <= 0xD7A3) {
      uint32_t index = c - 0xAC00;
      out.push_back(0x110000 + index / 588);
      out.push_back(0x110100 + index % 588 / 28);
      if (index % 28) out.push_back(0x110200 + index % 28);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Levenshtein distance, giving up (returning limit + 1) once every path is past `limit`.
size_t editDistance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t limit) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0], best = ++row[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;
  }
  return row[b.size()];
}

// One step for short names, two from eight jamo on (about three syllables).
size_t allowedDistance(size_t jamo) { return jamo >= 8 ? 2 : 1; }

bool isInternalName(std::string_view name) { return name.substr(0, 2) == "__"; }

// The final consonant of the last syllable: 0 for none, 8 for ㄹ.
uint32_t finalConsonant(std::string_view word) {
  if (word.size() < 3) return 0;
  uint32_t c = codePointAt(word, word.size() - 3);
  return c >= 0xAC00 && c <= 0xD7A3 ? (c - 0xAC00) % 28 : 0;
}
const char* withGwa(std::string_view word) { return finalConsonant(word) ? "과" : "와"; }
const char* withRo(std::string_view word) {
  uint32_t f = finalConsonant(word);
  return f != 0 && f != 8 ? "으로" : "로";
}

bool isVisibleName(std::string_view name) {
  std::vector<std::string_view> names;
  visibleNames(names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void suggestSimilarName(const char* name) {
  std::vector<uint32_t> wanted = jamoOf(name);
  size_t limit = allowedDistance(wanted.size());
  std::vector<std::string_view> names;
  visibleNames(names);
  std::string_view best;
  size_t bestDistance = limit + 1;
  for (std::string_view candidate : names) {
    if (isInternalName(candidate) || candidate == name) continue;
    size_t d = editDistance(wanted, jamoOf(candidate), std::min(limit, bestDistance));
    // Inner scopes come first, so among equals the nearest binding wins.
    if (d < bestDistance || (d == bestDistance && d <= limit && candidate < best)) {
      best = candidate;
      bestDistance = d;
    }
  }
  if (bestDistance <= limit) addHintToNextReport("혹시 '" + std::string(best) + "'?");
}

void explainParticleSplit(NodeId at, const char* name) {
  const Node& n = node(at);
  const std::vector<std::string>& files = sourceFilePaths();
  if (n.fileIndex < 0 || n.fileIndex >= static_cast<int64_t>(files.size())) return;
  std::string_view word = tokenTextAt(files[static_cast<size_t>(n.fileIndex)], n.line, n.column);
  std::string_view bare(name);
  if (word.size() <= bare.size() || word.substr(0, bare.size()) != bare) return;
  std::string_view particle = word.substr(bare.size());
  if (!isParticle(particle)) return;
  std::string whole(word);
  // Only when the whole word is a name the program has: then the split was the surprise.
  if (!isVisibleName(whole)) return;
  std::string shown(bare);
  addHintToNextReport("'" + whole + "'" + objectParticleFor(whole) + " 이름 '" + shown + "'" +
                      withGwa(shown) + " 조사 '" + std::string(particle) + "'" + withRo(particle) +
                      " 나눠 읽었습니다 — '" + whole + "'" + withRo(whole) + " 쓰려면 '" + whole +
                      objectParticleFor(whole) + "'처럼 조사를 붙이세요");
}

}  // namespace sop
