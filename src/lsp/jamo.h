// Matching half-typed Hangul. A Korean input method shows a syllable while it is being
// composed (더ㅎ, then 더하, 더학, 더하기), so the word before the cursor often ends in a lone
// consonant or in a syllable whose final consonant will become the next one's initial. Both
// sides are spelled out as letters (compatibility jamo, compound letters split), and a
// candidate matches when the typed letters are a prefix of its letters.
#pragma once
#include <string>
#include <string_view>

namespace sop::lsp {

// The letters of UTF-8 text: every Hangul syllable and every jamo as its basic letters, each a
// code point of the Hangul Compatibility Jamo block; other characters unchanged.
std::u32string jamoLetters(std::string_view utf8);

// True when `typed` is a prefix of `candidate` letter by letter.
bool matchesTyped(std::string_view candidate, std::string_view typed);

}  // namespace sop::lsp
