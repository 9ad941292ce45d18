#include "driver/pipeline.h"

#include <cstring>

#include "checker/call_index.h"
#include "checker/checker.h"
#include "checker/types.h"
#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "driver/options.h"
#include "driver/phase_report.h"
#include "driver/run_program.h"
#include "driver/source_files.h"
#include "driver/test_runner.h"
#include "image/imports.h"
#include "image/pe_writer.h"
#include "image/program.h"
#include "ir/ir.h"
#include "lexer/diagnostic_render.h"
#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "lexer/token.h"
#include "parser/node.h"
#include "parser/parser.h"
#include "platform/fresh_start.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace sop {

bool standardErrorIsTerminal = false;

namespace {
// The form of diagnostics: JSON when asked for, else the one line unless standard error is a
// terminal or the snippet form was asked for. Colour only in the snippet form: on a terminal
// without NO_COLOR, or when forced.
DiagnosticStyle diagnosticStyle(const DriverOptions& options) {
  DiagnosticStyle style;
  if (options.diagnosticsJson) {
    style.form = DiagnosticForm::Json;
  } else {
    style.form = options.diagnosticDetail.value_or(
        standardErrorIsTerminal ? DiagnosticForm::Snippet : DiagnosticForm::OneLine);
  }
  if (style.form != DiagnosticForm::Snippet) return style;
  bool wanted = options.colour == ColourChoice::Always ||
                (options.colour == ColourChoice::Auto && standardErrorIsTerminal &&
                 !environmentVariable("NO_COLOR"));
  // A console that cannot show the sequences (Windows before virtual-terminal processing)
  // gets them only when they were forced.
  style.colour = wanted && (enableTerminalColours() || options.colour == ColourChoice::Always);
  return style;
}

// The standard library is compiled into every program, so without it nothing can be built.
void requireStdlib(const std::string& stdlibPath) {
  if (sourceExists(stdlibPath)) return;
  reportWithoutPosition(
      "표준 라이브러리(표준/기본.sop)를 찾을 수 없습니다 — SOP_ROOT 를 설정하거나 "
      "sopc.exe 옆에 표준/ 을 두세요");
}
// The end of a successful run: the phase report (when asked for) after everything else.
int finishRun(PhaseReport& report) {
  report.finish();
  return 0;
}
// `sopc p.sop -o p.sop`, `sopc prog.exe` (whose default output is itself) or an output that
// names an included file or the library would destroy the program's own source.
void refuseToReplaceInput(const std::string& outputPath) {
  std::optional<std::string> input = loadedFileSameAs(outputPath);
  if (!input) return;
  reportWithoutPosition(
      formatText("출력 파일 %s 은(는) 입력 파일 %s 과(와) 같은 파일입니다 — "
                 "입력을 덮어쓰지 않습니다. -o 로 다른 이름을 주세요",
                 outputPath.c_str(), input->c_str()));
}

int printLines(const std::vector<const char*>& lines, PhaseReport& report) {
  for (const char* line : lines) {
    writeOut(line, std::strlen(line));
    writeOut("\n", 1);
  }
  return finishRun(report);
}
// --dump-calls=json: one object per record, with the whole path of the record's file.
int printCallsJson(PhaseReport& report) {
  const CallIndex& calls = callIndex();
  const std::vector<std::string>& files = sourceFilePaths();
  for (size_t i = 0; i < calls.lines.size(); ++i) {
    const Node& at = node(calls.nodes[i]);
    bool known = at.fileIndex >= 0 && at.fileIndex < static_cast<int64_t>(files.size());
    SourcePlace place = placeAt(known ? files[static_cast<size_t>(at.fileIndex)] : std::string(),
                                at.line, at.column);
    writeOut(jsonRecord(place, "record", calls.lines[i]));
  }
  return finishRun(report);
}

// The stages after the options. Reports below the error limit that no stage recovers from
// reach runCompiler.
int compile(DriverOptions& options, bool outputNamed) {
  PhaseReport report(options.timeReport);
  report.begin("읽기·구문 (parse)");
  findStdlibRoot();
  libraryRoot = stdlibRoot;
  programRoot = directoryOf(*options.sourcePath);
  std::string stdlibPath = stdlibRoot + "표준/기본.sop";
  requireStdlib(stdlibPath);   // before the source file, whose absence is reported second
  loadSourceFile(stdlibPath);  // the library's declarations come first
  size_t libraryDecls = programDecls.size();
  loadSourceFile(*options.sourcePath);
  std::vector<TestFunction> tests;
  if (options.test) {  // the start routine that runs them, in place of 시작하기
    tests = findTests(programDecls, libraryDecls);
    loadSourceText(kTestRunnerPath, testRunnerSource(tests));
  }
  finishDiagnostics();  // a file that did not parse leaves the program incomplete

  report.count("노드", nodeCount());
  report.begin("검사 (check)");
  checkProgram(programDecls);  // ends the run after its errors (the first, by default)
  if (options.test && tests.empty()) {
    reportWithoutPosition(
        formatText("%s에 시험이 없습니다 — 이름이 '시험_'으로 시작하는 함수가 시험입니다 "
                   "(매개변수 없이, 공허 결과를 돌려주거나 아무것도 돌려주지 않는)",
                   options.sourcePath->c_str()));
  }

  // Modes, in order of precedence.
  if (options.dumpRisky) return printLines(riskList().lines, report);
  if (options.dumpCalls && options.dumpCallsJson) return printCallsJson(report);
  if (options.dumpCalls) return printLines(callIndex().lines, report);
  if (options.checkOnly) return finishRun(report);

  report.begin("낮추기 (lower)");
  if (options.dumpIr) {
    lowerModule();  // every function, small ones inlined unless hotSwap
    report.begin("IR 출력 (dump)");
    writeOut(dumpIr(dllFor));
    return finishRun(report);
  }
  // One function at a time where that keeps every report (not with debug information, whose
  // records stay where they were made); else the functions the executable needs, or all.
  StreamedCounts streamed;
  if (!debugInfo && generateNeededProgram(startStubCallees(), streamed)) {
    report.count("함수", streamed.functions);
    report.count("IR 명령", streamed.instructions);
    report.begin("코드 생성 (codegen)", streamed.codegenMs);
  } else {
    if (!lowerNeededFunctions(startStubCallees())) lowerModule();
    if (report.enabled()) {
      int64_t instructions = 0;
      for (const IrFunction& f : irModule().functions)
        instructions += static_cast<int64_t>(f.instrs.size());
      report.count("함수", static_cast<int64_t>(irModule().functions.size()));
      report.count("IR 명령", instructions);
    }
    report.begin("코드 생성 (codegen)");
    generateProgram();  // machine code of the start stub and every function, .data laid out
  }
  // A run without -o builds into the temporary folder; the file goes when the run ends.
  std::optional<TemporaryExecutable> temporary;
  if ((options.run || options.test) && !outputNamed) {
    options.outputPath = temporary.emplace().path();
  }
  report.count("만든 함수", static_cast<int64_t>(frameRecords.size()));
  report.count("코드 바이트", codeLength());
  report.begin("이미지 쓰기 (image)");
  refuseToReplaceInput(*options.outputPath);
  if (!writeImage(*options.outputPath))
    reportWithoutPosition(
        formatText("출력 파일을 쓸 수 없습니다: %s", options.outputPath->c_str()));
  int exitCode = finishRun(report);
  if (options.run) return runProgramOnce(*options.outputPath, options.programArgs);
  if (options.test) return runTests(*options.outputPath, tests, options.testTimeoutSeconds);
  return exitCode;
}
}  // namespace

int runCompiler(const std::vector<std::string>& args) {
  resetCompilerState();  // every stage's tables empty, settings at their defaults
  DriverOptions options;
  if (std::optional<int> exitCode = readOptions(args, options)) return *exitCode;
  if (!options.sourcePath) fatalExit(3, usageLine);
  bool outputNamed = options.outputPath.has_value();
  if (!options.outputPath) options.outputPath = defaultOutputName(*options.sourcePath);
  diagnosticSink.maxErrors = options.maxErrors;
  diagnosticSink.style = diagnosticStyle(options);
  try {
    return compile(options, outputNamed);
  } catch (const DiagnosticRecorded&) {
    finishDiagnostics();  // an error below the limit that no later stage can go on without
    internalError("기록 없이 멈춘 보고가 있습니다");
  }
}

}  // namespace sop
