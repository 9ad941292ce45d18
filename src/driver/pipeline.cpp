#include "driver/pipeline.h"

#include <cstring>

#include "checker/call_index.h"
#include "checker/checker.h"
#include "checker/types.h"
#include "driver/options.h"
#include "driver/source_files.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "image/imports.h"
#include "image/pe_writer.h"
#include "image/program.h"
#include "ir/ir.h"
#include "parser/parser.h"
#include "platform/fresh_start.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace sop {

namespace {
// The standard library is compiled into every program, so without it nothing can be built.
void requireStdlib(const std::string& stdlibPath) {
  if (fileExists(stdlibPath)) return;
  fatalExit(1,
            "오류: 표준 라이브러리(표준/기본.sop)를 찾을 수 없습니다 — SOP_ROOT 를 설정하거나 "
            "sopc.exe 옆에 표준/ 을 두세요\n");
}
int printLines(const std::vector<const char*>& lines) {
  for (const char* line : lines) {
    writeOut(line, std::strlen(line));
    writeOut("\n", 1);
  }
  return 0;
}
}  // namespace

int runCompiler(const std::vector<std::string>& args) {
  resetCompilerState();  // every stage's tables empty, settings at their defaults
  DriverOptions options;
  if (std::optional<int> exitCode = readOptions(args, options)) return *exitCode;
  if (!options.sourcePath) fatalExit(3, usageLine);
  if (!options.outputPath) options.outputPath = defaultOutputName(*options.sourcePath);

  findStdlibRoot();
  std::string stdlibPath = stdlibRoot + "표준/기본.sop";
  requireStdlib(stdlibPath);      // before the source file, whose absence is reported second
  loadSourceFile(stdlibPath);     // the library's declarations come first
  loadSourceFile(*options.sourcePath);

  checkProgram(programDecls);  // the first error ends the run

  // Modes, in order of precedence.
  if (options.dumpRisky) return printLines(riskList().lines);
  if (options.dumpCalls) return printLines(callIndex().lines);
  if (options.checkOnly) return 0;

  lowerModule();  // the IR of every function; small functions inlined unless hotSwap
  if (options.dumpIr) {
    writeOut(dumpIr(dllFor));
    return 0;
  }

  generateProgram();  // machine code of the start stub and every function, .data laid out
  if (!writeImage(*options.outputPath))
    fatalExit(1, "오류: 출력 파일을 쓸 수 없습니다: " + *options.outputPath + "\n");
  return 0;
}

}  // namespace sop
