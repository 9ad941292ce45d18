// Declarations: types, enumerations, aliases, globals with their folded values, function
// signatures and 시작하기, local and static variables, and return paths.
#include <bit>

#include "check_harness.h"

namespace sop::test {
namespace {

// Checks whole programs against complete diagnostic lines, positions included, and inspects the
// symbol table after successful checks. The tables fed to expectCases use an empty expected text
// for a program that must be accepted. The tests on folding, statics and symbol lists run
// checkSource themselves and then read global tables, which describe that last run. kEntry
// supplies the entry function without which a program is rejected; placed last, it leaves the line
// numbers of the declarations under test alone.
const char* kEntry = "[시작하기]는 -> 정수 { 반환 0. }\n";

TEST(Declarations, Entry) {
  expectCases({
      {"", "t.sop:0:0: 오류: '시작하기' 함수가 없습니다\n"},
      {"정수 시작하기 = 1.", "t.sop:0:0: 오류: '시작하기' 함수가 없습니다\n"},
      {"외부 [시작하기]는 -> 정수.", "t.sop:1:1: 오류: '시작하기'는 외부 함수일 수 없습니다\n"},
      {"[중간정수 n과 정수 참조 v를 시작하기]는 -> 정수 { 반환 0. }", ""},
      {"[시작하기]는 { }", ""},
      {"[정수 n을 시작하기]는 -> 정수 { 반환 0. }",
       "t.sop:1:1: 오류: '시작하기'는 매개변수가 없거나 (정수 argc, 문자열 참조 argv)여야 "
       "합니다\n"},
      {"[시작하기]는 -> 실수 { 반환 0. }",
       "t.sop:1:1: 오류: '시작하기'의 반환 타입은 정수여야 합니다\n"},
  });
}

TEST(Declarations, DuplicatesAndReservedNames) {
  expectCases({
      {"정수 a = 1.\n정수 a = 2.\n[시작하기]는 { }",
       "t.sop:2:1: 오류: 'a'은(는) 이미 선언되었습니다\n"},
      {"[f]는 { }\n[f]는 { }\n[시작하기]는 { }",
       "t.sop:2:1: 오류: 'f'은(는) 이미 선언되었습니다\n"},
      {"정수 증가하다 = 1.\n[시작하기]는 { }",
       "t.sop:1:1: 오류: '증가하다'은(는) 예약된 동사 이름입니다\n"},
      {"[감소]는 { }\n[시작하기]는 { }", "t.sop:1:1: 오류: '감소'은(는) 예약된 동사 이름입니다\n"},
      {"[시작하기]는 { 정수 증가 = 1. }",
       "t.sop:1:11: 오류: '증가'은(는) 예약된 동사 이름입니다\n"},
      {"나열 색은 { 빨강, 파랑 }\n정수 파랑 = 3.\n[시작하기]는 { }",
       "t.sop:2:1: 오류: '파랑'은(는) 이미 선언되었습니다\n"},
      {"[정수 a와 정수 a를 f]는 { }\n[시작하기]는 { }",
       "t.sop:1:11: 오류: 매개변수 이름이 중복됩니다: 'a'\n"},
      {"[공허 a를 f]는 { }\n[시작하기]는 { }",
       "t.sop:1:5: 오류: 매개변수의 타입은 '공허'일 수 없습니다\n"},
  });
}

TEST(Declarations, GenericDeclarationsShareTheGlobalNames) {
  // A local may not reuse the name of a generic function, although it may hide an ordinary global
  // variable, as LocalVariables shows.
  expectCases({
      {"묶음 상자(T)는 T 값.\n상자 b.\n[시작하기]는 { }",
       "t.sop:2:1: 오류: 제네릭 묶음에는 타입 인자가 필요합니다: '상자(...)'\n"},
      {"정수 상자 = 1.\n묶음 상자(T)는 T 값.\n[시작하기]는 { }",
       "t.sop:2:1: 오류: '상자'은(는) 이미 선언되었습니다\n"},
      {"[T 값을 보여주다(T)]는 { }\n[T 값을 보여주다(T)]는 { }\n[시작하기]는 { }",
       "t.sop:2:1: 오류: '보여주다'은(는) 이미 선언되었습니다\n"},
      {"[T 값을 보여주다(T)]는 { }\n[시작하기]는 { 정수 보여주다 = 1. }",
       "t.sop:2:11: 오류: '보여주다'은(는) 이미 선언되었습니다\n"},
      {"[T 값을 증가(T)]는 { }\n[시작하기]는 { }",
       "t.sop:1:1: 오류: '증가'은(는) 예약된 동사 이름입니다\n"},
      {"[T 값을 보여주다(T)]는 { }\n[시작하기]는 { }", ""},
  });
}

TEST(Declarations, StructsAndTypeNames) {
  expectCases({
      {"묶음 점은 정수 x, 정수 x.\n[시작하기]는 { }",
       "t.sop:1:1: 오류: 필드 이름이 중복됩니다: 'x'\n"},
      {"묶음 점은 공허 x.\n[시작하기]는 { }",
       "t.sop:1:1: 오류: 필드 'x'의 타입이 올바르지 않습니다\n"},
      {"묶음 점은 정수 x.\n별칭 위치는 점.\n묶음 선은 위치 a, 점 참조 b.\n[시작하기]는 { }", ""},
      {"별칭 배열은 정수[0].\n[시작하기]는 { }",
       "t.sop:1:8: 오류: 배열 크기는 1 이상이어야 합니다\n"},
      {"별칭 조각은 공허[].\n[시작하기]는 { }",
       "t.sop:1:8: 오류: 조각의 원소 타입은 '공허'일 수 없습니다\n"},
      {"별칭 묶음결과는 정수[3] 결과.\n[시작하기]는 { }",
       "t.sop:1:10: 오류: 배열의 결과 타입은 없습니다\n"},
      {"[f]는 -> 정수[3] { }\n[시작하기]는 { }",
       "t.sop:1:1: 오류: 함수는 배열을 값으로 반환할 수 없습니다\n"},
      {"묶음 점은 정수 x.\n외부 [점 p를 f]는.\n[시작하기]는 { }",
       "t.sop:2:1: 오류: 외부 함수는 묶음·조각을 값으로 주고받을 수 없습니다 (참조로)\n"},
      {"외부 [정수[] s를 f]는.\n[시작하기]는 { }",
       "t.sop:1:1: 오류: 외부 함수는 묶음·조각을 값으로 주고받을 수 없습니다 (참조로)\n"},
      {"묶음 점은 정수 x.\n외부 [점 참조 p를 f]는 -> 정수 결과 참조.\n[시작하기]는 { }", ""},
  });
}

// Long field and parameter lists are searched through a hash set: the first repeat is still
// the one reported, wherever it stands.
TEST(Declarations, RepeatsInLongLists) {
  // A repeatAt of -1 matches no index, so the list has no repeat; otherwise the field at repeatAt
  // gets the name of field number repeated.
  auto fields = [](int n, int repeatAt, int repeated) {
    std::string text = "묶음 넓은것은 ";
    for (int i = 0; i < n; ++i) {
      text += (i ? ", 정수 f" : "정수 f") + std::to_string(i == repeatAt ? repeated : i);
    }
    return text + ".\n" + kEntry;
  };
  int repeatColumn = 0;  // of the repeated parameter's name; "정수 " takes three columns
  auto params = [&](int n, int repeatAt, int repeated) {
    std::string text = "[";
    // Column 1 is the bracket, so the first type starts at 2. For params(50, 45, 40) ten two-byte
    // names take 6 columns each and 35 three-byte names take 7, so parameter 45 starts at 2 + 60 +
    // 245 = 307 and its name at 310. The names are ASCII, which lets size() count columns.
    int column = 2;
    for (int i = 0; i < n; ++i) {
      std::string name = "p" + std::to_string(i == repeatAt ? repeated : i);
      if (i == repeatAt) repeatColumn = column + 3;
      text += "정수 " + name + " ";
      column += 3 + static_cast<int>(name.size()) + 1;
    }
    return text + "많이]는 { }\n" + kEntry;
  };
  expectCases({
      {fields(3000, -1, 0), ""},
      {fields(40, 39, 35), "t.sop:1:1: 오류: 필드 이름이 중복됩니다: 'f35'\n"},
      {fields(40, 20, 3), "t.sop:1:1: 오류: 필드 이름이 중복됩니다: 'f3'\n"},
      {fields(40, 38, 3), "t.sop:1:1: 오류: 필드 이름이 중복됩니다: 'f3'\n"},
      {params(3000, -1, 0), ""},
  });
  // params sets repeatColumn as it builds the text, so it has to run before the expected line
  // reads it.
  std::string repeatedParam = params(50, 45, 40);
  expectCases({{repeatedParam, "t.sop:1:" + std::to_string(repeatColumn) +
                                   ": 오류: 매개변수 이름이 중복됩니다: 'p40'\n"}});
}

// Each array fits 64 bits, but a struct of them, its padding or a result around it may not:
// that is an error, not an offset that wraps around.
TEST(Declarations, SizesBeyondSixtyFourBits) {
  const std::string half = "정수[1000000000000000000]";  // 8e18 bytes
  const std::string most = "정수[1152921504606846975]";  // 2^63 - 8 bytes
  expectCases({
      {"묶음 큰것은 " + half + " a, " + half + " b.\n" + kEntry,
       "t.sop:1:1: 오류: 묶음이 너무 큽니다: '큰것'\n"},
      {"묶음 큰것은 문자 c, " + most + " a.\n" + kEntry,
       "t.sop:1:1: 오류: 묶음이 너무 큽니다: '큰것'\n"},
      {"묶음 큰것은 " + most + " a, 문자 c.\n" + kEntry,
       "t.sop:1:1: 오류: 묶음이 너무 큽니다: '큰것'\n"},
      {"합침 큰것은 " + half + " a, " + half + " b.\n" + kEntry, ""},
      {"묶음 큰것은 " + most + " a.\n" + kEntry, ""},
      {"묶음 큰것은 " + most + " a.\n별칭 큰결과는 큰것 결과.\n" + kEntry,
       "t.sop:2:9: 오류: 결과 타입이 너무 큽니다: '큰것 결과'\n"},
      {"묶음 쌍(A, B)는 A 첫째, B 둘째.\n별칭 큰쌍은 쌍(" + half + ", " + half + ").\n" + kEntry,
       "t.sop:1:1: 오류: 묶음이 너무 큽니다: '쌍'\n"},
  });
}

TEST(Declarations, GlobalInitialisers) {
  expectCases({
      {"정수 x = 1 / 0.\n[시작하기]는 { }", "t.sop:1:10: 오류: 0으로 나눌 수 없습니다\n"},
      {"정수 a = 1.\n정수 b = a.\n[시작하기]는 { }",
       "t.sop:2:8: 오류: 전역 변수의 초기화식은 상수여야 합니다\n"},
      {"정수 b = f().\n[f]는 -> 정수 { 반환 1. }\n[시작하기]는 { }",
       "t.sop:1:9: 오류: 전역 변수의 초기화식은 상수여야 합니다\n"},
      {"공허 x.\n[시작하기]는 { }", "t.sop:1:1: 오류: 변수의 타입은 '공허'일 수 없습니다\n"},
      {"정수[3] a = 0.\n[시작하기]는 { }",
       "t.sop:1:1: 오류: 배열·묶음 변수는 초기화식을 가질 수 없습니다\n"},
      {"정수 x = 1.5.\n[시작하기]는 { }",
       "t.sop:1:8: 오류: 실수 리터럴을 '정수' 변수에 넣을 수 없습니다\n"},
      {"정수 x = 없음.\n[시작하기]는 { }",
       "t.sop:1:8: 오류: '없음'은 참조 타입에만 넣을 수 있습니다\n"},
      {"정수 x = \"가\".\n[시작하기]는 { }",
       "t.sop:1:8: 오류: 문자열을 '정수' 변수에 넣을 수 없습니다\n"},
      {"정수 y = 1.\n문자열 x = \"{y}\".\n[시작하기]는 { }",
       "t.sop:2:9: 오류: 보간 문자열은 초기화식에 쓸 수 없습니다\n"},
      {"문자열 x = \"a\" + \"b\".\n[시작하기]는 { }",
       "t.sop:1:13: 오류: 전역 변수의 초기화식은 상수여야 합니다\n"},
      {"참거짓 b = 256.\n[시작하기]는 { }",
       "t.sop:1:9: 오류: 리터럴 256이(가) '참거짓' 범위를 넘습니다\n"},
      {"참거짓 b = 255.\n[시작하기]는 { }", ""},
      {"정수 참조 p = 5.\n[시작하기]는 { }",
       "t.sop:1:11: 오류: 참조에는 0(없음)만 넣을 수 있습니다\n"},
      {"정수 x = 18446744073709551615.\n[시작하기]는 { }",
       "t.sop:1:8: 오류: 리터럴 18446744073709551615이(가) '정수' 범위를 넘습니다\n"},
      {"부호없는 정수 x = 18446744073709551615.\n[시작하기]는 { }", ""},
      {"상수 정수 x.\n[시작하기]는 { }", ""},
  });
}

// kind selects which of value, real and text is compared; the others are filler.
struct FoldCase {
  const char* declaration;  // of the global g
  int64_t kind;
  int64_t value;
  double real;
  const char* text;
};

TEST(Declarations, FoldedValues) {
  // Integer division rounds down and the remainder takes the sign of the divisor: -7 / 2 is -4,
  // leaving -7 + 8 = 1, and 7 % -2 is 7 - 8 = -1. Overflow wraps. For a real target the operands
  // fold as reals, so 7 / 2 is 3.5 there and 3 for 정수. 파랑 is the second enumerator and has the
  // value 1.
  const FoldCase cases[] = {
      {"정수 g = -7 / 2.", kInitInteger, -4, 0, nullptr},
      {"정수 g = -7 % 2.", kInitInteger, 1, 0, nullptr},
      {"정수 g = 7 % -2.", kInitInteger, -1, 0, nullptr},
      {"정수 g = 7 / 2.", kInitInteger, 3, 0, nullptr},
      {"정수 g = 9223372036854775807 + 1.", kInitInteger, INT64_MIN, 0, nullptr},
      {"정수 g = -(2 * 3) - 1.", kInitInteger, -7, 0, nullptr},
      {"정수 g = 파랑 * 10.", kInitInteger, 10, 0, nullptr},
      {"문자 g = 'a'.", kInitInteger, 97, 0, nullptr},
      {"참거짓 g = 참.", kInitInteger, 1, 0, nullptr},
      {"문자열 g = 없음.", kInitInteger, 0, 0, nullptr},
      {"실수 g = 1.", kInitFloat, 0, 1.0, nullptr},
      {"실수 g = 파랑.", kInitFloat, 0, 1.0, nullptr},
      {"실수 g = 7 / 2.", kInitFloat, 0, 3.5, nullptr},
      {"짧은실수 g = -2.5 * 2.", kInitFloat, 0, -5.0, nullptr},
      {"문자열 g = \"a\\tb\\\\c\".", kInitString, 0, 0, "a\tb\\c"},
  };
  for (const FoldCase& c : cases) {
    std::string program = std::string("나열 색은 { 빨강, 파랑 }\n") + c.declaration + "\n" + kEntry;
    ASSERT_EQ(checkSource(program), "") << c.declaration;
    const Symbol* g = findSymbol("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->initKind, c.kind) << c.declaration;
    if (c.kind == kInitInteger) {
      EXPECT_EQ(g->initValue, c.value) << c.declaration;
    } else if (c.kind == kInitFloat) {
      // A real value is kept as its bit pattern in the integer field, so it is turned back before
      // comparing.
      EXPECT_EQ(std::bit_cast<double>(g->initValue), c.real) << c.declaration;
    } else {
      EXPECT_STREQ(g->initText, c.text) << c.declaration;
    }
  }
}

TEST(Declarations, StaticsGetProgramWideNumbers) {
  ASSERT_EQ(checkSource("[하나]는 { 정적 정수 합계 = 3. }\n[둘]는 { 정적 정수 합계. }\n" +
                        std::string(kEntry)),
            "");
  // The name joins function, variable and a counter that runs across the whole program, so two
  // functions can each have a 합계 without a clash.
  const Symbol* first = findSymbol("하나.합계.1");
  const Symbol* second = findSymbol("둘.합계.2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->storage, StorageClass::Static);
  EXPECT_EQ(first->initValue, 3);
  EXPECT_EQ(node(first->declNode).child2, kNoNode);  // nothing is evaluated at run time
  ASSERT_EQ(symbolTable.globalVariables.size(), 2u);
}

TEST(Declarations, ListsForTheIrBuilder) {
  ASSERT_EQ(
      checkSource("외부 \"k.dll\" \"Tick\" [틱]는 -> 정수.\n정수 g = 2.\n"
                  "[정수 a를 정수 b와 f]는 -> 정수 { 정수 c = a. 정수 d = b. 반환 c + d. }\n" +
                  std::string(kEntry)),
      "");
  ASSERT_EQ(symbolTable.externalFunctions.size(), 1u);
  const Symbol& tick = symbolAt(symbolTable.externalFunctions[0]);
  EXPECT_STREQ(tick.importName, "Tick");
  EXPECT_STREQ(tick.dllName, "k.dll");
  EXPECT_EQ(tick.isExternal, 1);
  ASSERT_EQ(symbolTable.definedFunctions.size(), 2u);
  const Symbol& f = symbolAt(symbolTable.definedFunctions[0]);
  EXPECT_EQ(f.paramCount, 2);
  EXPECT_STREQ(node(paramNode(symbolTable.definedFunctions[0], 1)).text, "b");
  ASSERT_EQ(f.localCount, 2);
  EXPECT_STREQ(symbolAt(SymbolId{symbolTable.paramAndLocalList[f.localsStart + 1]}).name, "d");
  EXPECT_EQ(typeName(f.type), "[정수, 정수 -> 정수]");
  EXPECT_STREQ(symbolAt(symbolTable.entryFunction).name, "시작하기");
}

TEST(Declarations, LocalVariables) {
  expectCases({
      {"[시작하기]는 { 정수[3] a = 0. }",
       "t.sop:1:11: 오류: 배열 변수는 초기화식을 가질 수 없습니다\n"},
      {"[시작하기]는 { 상수 정수 a. }", "t.sop:1:11: 오류: 상수는 선언과 함께 초기화해야 합니다\n"},
      {"[시작하기]는 { 정적 상수 정수 a. }", ""},
      {"[시작하기]는 { 공허 a. }", "t.sop:1:11: 오류: 변수의 타입은 '공허'일 수 없습니다\n"},
      {"[시작하기]는 { 정적 정수 a = b. }",
       "t.sop:1:21: 오류: 전역 변수의 초기화식은 상수여야 합니다\n"},
      {"[정수 a를 f]는 { 정수 a = 1. }\n[시작하기]는 { }",
       "t.sop:1:14: 오류: 'a'은(는) 이미 선언되었습니다\n"},
      {"[정수 a를 f]는 { { 문자열 a = \"x\". } }\n[시작하기]는 { }", ""},
      {"정수 g = 1.\n[시작하기]는 { 문자열 g = \"x\". }", ""},
      // The initialiser sees the outer binding, not the variable being declared.
      {"[시작하기]는 { 정수 x = 1. { 문자열 x = x. } }",
       "t.sop:1:31: 오류: 초기화: '정수' 타입을 '문자열'에 넣을 수 없습니다 — 호환되지 않는 "
       "타입\n"},
      {"[시작하기]는 { 정수 x = x. }", "t.sop:1:18: 오류: 선언되지 않은 이름입니다: 'x'\n"},
      // Closing a scope unbinds its names and uncovers the names they hid.
      {"정수 g = 1.\n[시작하기]는 { { 문자열 g = \"x\". } 정수 h = g. }", ""},
      {"[시작하기]는 { { 정수 x = 1. } 정수 y = x. }",
       "t.sop:1:32: 오류: 선언되지 않은 이름입니다: 'x'\n"},
      {"[시작하기]는 { { 정수 x = 1. } { 문자열 x = \"a\". } 정수 x = 2. }", ""},
  });
}

TEST(Declarations, ReturnPaths) {
  const char* noPath = "t.sop:1:1: 오류: 'f': 값을 반환하지 않는 경로가 있습니다\n";
  const char* noPathLine2 = "t.sop:2:1: 오류: 'f': 값을 반환하지 않는 경로가 있습니다\n";
  expectCases({
      {"[f]는 -> 정수 { }\n[시작하기]는 { }", noPath},
      {"[f]는 -> 공허 결과 { }\n[시작하기]는 { }", noPath},
      {"[f]는 -> 정수 { 참 동안 { } }\n[시작하기]는 { }", ""},
      {"[f]는 -> 정수 { 참 동안 { 참 동안 { 탈출. } } }\n[시작하기]는 { }", ""},
      {"[f]는 -> 정수 { 참 동안 { 참이면 { 탈출. } } }\n[시작하기]는 { }", noPath},
      {"[f]는 -> 정수 { 1 동안 { } }\n[시작하기]는 { }", noPath},
      {"[정수 x를 f]는 -> 정수 { x이면 { 반환 1. } 아니면 { 반환 2. } }\n[시작하기]는 { }", ""},
      {"[정수 x를 f]는 -> 정수 { x이면 { 반환 1. } 아니면 x이면 { } 아니면 { 반환 2. } "
       "}\n[시작하기]는 { }",
       noPath},
      {"[정수 x를 f]는 -> 정수 { x이면 { 반환 1. } }\n[시작하기]는 { }", noPath},
      {"[정수 x를 f]는 -> 정수 { 갈래 (x) { 경우 1: { 반환 1. } 기본: { 반환 2. } } "
       "}\n[시작하기]는 { }",
       ""},
      {"[정수 x를 f]는 -> 정수 { 갈래 (x) { 경우 1: { 반환 1. } } }\n[시작하기]는 { }", noPath},
      {"[정수 x를 f]는 -> 정수 { 갈래 (x) { 경우 1: { 반환 1. 탈출. } 기본: { 반환 2. } } }\n"
       "[시작하기]는 { }",
       noPath},
      {"[정수 x를 f]는 -> 정수 { { 반환 1. } }\n[시작하기]는 { }", ""},
      {"[정수 c를 종료]는 { }\n[f]는 -> 정수 { 종료(1). }\n[시작하기]는 { }", ""},
      {"[정수 c를 종료하기]는 { }\n[f]는 -> 정수 { 1을 종료하다. }\n[시작하기]는 { }", noPathLine2},
      {"[정수 c를 종료]는 { }\n[f]는 -> 정수 { 1을 종료하다. }\n[시작하기]는 { }", ""},
      {"[f]는 -> 정수 { 반복하기 { 반환 1. } (참) 동안. }\n[시작하기]는 { }", noPath},
  });
}

}  // namespace
}  // namespace sop::test
