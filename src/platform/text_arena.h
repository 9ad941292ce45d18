// Texts that live for the whole compilation (token texts, names cut from words, made-up
// names). They are copied into large blocks that are never freed or moved, so a `const char*`
// into the arena stays valid while tables that hold it grow.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

namespace sop {

// Copies `size` bytes and a terminating NUL into the arena.
const char* saveText(const char* data, size_t size);
inline const char* saveText(std::string_view text) { return saveText(text.data(), text.size()); }

// Frees every text, for fuzzers that run millions of compilations in one process. Nothing may
// hold a text from before: the memory is returned, so the address sanitizer reports such a use.
void resetTextArena();

}  // namespace sop
