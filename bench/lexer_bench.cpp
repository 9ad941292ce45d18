// Lexing speed on a large program: typical declarations, sentences, strings and comments,
// repeated (with changing names) to the requested size, or a file given on the command line.
//
//   lexer_bench [megabytes]        generated text, default 20 MB
//   lexer_bench --file <path>      the bytes of a file
//
// Prints the best of several runs for scanning alone (runLexer) and for cleaning + scanning.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"

namespace {

// Each @ marks the spot where makeSource puts the copy number. Names without it, such as 시작하기,
// come back unchanged in every copy, which does no harm here because the text is only lexed.
const char* const kBlock[] = {
    "(* 도형 모듈: 점과 사각형, 넓이와 둘레를 계산한다 *)",
    "묶음 점@은 정수 x, 정수 y.",
    "묶음 사각형@은 점@ 왼쪽위, 점@ 오른쪽아래, 문자열 이름.",
    "나열 색@은 { 빨강, 초록, 파랑, }",
    "별칭 좌표@는 긴정수.",
    "상수 정수 최대크기@ = 1_000_000.",
    "정수 전역계수@ = 0x7F.",
    "실수 비율@ = 2.5e-3.",
    "",
    "[점@ 가와 점@ 나를 더하기@]는 -> 점@ {",
    "    점@ 결과 = 가.",
    "    결과의 x = 가의 x + 나의 x.",
    "    결과의 y = 가의 y + 나의 y.",
    "    반환 결과.",
    "}",
    "",
    "[사각형@ 상자의 넓이구하기@]는 -> 긴정수 {",
    "    긴정수 가로 = 상자의 오른쪽아래의 x - 상자의 왼쪽위의 x.",
    "    긴정수 세로 = 상자의 오른쪽아래의 y - 상자의 왼쪽위의 y.",
    "    가로가 0보다 작으면 { 가로 = -가로. }",
    "    세로 < 0 이면 { 세로 = 0 - 세로. } 아니면 { 세로 += 1. }",
    "    반환 가로 * 세로.",
    "}",
    "",
    "[정수 목록 참조 자료와 정수 개수를 합하기@]는 -> 정수 {",
    "    정수 합 = 0.",
    "    반복 (정수 i = 0 : i < 개수 : i += 1) {",
    "        합 += 자료[i].",
    "        합 % 7 == 3 이면 { 계속. }",
    "        합 >= 최대크기@ 이면 { 탈출. }",
    "    }",
    "    반환 합.",
    "}",
    "",
    "[문자열 형식 ... 기록하기@]는 {",
    "    형식을 표준출력에 쓰다.",
    "}",
    "",
    "[색@ 빛을 이름짓기@]는 -> 문자열 {",
    "    갈래 (빛) {",
    "        경우 빨강: 반환 \"빨강\".",
    "        경우 초록: 반환 \"초록\".",
    "        기본: 반환 \"파랑\".",
    "    }",
    "}",
    "",
    "[정수 n을 세기@]는 -> 정수 결과 {",
    "    n < 0 이면 { 반환 오류(\"음수는 셀 수 없습니다: {n}\"). }",
    "    정수 i = 0.",
    "    i < n 동안 { i = i + 1. (* 하나씩 센다 *) }",
    "    반환 i.",
    "}",
    "",
    "시작하기는 -> 정수 {",
    "    점@ 가 = 점@(1, 2).",
    "    점@ 나 = 점@(3, 4).",
    "    점@ 합 = 가와 나를 더하다.",
    "    \"합: ({합의 x}, {합의 y})\\n\"을 출력하다.",
    "    정수 세어진것 = 시도 10을 세다.",
    "    문자 구분 = ','.",
    "    참거짓 같음 = 가의 x == 나의 x 그리고 아닌 거짓.",
    "    같음 이면 { \"같다\\t{구분}\"를 출력하다. }",
    "    a와 b를 교체.",
    "    반환 세어진것 혹은 0.",
    "}",
};

// The block with every `@` replaced by the repetition number, so names differ between copies.
std::string makeSource(size_t targetBytes) {
  std::string out;
  // The size is tested only between copies, so the text ends on a whole block and may run past the
  // target; the extra 4096 bytes are room for that overshoot.
  out.reserve(targetBytes + 4096);
  for (size_t copy = 0; out.size() < targetBytes; ++copy) {
    std::string number = std::to_string(copy);
    for (const char* line : kBlock) {
      for (const char* p = line; *p; ++p) {
        // Comparing single bytes is enough in UTF-8 text, since every byte of a Korean letter is
        // 0x80 or above and cannot equal '@'. In copy 12, 점@ becomes 점12.
        if (*p == '@')
          out += number;
        else
          out += *p;
      }
      out += '\n';
    }
  }
  return out;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Processor time of this process so far, in user mode and in the kernel (page faults).
struct CpuTimes {
  // Both values are in seconds and count from the start of the process, so only the difference of
  // two readings measures a piece of work.
  double user, system;
};
CpuTimes cpuTimes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // Joins whole seconds and microseconds: 2 s and 500000 µs give 2.5.
  auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {toSeconds(usage.ru_utime), toSeconds(usage.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
  std::string source;
  // The file form needs exactly two arguments. A lone --file reaches atof below, which yields 0
  // and so ends in the usage message; any argument count other than one falls back to 20 MB.
  if (argc == 3 && std::string(argv[1]) == "--file") {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    source = bytes.str();
  } else {
    double megabytes = argc == 2 ? std::atof(argv[1]) : 20.0;
    if (megabytes <= 0) {
      std::fprintf(stderr, "usage: lexer_bench [megabytes] | --file <path>\n");
      return 3;
    }
    source = makeSource(static_cast<size_t>(megabytes * 1024 * 1024));
  }
  const double mb = static_cast<double>(source.size()) / (1024.0 * 1024.0);

  constexpr int kRuns = 5;
  // 1e30 seconds is longer than any real run, so the first run replaces each of these minimums.
  double bestScan = 1e30, bestTotal = 1e30, bestUser = 1e30, systemOfBestUser = 0;
  size_t tokens = 0;
  try {
    for (int run = 0; run < kRuns; ++run) {
      // The copy is made before t0, so its cost stays out of both timings, and source remains
      // intact for the next run and for the size figures.
      std::string copy = source;  // startLexer takes the text over
      sop::resetLexer();
      auto t0 = std::chrono::steady_clock::now();
      sop::startLexer("bench.sop", std::move(copy));
      // The processor times are read just outside t1 and t2, so the calls that read them do not
      // count as scanning. This first reading does fall between t0 and t2 and is part of the
      // clean+scan time.
      CpuTimes c1 = cpuTimes();
      auto t1 = std::chrono::steady_clock::now();
      sop::runLexer();
      auto t2 = std::chrono::steady_clock::now();
      CpuTimes c2 = cpuTimes();
      // Kernel time is taken from the run with the least user time, so the two printed figures
      // belong to one run; it is not a minimum of its own.
      if (c2.user - c1.user < bestUser) {
        bestUser = c2.user - c1.user;
        systemOfBestUser = c2.system - c1.system;
      }
      bestScan = std::min(bestScan, seconds(t2 - t1));
      bestTotal = std::min(bestTotal, seconds(t2 - t0));
      tokens = sop::lexedTokens.size();
    }
  } catch (const sop::FatalExit& e) {
    std::fprintf(stderr, "%s", e.text.c_str());
    return e.exitCode;
  }

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("input        %.1f MB, %zu tokens (%.1f bytes per token)\n", mb, tokens,
              static_cast<double>(source.size()) / static_cast<double>(tokens));
  std::printf("scan         %.1f MB/s  (%.1f M tokens/s, best of %d)\n", mb / bestScan,
              static_cast<double>(tokens) / bestScan / 1e6, kRuns);
  std::printf("clean+scan   %.1f MB/s\n", mb / bestTotal);
  std::printf(
      "scan cpu     %.0f ms user, %.0f ms kernel (first touch of the token list and texts)\n",
      bestUser * 1e3, systemOfBestUser * 1e3);
  // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. It is the peak of the whole
  // process over all runs, not of a single scan.
  std::printf("peak memory  %.1f MB (the generated text and %d token texts' arena included)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0, kRuns);
  return 0;
}
