// What the in-memory fuzz targets (frontend_fuzz, backend_fuzz) share: a small fixed library
// that stands in for the standard library, and one compilation's fresh start and parsing of
// the library and the user's file, as the driver runs them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/types.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "parser/parser.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"

namespace sopfuzz {

constexpr const char* kLibraryPath = "표준/기본.sop";
constexpr const char* kUserPath = "fuzz.sop";

// The runtime routines generated code calls by name, output through a variadic 쓰기 that
// reads its argument words, a struct, a generic function, a result type and two imports.
constexpr const char* kLibrary = R"(
외부 "WriteFile" [공허 참조 핸들 문자열 바이트들 정수 개수 중간정수 참조 쓴수 공허 참조 겹침 파일쓰기]는 -> 중간정수.
외부 "ExitProcess" [정수 코드 끝내기]는.
묶음 위치는 정수 줄, 정수 칸.
정수 출력채움 = 0.
[문자열 글 글길이]는 -> 정수 {
    정수 n = 0.
    글[n] != 0 동안 { n += 1. }
    반환 n.
}
[문자열 바이트들 정수 n 표준출력쓰기]는 {
    n <= 0 이면 { 반환. }
    중간정수 쓴수 = 0.
    파일쓰기(없음, 바이트들, n, &쓴수, 없음).
    출력채움 += n.
}
[__솝_출력비우기]는 { 출력채움 = 0. }
[__솝_예외설치]는 { }
[공허 참조 명령줄 중간정수 참조 개수 __솝_명령줄나누기]는 -> 공허 참조 {
    개수[0] = 0.
    반환 명령줄.
}
[정수 색인 정수 한계 __솝_범위오류]는 { 끝내기(1). }
[정수 시작 정수 끝 정수 한계 __솝_조각오류]는 { 끝내기(1). }
[문자열 형식을 ... 쓰기]는 -> 중간정수 {
    정수 합 = 0.
    반복 (정수 i = 0 : i < 4 : i += 1) { 합 += 가변인자(i). }
    표준출력쓰기(형식, 글길이(형식)).
    반환 (합 로 중간정수).
}
[문자열 글을 출력하기]는 {
    글 != 없음 이면 { 표준출력쓰기(글, 글길이(글)). }
    표준출력쓰기("\n", 1).
}
[T a T b 더큰값(T)]는 -> T {
    a > b 이면 { 반환 a. }
    반환 b.
}
[정수 n을 반으로나누기]는 -> 정수 결과 {
    n % 2 != 0 이면 { 반환 오류(1). }
    반환 n / 2.
}
)";

// Every table of every stage back to its empty state, with the given settings.
inline void freshCompilation(bool hotSwap, bool collectRisks) {
  sop::resetCompilerState();  // every text of the last run goes too, so memory stays flat
  sop::hotSwap = hotSwap;
  sop::collectRisks = collectRisks;
}

inline void parseInto(const char* path, const std::string& text, std::vector<sop::NodeId>& decls) {
  sop::currentPath = path;
  sop::resetLexer();
  sop::startLexer(path, text);
  sop::runLexer();
  sop::NodeId file = sop::parseFile();
  const sop::Node& n = sop::node(file);
  for (int64_t i = 0; i < n.list2Count; i++) decls.push_back(sop::childAt(n.list2Start, i));
}

// The library's declarations, then the user's, in the order the checker takes them.
inline std::vector<sop::NodeId> parseProgram(const std::string& input) {
  std::vector<sop::NodeId> decls;
  parseInto(kLibraryPath, kLibrary, decls);
  parseInto(kUserPath, input, decls);
  return decls;
}

}  // namespace sopfuzz
