// Lowering of the module: externals (one per import name), globals with their initial values,
// the string table (global initialisers first, equal texts shared), the entry line.
#include "ir/lower_harness.h"

namespace sop::test {
namespace {

TEST(LowerModule, ExternalsGlobalsStringsAndEntry) {
  const char* program = R"(외부 "a.dll" "f" [fa]는.
외부 "k.dll" "g" [fb]는 -> 정수.
외부 "b.dll" "f" [fc]는.
외부 "puts" [문자열 s 출력]는 -> 중간정수.
문자열 인사 = "안녕".
정수 몫 = -7 / 2.
실수 비율 = 1.5.
짧은실수 작은비율 = 0.1.
상수 정수 없는값.
[시작하기]는 -> 정수 {
  출력("안녕").
  출력("줄\n\"따옴\" \\ 끝").
  fc().
  반환 0.
}
)";
  ASSERT_EQ(lowerSource(program), "");
  // The module's own lines, up to the first function; the body is the functions' business.
  std::string dump = dumpIr(testDllFor);
  EXPECT_EQ(dump.substr(0, dump.find("함수 ")), R"(외부 b.dll f: [ -> ]
외부 k.dll g: [ -> 정수]
외부 msvcrt.dll puts: [문자열 -> 중간정수]
전역 인사: 문자열 = 문자열 #0
전역 몫: 정수 = -4
전역 비율: 실수 = 실수상수 0x3FF8000000000000
전역 작은비율: 짧은실수 = 실수상수 0x3DCCCCCD
전역 없는값: 정수 = 없음
문자열 #0 "안녕"
문자열 #1 "줄\n\"따옴\" \\ 끝"
진입 시작하기
)");
  // The repeated import name calls the one external entry.
  EXPECT_TRUE(hasLinesInOrder(dump, "외부호출 f()\n"));
  // The entry of the repeated import name holds the last declaration.
  ASSERT_EQ(irModule().externs.size(), 3u);
  EXPECT_STREQ(symbolAt(irModule().externs[0]).name, "fc");
}

// Functions appear in declaration order, each ending with a 반환 without a value even after
// an explicit one; an external function's address names its import.
TEST(LowerModule, FunctionOrderAndAddresses) {
  const char* program = R"(외부 "user32.dll" "MessageBoxW" [상자]는 -> 중간정수.
[둘째]는 -> 정수 { 반환 2. }
[시작하기]는 -> 정수 {
  공허 참조 p = (상자로 공허 참조).
  반환 0.
}
[첫째]는 { }
)";
  ASSERT_EQ(lowerSource(program), "");
  const IrModule& m = irModule();
  ASSERT_EQ(m.functions.size(), 3u);
  EXPECT_STREQ(m.functions[0].name, "둘째");
  EXPECT_STREQ(m.functions[1].name, "시작하기");
  EXPECT_STREQ(m.functions[2].name, "첫째");
  EXPECT_STREQ(symbolAt(m.entrySymbol).name, "시작하기");
  EXPECT_TRUE(
      hasLinesInOrder(functionDump("시작하기"), R"(%0: [ -> 중간정수] = 외부함수주소 MessageBoxW
%1: 공허 참조 = 복사 %0
)"));
}

TEST(LowerModule, TooManyDistinctStrings) {
  std::string body;
  for (int i = 0; i <= 8192; i++) body += "  s = \"" + std::to_string(i) + "\".\n";
  std::string program = "[시작하기]는 {\n  문자열 s.\n" + body + "}\n";
  std::string error = lowerSource(program);
  EXPECT_EQ(error, "t.sop:8195:7: 오류: 서로 다른 문자열 리터럴은 8192개까지 쓸 수 있습니다\n");
  // Repeating texts is fine: they share entries.
  std::string repeated;
  for (int i = 0; i < 9000; i++) repeated += "  s = \"" + std::to_string(i % 100) + "\".\n";
  EXPECT_EQ(lowerSource("[시작하기]는 {\n  문자열 s.\n" + repeated + "}\n"), "");
  EXPECT_EQ(irModule().stringTable.size(), 100u);
}

// Many constructs together, nested into each other: the lowered module must pass the
// verifier (temps defined before use on every path through the text, labels unique, jumps to
// labels of their own function, addresses only of listed locals).
TEST(LowerModule, EveryConstructTogetherVerifies) {
  const char* program = R"SOP(묶음 점은 정수 x, 정수 y.
합침 칸은 정수 정, 실수 실.
나열 방향은 { 위, 아래, 왼쪽 }
문자열 이름 = "솝".
정수 횟수 = 3.

[점 p 정수 d를 옮기기]는 -> 점 {
    점 q = p.
    q의 x += d.
    반환 q.
}

[정수[] s 합하기]는 -> 정수 {
    정수 합 = 0.
    반복 (정수 i는 0부터 s의 길이 전까지) {
        합 += s[i].
    }
    반환 합.
}

[정수 x 검사]는 -> 정수 결과 {
    x < 0 이면 { 반환 오류(1). }
    반환 x * 2.
}

[정수 x 이중검사]는 -> 정수 결과 {
    정수 a = 시도 검사(x).
    정수 b = 시도 검사(a).
    반환 a + b.
}

[정수 n ... 모으기]는 -> 정수 {
    정수 t = 0.
    반복 (정수 i = 0 : i < n : i += 1) { t += 가변인자(i). }
    반환 t.
}

[시작하기]는 -> 정수 {
    정수[8] 배열.
    반복 (정수 i는 0부터 7까지) { 배열[i] = i * i. }
    정수[] 조각 = 배열[2:6].
    정수 합 = 합하기(조각) + 합하기(배열[:]) + 합하기(배열).
    점 p.
    p의 x = 1.
    p의 y = 2.
    점 q = 옮기기(p, 3를).
    점 참조 r = &q.
    r->y = r->x ? 5 : 6.
    정수 결과 e = 이중검사(합).
    정수 값 = e 혹은 0.
    값 += 검사(-1) 혹은 7.
    정수 k = 0.
    k < 100 동안 {
        갈래 (k % 3) {
            경우 0: { k += 1. 계속. }
            경우 1: { k += 2. 탈출. }
            기본: { k += 3. }
        }
        k > 50 그리고 값 > 0 이면 { 탈출. } 아니면 k == 7 또는 아닌 값 이면 { k += 1. }
    }
    반복하기 { k -= 1. } (k > 0) 동안.
    실수 f = (k로 실수) * 1.5.
    짧은실수 g = (f로 짧은실수).
    문자열 s = "글자 \{k}".
    정수 m = 모으기(3, k, 값, (g로 정수)).
    칸 c.
    c의 실 = f.
    방향 d = 아래.
    반환 합 + 값 + q의 y + m + d + 크기(칸) + (s[0:2]의 길이).
}
)SOP";
  ASSERT_EQ(lowerSource(program), "");
  EXPECT_EQ(irModule().functions.size(), 6u);
  // The same program without inlining verifies too.
  ASSERT_EQ(lowerSource(program, "", true), "");
}

}  // namespace
}  // namespace sop::test
