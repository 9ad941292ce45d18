// The encoder's tables: opcodes and ModRM extensions by operation name, width and signedness.
// Only the encoder includes this; its users name operations by the strings in the rows.
#pragma once
#include <cstdint>
#include <cstring>

#include "lexer/diagnostics.h"

namespace sop {

struct OpcodeBytes {
  bool escape;  // preceded by 0x0F
  uint8_t opcode;
};

// Two-operand integer arithmetic: the register form's opcode and the 81 /n extension.
struct AluForm {
  const char* name;
  uint8_t regRegOpcode;
  uint8_t immExtension;
};
// The last row also stands for any name not in the table.
constexpr AluForm aluForms[] = {
    {"add", 0x01, 0}, {"or", 0x09, 1},  {"and", 0x21, 4},
    {"sub", 0x29, 5}, {"xor", 0x31, 6}, {"cmp", 0x39, 7},
};

// C1 /n and D3 /n.
struct ShiftForm {
  const char* name;
  uint8_t extension;
};
constexpr ShiftForm shiftForms[] = {{"shr", 5}, {"sar", 7}, {"shl", 4}};

// P 0F op: the scalar arithmetic of the SSE forms.
struct SseArithForm {
  const char* name;
  uint8_t opcode;
};
constexpr SseArithForm sseArithForms[] = {
    {"sub", 0x5C}, {"mul", 0x59}, {"div", 0x5E}, {"add", 0x58}};

// The row named `name`, or the table's last row for any other name.
template <typename Form, size_t N>
const Form& findForm(const Form (&forms)[N], const char* name) {
  for (size_t i = 0; i + 1 < N; i++)
    if (std::strcmp(forms[i].name, name) == 0) return forms[i];
  return forms[N - 1];
}

// Loads into a 64-bit register: 32-bit unsigned is the plain 32-bit load, which clears the
// upper half; 8 and 16 bits are always extended to 64.
struct LoadForm {
  int width;
  bool isSigned;
  bool rexW;
  OpcodeBytes op;
};
constexpr LoadForm loadForms[] = {
    {64, true, true, {false, 0x8B}}, {64, false, true, {false, 0x8B}},
    {32, true, true, {false, 0x63}}, {32, false, false, {false, 0x8B}},
    {16, true, true, {true, 0xBF}},  {16, false, true, {true, 0xB7}},
    {8, true, true, {true, 0xBE}},   {8, false, true, {true, 0xB6}},
};

// Stores of a register (regOpcode) or of an immediate (immOpcode /0, immBytes wide).
struct StoreForm {
  int width;
  bool operandSize;  // 0x66 prefix
  bool rexW;
  uint8_t regOpcode;
  uint8_t immOpcode;
  int immBytes;
};
constexpr StoreForm storeForms[] = {
    {64, false, true, 0x89, 0xC7, 4},  // the immediate is sign-extended
    {32, false, false, 0x89, 0xC7, 4},
    {16, true, false, 0x89, 0xC7, 2},
    {8, false, false, 0x88, 0xC6, 1},
};

// Register-to-register extension from a narrower width; from 64 bits there is nothing to do.
struct ExtendForm {
  int fromWidth;
  bool rexW;
  OpcodeBytes op;
};
constexpr ExtendForm signExtendForms[] = {
    {8, true, {true, 0xBE}}, {16, true, {true, 0xBF}}, {32, true, {false, 0x63}}};
// From 32 bits: `mov r32, r32`, which clears the upper half.
constexpr ExtendForm zeroExtendForms[] = {
    {8, true, {true, 0xB6}}, {16, true, {true, 0xB7}}, {32, false, {false, 0x8B}}};

[[noreturn]] inline void badWidth(int width) { internalError("지원하지 않는 폭: %d", width); }

inline const LoadForm& loadForm(int width, bool isSigned) {
  for (const LoadForm& form : loadForms)
    if (form.width == width && form.isSigned == isSigned) return form;
  badWidth(width);
}

inline const StoreForm& storeForm(int width) {
  for (const StoreForm& form : storeForms)
    if (form.width == width) return form;
  badWidth(width);
}

// Null for a 64-bit source.
template <size_t N>
const ExtendForm* extendForm(const ExtendForm (&forms)[N], int fromWidth) {
  if (fromWidth == 64) return nullptr;
  for (const ExtendForm& form : forms)
    if (form.fromWidth == fromWidth) return &form;
  badWidth(fromWidth);
}
inline const ExtendForm* signExtendForm(int fromWidth) {
  return extendForm(signExtendForms, fromWidth);
}
inline const ExtendForm* zeroExtendForm(int fromWidth) {
  return extendForm(zeroExtendForms, fromWidth);
}

// SIB scale field: 1, 2, 4, 8 as 0 to 3; any other scale encodes as 1.
inline int scaleBits(int scale) {
  switch (scale) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
  }
}

// The scalar SSE prefix: F2 for the double (64) forms, F3 for the single (32) forms.
inline uint8_t ssePrefix(int width) {
  if (width == 64) return 0xF2;
  if (width == 32) return 0xF3;
  badWidth(width);
}

}  // namespace sop
