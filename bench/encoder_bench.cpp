// Speed of the x86-64 encoder and of the PE image writer.
//
//   encoder_bench [million-instructions] [image-megabytes] [image-path]
//                                  defaults: 20, 10, /tmp/encoder_bench_<pid>.exe
//
// Encoder: blocks of the forms instruction selection emits most (moves of every immediate
// size, loads and stores with and without an index, lea, the ALU and shift forms, division,
// setcc, push/pop, the SSE moves, arithmetic and conversions, jumps and calls to labels,
// calls through the import table and RIP-relative references), with the registers rotating
// over all sixteen so that every REX combination occurs. Prints the best of several runs in
// instructions per second and bytes per second, and the label-fixup pass on its own.
//
// Image: a code buffer of the requested size made of the same blocks, with literals, globals
// and imports to resolve; times buildImage (layout, fixups, headers, sections) and
// writeImage (the same plus the one write of the file).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/encoder.h"
#include "image/imports.h"
#include "image/pe_writer.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "platform/text_arena.h"

namespace {

using namespace sop;

// Instructions emitted by one emitBlock call.
constexpr int64_t kBlockInstructions = 52;
constexpr int kGlobals = 64;
constexpr int kStrings = 256;

std::vector<const char*> globalNames;
std::vector<const char*> blockLabels;  // two per block, made before the clock starts

int reg(int64_t i) { return static_cast<int>(i & 15); }
// A register other than rsp, for the forms where rsp would be a different instruction.
int gpr(int64_t i) {
  int r = reg(i);
  return r == rsp ? rbx : r;
}

void emitBlock(int64_t b) {
  const char* top = blockLabels[2 * b];
  const char* skip = blockLabels[2 * b + 1];
  int a = gpr(b), c = gpr(b + 5), d = gpr(b + 11), x = reg(b), y = reg(b + 7);
  int64_t disp = (b & 0xFF) * 8 - 512;
  defineLabel(top);
  pushReg(rbp);
  movRegReg(rbp, rsp);
  subRspImm(0x48);
  movRegImm(a, b & 0xFFFF, false);                       // 32-bit form
  movRegImm(c, -static_cast<int64_t>(b & 0xFF), false);  // sign-extended form
  movRegImm(d, 0x123456789ABCLL + b, true);              // ten-byte form
  movRegReg(a, c);
  loadMem(a, rbp, disp, 64, true);
  loadMem(c, rsp, 40, 32, true);
  loadMem(d, r12, disp, 8, false);
  loadMem(a, r13, 16, 16, true);
  loadMemSib(c, a, d, 8, 24, 64, true);
  storeMem(rbp, disp, a, 64);
  storeMem(rsp, 32, c, 8);
  storeMemSib(a, c, 4, -8, d, 32);
  storeImm(rbp, disp, b & 0x7FFF, 64);
  storeImm(rsp, 8, 7, 16);
  leaMem(a, rbp, disp);
  leaMemSib(c, a, d, 2, 4);
  aluRegReg("add", a, c);
  aluRegReg("sub", c, d);
  aluRegReg("xor", d, d);
  aluRegReg("cmp", a, d);
  aluRegImm("and", a, 0xFF);
  aluRegImm("cmp", c, b & 0xFFFFF);
  imulRegReg(a, c);
  imulRegImm(d, a, 10);
  shiftImm("shl", a, 3);
  shiftCl("sar", c);
  signExtendReg(d, a, 16);
  zeroExtendReg(a, c, 8);
  cqo();
  idivReg(c);
  testRegReg(a, a);
  setcc(Cond::L, d);
  jccLabel(Cond::Ne, skip);
  loadRip(a, FixupGlobal, globalNames[static_cast<size_t>(b % kGlobals)], 0);
  leaRip(rcx, FixupString, nullptr, b % kStrings);
  callImport("WriteFile");
  defineLabel(skip);
  movsLoad(x, rbp, disp, 64);
  movsLoadSib(y, a, c, 8, 0, 32);
  sseArith("mul", x, y, 64);
  sseArith("add", y, x, 32);
  cvtIntToFloat(x, a, 64);
  cvtFloatToInt(c, y, 64);
  ucomis(x, y, 64);
  movsStore(rbp, disp, x, 64);
  movqToXmm(y, d);
  callLabel(top);
  jmpLabel(skip);
  popReg(rbp);
  ret();
}

void makeNames(int64_t blocks) {
  if (globalNames.empty()) {
    for (int i = 0; i < kGlobals; ++i) globalNames.push_back(saveText("전역" + std::to_string(i)));
  }
  for (int64_t b = static_cast<int64_t>(blockLabels.size()) / 2; b < blocks; ++b) {
    blockLabels.push_back(saveText(".f" + std::to_string(b) + ".위"));
    blockLabels.push_back(saveText(".f" + std::to_string(b) + ".넘김"));
  }
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The state the image writer reads: imports, `.data` with the globals, the entry label.
void prepareImageState() {
  resetImports();
  resetImageData();
  addStartStubImports();
  addImport("WriteFile");
  for (int i = 0; i < kGlobals; ++i) {
    globalOffsets[globalNames[static_cast<size_t>(i)]] = dataBuf.length;
    putU64(dataBuf, static_cast<uint64_t>(i));
  }
}

std::vector<std::string_view> makeStrings() {
  std::vector<std::string_view> strings;
  for (int i = 0; i < kStrings; ++i) {
    strings.emplace_back(saveText("문자열 리터럴 번호 " + std::to_string(i) + "\n"));
  }
  return strings;
}

}  // namespace

int main(int argc, char** argv) {
  double millions = argc > 1 ? std::atof(argv[1]) : 20.0;
  double imageMb = argc > 2 ? std::atof(argv[2]) : 10.0;
  std::string path = argc > 3 ? argv[3] : "/tmp/encoder_bench_" + std::to_string(getpid()) + ".exe";
  if (millions <= 0 || imageMb <= 0) {
    std::fprintf(stderr, "usage: encoder_bench [million-instructions] [image-megabytes] [path]\n");
    return 3;
  }
  constexpr int kRuns = 5;
  try {
    // ---- Encoder ----
    int64_t blocks = static_cast<int64_t>(millions * 1e6) / kBlockInstructions + 1;
    makeNames(blocks);
    double bestEncode = 1e30, bestResolve = 1e30;
    int64_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
      resetEncoder();
      auto t0 = std::chrono::steady_clock::now();
      for (int64_t b = 0; b < blocks; ++b) emitBlock(b);
      auto t1 = std::chrono::steady_clock::now();
      resolveLabelFixups();
      auto t2 = std::chrono::steady_clock::now();
      bestEncode = std::min(bestEncode, seconds(t1 - t0));
      bestResolve = std::min(bestResolve, seconds(t2 - t1));
      bytes = codeLength();
    }
    int64_t instructions = blocks * kBlockInstructions;
    int64_t labelFixupCount = static_cast<int64_t>(labelFixups.size());
    std::printf("encoder      %lld instructions, %.1f MB of code (%.2f bytes per instruction)\n",
                static_cast<long long>(instructions), static_cast<double>(bytes) / (1 << 20),
                static_cast<double>(bytes) / static_cast<double>(instructions));
    std::printf("encode       %.1f M instructions/s, %.0f MB/s (best of %d)\n",
                static_cast<double>(instructions) / bestEncode / 1e6,
                static_cast<double>(bytes) / bestEncode / (1 << 20), kRuns);
    std::printf("label fixups %lld patched in %.1f ms (%.1f M/s)\n",
                static_cast<long long>(labelFixupCount), bestResolve * 1e3,
                static_cast<double>(labelFixupCount) / bestResolve / 1e6);

    // ---- Image writer ----
    std::vector<std::string_view> strings = makeStrings();
    int64_t target = static_cast<int64_t>(imageMb * (1 << 20));
    resetEncoder();
    defineLabel(entryLabel);
    int64_t imageBlocks = 0;
    while (codeLength() < target) {
      makeNames(imageBlocks + 1);
      emitBlock(imageBlocks++);
    }
    resolveLabelFixups();
    int64_t codeFixupCount = static_cast<int64_t>(codeFixups.size());
    resetIr();
    irModule().stringTable.assign(strings.begin(), strings.end());
    double bestBuild = 1e30, bestWrite = 1e30;
    int64_t fileSize = 0;
    for (int run = 0; run < kRuns; ++run) {
      // The fixups are patched with absolute values, so building again gives the same file.
      prepareImageState();
      ByteBuf file = newByteBuf();
      auto t0 = std::chrono::steady_clock::now();
      buildImage(strings, file);
      auto t1 = std::chrono::steady_clock::now();
      bestBuild = std::min(bestBuild, seconds(t1 - t0));
      fileSize = file.length;

      prepareImageState();
      auto t2 = std::chrono::steady_clock::now();
      bool written = writeImage(path);
      auto t3 = std::chrono::steady_clock::now();
      if (!written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      bestWrite = std::min(bestWrite, seconds(t3 - t2));
    }
    std::remove(path.c_str());
    std::printf("image        %.1f MB of code, %lld code fixups, %.1f MB file\n",
                static_cast<double>(codeLength()) / (1 << 20),
                static_cast<long long>(codeFixupCount), static_cast<double>(fileSize) / (1 << 20));
    std::printf("buildImage   %.1f ms (%.0f MB/s of code, best of %d)\n", bestBuild * 1e3,
                static_cast<double>(codeLength()) / bestBuild / (1 << 20), kRuns);
    std::printf("writeImage   %.1f ms (with the file write to %s)\n", bestWrite * 1e3,
                path.c_str());
  } catch (const FatalExit& e) {
    std::fprintf(stderr, "%s", e.text.c_str());
    return e.exitCode;
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory  %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
