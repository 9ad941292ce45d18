// The value of a real literal's text: underscores, signs, the range ends and the reader's
// 780-digit limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "checker/real_literal.h"

namespace sop {
namespace {

uint64_t bitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

TEST(RealLiteral, Values) {
  struct Case {
    std::string text;
    uint64_t bits;
  };
  // Halfway between 1 and the next double: ties go to the even 1.0.
  std::string midpoint = "1.00000000000000011102230246251565404236316680908203125";
  const Case cases[] = {
      {"1_000.5", 0x408F440000000000},
      {"1_2_3.0e1", 0x4093380000000000},
      {"0.1", 0x3FB999999999999A},
      {"-2.5", 0xC004000000000000},
      {"-0.0", 0x8000000000000000},
      {"0.000e5", 0},
      {"2.4703282292062328e-324", 1},
      {"2.4703282292062327e-324", 0},
      {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFF},
      {"1.7976931348623159e308", 0x7FF0000000000000},
      {"0." + std::string(400, '0') + "1", 0},
      {"1" + std::string(400, '0') + ".0", 0x7FF0000000000000},
      {"1e99999999999999999999", 0x7FF0000000000000},
      {"1e-99999999999999999999", 0},
      {midpoint, 0x3FF0000000000000},
      {midpoint + "1", 0x3FF0000000000001},
      // A 1 beyond the kept digits is not read, in the fraction or the integer part.
      {midpoint + std::string(760, '0') + "1", 0x3FF0000000000000},
      {"9007199254740993" + std::string(770, '0') + "1e-771", 0x4340000000000000},
      {"9007199254740993" + std::string(760, '0') + "1e-761", 0x4340000000000001},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitsOf(realLiteralValue(c.text.c_str())), c.bits) << c.text.substr(0, 60);
}

}  // namespace
}  // namespace sop
