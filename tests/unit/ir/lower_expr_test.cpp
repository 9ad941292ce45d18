// Lowering of expressions: operator names by type, conversions, literals, slices with their
// bounds checks, short-circuit and conditional operators, reference arithmetic.
#include "ir/lower_harness.h"

namespace sop::test {
namespace {

// ---- Operator names: a function of two parameters returning `a op b`. ----

struct OperatorCase {
  const char* type;  // of both parameters
  const char* op;
  const char* resultType;  // the function's return type
  const char* tail;        // the lines after the four loads, up to the return with a value
};

// GoogleTest finds this through the namespace of the type, so it must stay beside OperatorCase. A
// failing case is then shown as, say, "정수 <" instead of as raw bytes.
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.type << " " << c.op; }

class LowerOperator : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(LowerOperator, Instruction) {
  const OperatorCase& c = GetParam();
  std::string t = c.type;
  std::string program =
      "[" + t + " a " + t + " b 계산]는 -> " + c.resultType + " { 반환 a " + c.op + " b. }";
  std::string ref = t == "문자열" ? "문자열 참조" : t + " 참조";
  std::string expected = "%0: " + ref + " = 지역주소 a\n%1: " + t + " = 적재 %0\n%2: " + ref +
                         " = 지역주소 b\n%3: " + t + " = 적재 %2\n" + c.tail;
  EXPECT_TRUE(hasLinesInOrder(lowerAndDump(withEntry(program.c_str()), "계산"), expected));
}

const OperatorCase kOperatorCases[] = {
    {"정수", "<", "참거짓", "    %4: 참거짓 = 비교 lt %1 %3 : 정수\n    반환 %4\n"},
    {"부호없는 정수", "<", "참거짓",
     "    %4: 참거짓 = 비교 ult %1 %3 : 부호없는 정수\n    반환 %4\n"},
    {"부호없는 작은정수", ">=", "참거짓",
     "    %4: 참거짓 = 비교 uge %1 %3 : 부호없는 작은정수\n    반환 %4\n"},
    {"실수", "<", "참거짓", "    %4: 참거짓 = 비교 flt %1 %3 : 실수\n    반환 %4\n"},
    {"실수", "!=", "참거짓", "    %4: 참거짓 = 비교 fne %1 %3 : 실수\n    반환 %4\n"},
    {"문자열", "<", "참거짓", "    %4: 참거짓 = 비교 ult %1 %3 : 문자열\n    반환 %4\n"},
    {"문자열", "==", "참거짓", "    %4: 참거짓 = 비교 eq %1 %3 : 문자열\n    반환 %4\n"},
    // Two 참거짓 values are compared in their common type, the unsigned byte.
    {"참거짓", "<", "참거짓", "    %4: 참거짓 = 비교 ult %1 %3 : 부호없는 작은정수\n    반환 %4\n"},
    {"정수", "/", "정수", "    %4: 정수 = 이항 sdiv %1 %3\n    반환 %4\n"},
    {"부호없는 정수", "/", "부호없는 정수",
     "    %4: 부호없는 정수 = 이항 udiv %1 %3\n    반환 %4\n"},
    {"중간정수", "%", "중간정수", "    %4: 중간정수 = 이항 srem %1 %3\n    반환 %4\n"},
    {"부호없는 중간정수", "%", "부호없는 중간정수",
     "    %4: 부호없는 중간정수 = 이항 urem %1 %3\n    반환 %4\n"},
    {"정수", ">>", "정수", "    %4: 정수 = 이항 ashr %1 %3\n    반환 %4\n"},
    // The shift count is brought to 정수 by the checker: a conversion that changes no bits.
    {"부호없는 정수", ">>", "부호없는 정수",
     "    %4: 정수 = 복사 %3\n    %5: 부호없는 정수 = 이항 lshr %1 %4\n    반환 %5\n"},
    {"중간정수", "<<", "중간정수",
     "    %4: 정수 = 변환 sext %3\n    %5: 중간정수 = 이항 shl %1 %4\n    반환 %5\n"},
    {"정수", "^", "정수", "    %4: 정수 = 이항 xor %1 %3\n    반환 %4\n"},
    {"실수", "/", "실수", "    %4: 실수 = 이항 fdiv %1 %3\n    반환 %4\n"},
    {"짧은실수", "*", "짧은실수", "    %4: 짧은실수 = 이항 fmul %1 %3\n    반환 %4\n"},
};

// No name generator is given, so the cases are named by their index. Inserting a row renames those
// after it; the PrintTo text tells which case failed.
INSTANTIATE_TEST_SUITE_P(Names, LowerOperator, ::testing::ValuesIn(kOperatorCases));

// ---- Written conversions: (v로 D) of a parameter v. ----

struct ConversionCase {
  const char* from;
  const char* fromRef;  // the text of a reference to `from`
  const char* to;
  const char* tail;  // the lines after the load of v, up to the return with a value
};

// Must stay in the namespace of ConversionCase for GoogleTest to find it.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.from << " -> " << c.to; }

class LowerConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(LowerConversion, Instructions) {
  const ConversionCase& c = GetParam();
  std::string program =
      std::string("[") + c.from + " v 바꾸기]는 -> " + c.to + " { 반환 (v로 " + c.to + "). }";
  std::string expected = std::string("%1: ") + c.from + " = 적재 %0\n" + c.tail;
  EXPECT_TRUE(hasLinesInOrder(lowerAndDump(withEntry(program.c_str()), "바꾸기"), expected));
}

// Between integers and references the width decides first: equal widths give a plain 복사 into a
// temp of the new type, a narrower target gives trunc, and a wider one gives sext or zext by the
// signedness of the source, not of the target. So 중간정수 to 정수 참조 is sext, while 부호없는 중간정수 to 문자열 is
// zext. References count as 64 bits wide. From 실수 to an integer one fptosi is enough, even for
// 작은정수 and for the unsigned 64-bit target; only the way from a narrow integer to a float takes two
// steps.
const ConversionCase kConversionCases[] = {
    // A narrow integer goes to 64 bits before it becomes a float.
    {"짧은정수", "짧은정수 참조", "실수",
     "    %2: 정수 = 변환 sext %1\n    %3: 실수 = 변환 sitofp %2\n    반환 %3\n"},
    {"부호없는 중간정수", "부호없는 중간정수 참조", "짧은실수",
     "    %2: 정수 = 변환 zext %1\n    %3: 짧은실수 = 변환 uitofp %2\n    반환 %3\n"},
    {"정수", "정수 참조", "실수", "    %2: 실수 = 변환 sitofp %1\n    반환 %2\n"},
    {"실수", "실수 참조", "부호없는 정수", "    %2: 부호없는 정수 = 변환 fptosi %1\n    반환 %2\n"},
    {"실수", "실수 참조", "작은정수", "    %2: 작은정수 = 변환 fptosi %1\n    반환 %2\n"},
    {"짧은실수", "짧은실수 참조", "실수", "    %2: 실수 = 변환 fpext %1\n    반환 %2\n"},
    {"실수", "실수 참조", "짧은실수", "    %2: 짧은실수 = 변환 fptrunc %1\n    반환 %2\n"},
    {"정수", "정수 참조", "작은정수", "    %2: 작은정수 = 변환 trunc %1\n    반환 %2\n"},
    {"작은정수", "작은정수 참조", "정수", "    %2: 정수 = 변환 sext %1\n    반환 %2\n"},
    {"부호없는 짧은정수", "부호없는 짧은정수 참조", "중간정수",
     "    %2: 중간정수 = 변환 zext %1\n    반환 %2\n"},
    {"정수", "정수 참조", "부호없는 정수", "    %2: 부호없는 정수 = 복사 %1\n    반환 %2\n"},
    {"긴정수", "긴정수 참조", "정수", "    %2: 정수 = 복사 %1\n    반환 %2\n"},
    {"정수 참조", "정수 참조 참조", "정수", "    %2: 정수 = 복사 %1\n    반환 %2\n"},
    {"정수 참조", "정수 참조 참조", "중간정수", "    %2: 중간정수 = 변환 trunc %1\n    반환 %2\n"},
    {"중간정수", "중간정수 참조", "정수 참조", "    %2: 정수 참조 = 변환 sext %1\n    반환 %2\n"},
    {"부호없는 중간정수", "부호없는 중간정수 참조", "문자열",
     "    %2: 문자열 = 변환 zext %1\n    반환 %2\n"},
    {"정수", "정수 참조", "문자열", "    %2: 문자열 = 복사 %1\n    반환 %2\n"},
    {"정수 참조", "정수 참조 참조", "공허 참조", "    %2: 공허 참조 = 복사 %1\n    반환 %2\n"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, LowerConversion, ::testing::ValuesIn(kConversionCases));

// ---- Literals, operators on references, short-circuit and slices ----

class LowerExpression : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LowerExpression, Instructions) { expectLines(GetParam()); }

const ShapeCase kExpressionCases[] = {
    // An integer literal where a float is wanted is a float constant.
    {"float literals", "[짧은실수 x 더하기]는 -> 짧은실수 { 반환 x + 1 + 1.5 + 0.1. }", "더하기",
     R"(%2: 짧은실수 = 실수상수 0x3F800000
%3: 짧은실수 = 이항 fadd %1 %2
%4: 짧은실수 = 실수상수 0x3FC00000
%6: 짧은실수 = 실수상수 0x3DCCCCCD
)"},

    {"double literals", "[반]는 -> 실수 { 반환 1.5 - 18446744073709551615. }", "반",
     R"(%0: 실수 = 실수상수 0x3FF8000000000000
%1: 실수 = 실수상수 0x43F0000000000000
%2: 실수 = 이항 fsub %0 %1
)"},

    {"wide and unsigned integer literals",
     "[최대값]는 -> 부호없는 정수 { 반환 18446744073709551615. }", "최대값",
     "%0: 부호없는 정수 = 상수 18446744073709551615\n"},

    // A character's reference is a 문자열; 크기 and an enum value are constants.
    {"character, truth, null, size and enum values", R"(나열 색은 { 빨강, 파랑 }
묶음 점은 작은정수 x, 정수 y.
[상수들]는 -> 정수 {
  문자 c = 'a'.
  참거짓 b = 참.
  정수 참조 p = 없음.
  반환 크기(점) + 파랑.
})",
     "상수들",
     R"(%0: 문자 = 상수 97
%1: 문자열 = 지역주소 c
%2: 참거짓 = 상수 1
%4: 정수 참조 = 상수 0
%6: 정수 = 상수 16
%7: 정수 = 상수 1
)"},

    {"unary operators", R"([정수 x 단항]는 -> 정수 {
  참거짓 b = 아닌 x.
  정수 참조 p = &x.
  반환 -x + ~x.
})",
     "단항",
     R"(%2: 참거짓 = 논리부정 %1 : 정수
%4: 정수 참조 = 지역주소 x
저장 %5 <- %4 : 정수 참조
%8: 정수 = 부호반전 %7
%11: 정수 = 비트반전 %10
)"},

    // The right operand runs only on its own path; both paths write the one result temp.
    {"그리고", "[정수 a 정수 b 둘다]는 -> 참거짓 { 반환 a > 0 그리고 b > 0. }", "둘다",
     R"(%4: 참거짓 = 비교 gt %2 %3 : 정수
%0: 참거짓 = 복사 %4
분기 %4 ? .둘다.우변1 : .둘다.끝2
.둘다.우변1:
%8: 참거짓 = 비교 gt %6 %7 : 정수
%0: 참거짓 = 복사 %8
.둘다.끝2:
반환 %0
)"},

    // A condition of another scalar type is compared with zero of its type.
    {"또는 on integers", "[정수 a 작은정수 b 하나라도]는 -> 참거짓 { 반환 a 또는 b. }", "하나라도",
     R"(%4: 참거짓 = 비교 ne %2 %3 : 정수
%0: 참거짓 = 복사 %4
분기 %4 ? .하나라도.끝2 : .하나라도.우변1
.하나라도.우변1:
%7: 작은정수 = 상수 0
%8: 참거짓 = 비교 ne %6 %7 : 작은정수
%0: 참거짓 = 복사 %8
.하나라도.끝2:
반환 %0
)"},

    {"conditional operator", "[정수 a 양수만]는 -> 정수 { 반환 a > 0 ? a : 0. }", "양수만",
     R"(분기 %3 ? .양수만.참1 : .양수만.거짓2
.양수만.참1:
%4: 정수 = 복사 %6
점프 .양수만.끝3
.양수만.거짓2:
%4: 정수 = 복사 %7
.양수만.끝3:
반환 %4
)"},

    // The difference of two references counts elements; one-byte elements need no division.
    {"reference difference", "[정수 참조 p 정수 참조 q 거리]는 -> 정수 { 반환 q - p. }", "거리",
     R"(%0: 정수 참조 참조 = 지역주소 q
%1: 정수 참조 = 적재 %0
%2: 정수 참조 참조 = 지역주소 p
%3: 정수 참조 = 적재 %2
%4: 정수 = 이항 sub %1 %3
%5: 정수 = 상수 8
%6: 정수 = 이항 sdiv %4 %5
반환 %6
)"},
    {"byte reference difference", "[문자열 s 문자열 t 글자차]는 -> 정수 { 반환 t - s. }", "글자차",
     R"(%0: 문자열 참조 = 지역주소 t
%1: 문자열 = 적재 %0
%2: 문자열 참조 = 지역주소 s
%3: 문자열 = 적재 %2
%4: 정수 = 이항 sub %1 %3
반환 %4
)"},

    // Reference plus or minus an integer; the integer may stand on either side of "+".
    {"reference arithmetic", "[정수 참조 p 짧은정수 k 옆]는 -> 정수 참조 { 반환 k + p - 1. }", "옆",
     R"(%4: 정수 = 변환 sext %3
%5: 정수 참조 = 원소주소 %1 + %4 * 8
%7: 정수 = 부호반전 %6
%8: 정수 참조 = 원소주소 %5 + %7 * 8
반환 %8
)"},

    // Indexing an array or a reference computes the address without a check.
    {"array and reference indexing", R"([정수 참조 p 정수 i 고르기]는 -> 정수 {
  정수[3] a.
  a[i] = p[0].
  반환 a[2].
})",
     "고르기",
     R"(%0: 정수[3] 참조 = 지역주소 a
%3: 정수 참조 = 원소주소 %0 + %2 * 8
%7: 정수 참조 = 원소주소 %5 + %6 * 8
저장 %3 <- %8 : 정수
%11: 정수 참조 = 원소주소 %9 + %10 * 8
)"},

    {"struct fields", R"(묶음 점은 작은정수 x, 정수 y.
[점 참조 p 세로]는 -> 정수 {
  점 q.
  q의 x = 1.
  반환 p->y + q의 y.
})",
     "세로",
     R"(%1: 작은정수 참조 = 오프셋 %0 + 0
저장 %1 <- %2 : 작은정수
%4: 점 참조 = 적재 %3
%5: 정수 참조 = 오프셋 %4 + 8
%7: 점 참조 = 지역주소 q
%8: 정수 참조 = 오프셋 %7 + 8
)"},

    // The unsigned test also catches a negative index.
    {"slice indexing", "[정수[] s 정수 i 원소]는 -> 정수 { 반환 s[i]. }", "원소",
     R"(%2: 정수 참조 = 적재 %1
%3: 정수 참조 = 오프셋 %1 + 8
%4: 정수 = 적재 %3
%5: 정수 참조 = 지역주소 i
%6: 정수 = 적재 %5
%7: 참거짓 = 비교 ult %6 %4 : 정수
분기 %7 ? .원소.범위1 : .원소.범위밖2
.원소.범위밖2:
호출 __솝_범위오류(%6, %4)
점프 .원소.범위1
.원소.범위1:
%8: 정수 참조 = 원소주소 %2 + %6 * 8
)"},

    // lo <= hi, then hi <= the length; the new header is the element address and hi - lo.
    {"slice of an array", R"([정수 n 조각내기]는 -> 정수 {
  정수[5] a.
  정수[] t = a[1:n].
  반환 t의 길이.
})",
     "조각내기",
     R"(%1: 정수 = 상수 5
%2: 정수 = 상수 1
%3: 정수 참조 = 지역주소 n
%4: 정수 = 적재 %3
%5: 참거짓 = 비교 ule %2 %4 : 정수
분기 %5 ? .조각내기.조각중3 : .조각내기.조각밖2
.조각내기.조각중3:
%6: 참거짓 = 비교 ule %4 %1 : 정수
분기 %6 ? .조각내기.조각1 : .조각내기.조각밖2
.조각내기.조각밖2:
호출 __솝_조각오류(%2, %4, %1)
.조각내기.조각1:
%7: 정수 참조 = 원소주소 %0 + %2 * 8
%8: 정수 = 이항 sub %4 %2
저장 %9 <- %7 : 정수 참조
저장 %10 <- %8 : 정수
)"},

    // x[:] copies the header: same data pointer, same length.
    {"whole slice of a slice", "[정수[] s 복제]는 -> 정수[] { 반환 s[:]. }", "복제",
     R"(%2: 정수 참조 = 적재 %1
%4: 정수 = 적재 %3
%5: 정수 = 상수 0
%7: 참거짓 = 비교 ule %4 %4 : 정수
%8: 정수 참조 = 원소주소 %2 + %5 * 8
%9: 정수 = 이항 sub %4 %5
)"},

    // Without a length only lo <= hi is checked, and -1 is passed as the length. The -1 is
    // made before the branch: the error call after it must find it set on every path.
    {"slice of a reference", "[정수 참조 p 정수 n 앞부분]는 -> 정수[] { 반환 p[0:n]. }", "앞부분",
     R"(%1: 정수 참조 = 적재 %0
%2: 정수 = 상수 0
%3: 정수 참조 = 지역주소 n
%4: 정수 = 적재 %3
%5: 참거짓 = 비교 ule %2 %4 : 정수
%6: 정수 = 상수 -1
분기 %5 ? .앞부분.조각1 : .앞부분.조각밖2
.앞부분.조각밖2:
호출 __솝_조각오류(%2, %4, %6)
점프 .앞부분.조각1
.앞부분.조각1:
)"},
};

// Field offsets and sizes in these cases follow alignment: in a 묶음 of 작은정수 x and 정수 y, y sits at 8
// and the size is 16, so 크기(점) + 파랑 adds 16 and 1. Index steps use the element size, 8 for 정수.
INSTANTIATE_TEST_SUITE_P(Cases, LowerExpression, ::testing::ValuesIn(kExpressionCases));

// A literal above the signed 64-bit maximum has the bit pattern of a negative number, here that of
// -1, so its constant carries a flag. The flag belongs to the single literal: the 1 added to it
// has none, although the sum is unsigned.
TEST(LowerLiteral, WideLiteralFlag) {
  // lowerSource gives an empty text on success. This program brings its own empty 시작하기, as it is
  // not passed through withEntry.
  ASSERT_EQ(lowerSource("[큰]는 -> 부호없는 정수 { 반환 0xFFFFFFFFFFFFFFFF + 1. }\n"
                        "[시작하기]는 { }\n"),
            "");
  const IrFunction* f = findFunction("큰");
  // An ASSERT ends the test here; with an EXPECT a missing function would lead to a null
  // dereference below.
  ASSERT_NE(f, nullptr);
  // Guards the two indexed reads that follow.
  ASSERT_GE(f->instrs.size(), 2u);
  // The left operand is lowered first, so instruction 0 is the wide literal and instruction 1 the
  // plain 1.
  EXPECT_EQ(f->instrs[0].wideLiteral, 1);
  // Makes sure the second instruction really is a constant; otherwise a clear flag on it would
  // prove nothing about the literal.
  EXPECT_EQ(f->instrs[1].op, IrOp::상수);
  EXPECT_EQ(f->instrs[1].wideLiteral, 0);
}

}  // namespace
}  // namespace sop::test
