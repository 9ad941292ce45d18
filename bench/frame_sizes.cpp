// Stack frames of a compiled program: compiles the program as sopc would (same arguments,
// the executable is written too) and prints one line per generated function with the bytes
// one activation takes on the stack (frame, saved rbp and return address), the frame size and
// the saved registers and its code range (offsets in .text); then the largest and the sum
// over all functions. bench/disasm.sh shows one function's machine code from these ranges.
//
//   frame_sizes <파일.sop> -o <출력.exe> [sopc options] [--only NAME...]
//
// With --only, only the named functions get a line (the summary still covers all of them).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "driver/pipeline.h"
#include "lexer/diagnostics.h"

int main(int argc, char** argv) {
  std::vector<std::string> args{"sopc"};
  std::vector<std::string> only;
  bool inOnly = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--only") == 0) {
      inOnly = true;
    } else if (inOnly) {
      only.push_back(argv[i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  try {
    int code = sop::runCompiler(args);
    if (code != 0) return code;
  } catch (const sop::FatalExit& e) {
    std::fputs(e.text.c_str(), stderr);
    return e.exitCode;
  }
  int64_t largest = 0, total = 0;
  const char* largestName = "";
  for (const sop::FrameRecord& r : sop::frameRecords) {
    bool shown = only.empty() || std::find(only.begin(), only.end(), r.name) != only.end();
    if (shown)
      std::printf("%-24s stack %6lld  frame %6lld  pushed %d  xmm saved %d  code %#llx-%#llx\n",
                  r.name, static_cast<long long>(r.stackBytes()),
                  static_cast<long long>(r.frameSize), r.savedIntCount, r.savedXmmCount,
                  static_cast<unsigned long long>(r.codeStart),
                  static_cast<unsigned long long>(r.codeEnd));
    total += r.stackBytes();
    if (r.stackBytes() > largest) {
      largest = r.stackBytes();
      largestName = r.name;
    }
  }
  std::printf("functions %zu, largest %lld (%s), sum %lld\n", sop::frameRecords.size(),
              static_cast<long long>(largest), largestName, static_cast<long long>(total));
  return 0;
}
