/*
 * Turns the command line into a DriverOptions record and a set of process-wide settings.
 * readOptions looks each argument up in a table of exact spellings, then in a table of
 * "--name=value" prefixes, and takes what is left as the source path unless it starts with '-'.
 * Rules about combinations wait until the whole line has been read. Usage errors leave through
 * fatalExit with code 3, so a value reader that returns has stored an accepted value. The settings
 * outlive the call, which is why runCompiler resets the compiler state before it parses.
 */
#include "driver/options.h"

#include <utility>

#include "lexer/diagnostics.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace sop {

// A macro, because only adjacent string literals can be joined at compile time; the pointer
// kVersion could not be spliced into versionLine.
#define SOP_VERSION "1.3.1"
const char* const kVersion = SOP_VERSION;
const char* const versionLine = "sopc " SOP_VERSION " (솝 2세대, 자체호스팅)\n";
#undef SOP_VERSION

// Shared by usageLine and the start of helpText, so a change to the synopsis reaches both.
#define SOP_USAGE_LINE                                                                          \
  "사용법: sopc <파일.sop> [-o <출력.exe>] [--check] [--창] [--핫스왑] [--dump-ir] " \
  "[--dump-calls] [--dump-risky] [--version] [--help]\n"

const char* const usageLine = SOP_USAGE_LINE;
const char* const helpText = SOP_USAGE_LINE
    "  -o <파일>        출력 실행 파일 (기본: 소스 이름의 확장자를 .exe 로 바꾼 것)\n"
    "  --check          문법·의미 검사만 하고 출력을 만들지 않는다\n"
    "  --창, --gui      콘솔 없이 뜨는 창 프로그램 (PE 서브시스템 2)\n"
    "  --핫스왑, --hotswap  내부 호출을 함수 테이블로 우회한다 (교체를 쓸 수 있는 개발 빌드)\n"
    "  --dump-ir        타입 IR 을 표준출력으로\n"
    "  --dump-calls     호출 색인 / --dump-risky  바꿔 쓰기 위험 목록\n"
    "  표준 라이브러리(표준/)는 SOP_ROOT, 실행 파일 디렉터리, 현재 디렉터리 순으로 찾습니다.\n"
    "  종료 코드: 0 성공, 1 사용자 오류, 2 내부 오류, 3 사용법\n"
    "  --실행, --run [-- 인자…]  임시 실행 파일로 바로 실행한다 (종료 코드는 프로그램의 것)\n"
    "  --시험, --test   '시험_' 함수를 하나씩 따로 실행하고 통과·실패를 알린다"
    " (--시험시간=초, 기본 60)\n"
    "  --최대오류=N  --진단=자세히|한줄  --색=항상|안함|자동  --진단형식=json  진단 "
    "(docs/진단.md)\n"
    "  --감시, --watch  --실행·--시험·--check 를 읽은 파일이 바뀔 때마다 다시 한다\n"
    "  --검사, --checked  배열 색인의 범위와 정수 + - * 의 넘침도 실행 중에 검사한다\n"
    "  --디버그, -g     디버거가 읽는 DWARF 정보(줄, 함수, 변수)를 실행 파일에 넣는다\n"
    "  --시간, --time-report  단계마다 걸린 시간과 메모리, 크기를 표준 오류에 찍는다\n"
    "  --dump-calls=json  호출 색인을 JSON 한 줄씩\n"
    "  --lsp, --언어서버  (홀로) 편집기를 위한 언어 서버로 돈다 (docs/언어서버.md)\n";

#undef SOP_USAGE_LINE

namespace {
// What an argument means, apart from its spelling: "--실행" and "--run" both become Run. A new
// enumerator needs a row in optionTable and a case in readOptions, whose switch has no default.
enum class Option {
  DumpCalls,
  DumpRisky,
  DumpIr,
  Check,
  Version,
  Help,
  HotSwap,
  Gui,
  Output,
  TimeReport,
  Run,
  Test,
  Checked,
  Debug,
  Rest,
  Watch,
  LanguageServer
};

struct OptionRow {
  std::string_view text;
  Option option;
};

// Matched by whole-argument byte equality, first row first.
constexpr OptionRow optionTable[] = {
    {"--dump-calls", Option::DumpCalls},
    {"--dump-risky", Option::DumpRisky},
    {"--dump-ir", Option::DumpIr},
    {"--check", Option::Check},
    {"--version", Option::Version},
    {"--help", Option::Help},
    {"--핫스왑", Option::HotSwap},
    {"--hotswap", Option::HotSwap},
    {"--창", Option::Gui},
    {"--gui", Option::Gui},
    {"-o", Option::Output},
    {"--시간", Option::TimeReport},
    {"--time-report", Option::TimeReport},
    {"--실행", Option::Run},
    {"--run", Option::Run},
    {"--시험", Option::Test},
    {"--test", Option::Test},
    {"--감시", Option::Watch},
    {"--watch", Option::Watch},
    {"--검사", Option::Checked},
    {"--checked", Option::Checked},
    {"--디버그", Option::Debug},
    {"-g", Option::Debug},
    {"--", Option::Rest},
    {"--lsp", Option::LanguageServer},
    {"--언어서버", Option::LanguageServer},
};

// Returns null unless a row equals the whole argument, so "--check=1" finds nothing here and
// readOptions goes on to the valued options. The result points into the constant table and is not
// owned by the caller.
const OptionRow* findOption(std::string_view arg) {
  for (const OptionRow& row : optionTable) {
    if (row.text == arg) return &row;
  }
  return nullptr;
}

// Options written "--name=value"; the value is read by the row's reader.
struct ValuedOptionRow {
  // The "=" keeps the two spellings apart: "--dump-calls" matches only optionTable,
  // "--dump-calls=json" only this table.
  std::string_view prefix;  // up to and including "="
  // `arg` is the whole argument, kept for the error text; `value` is a view into it and may be
  // empty.
  void (*read)(const std::string& arg, std::string_view value, DriverOptions& options);
};

// Does not return, so pickWord can end with a call to it and positiveValue goes on only with
// accepted digits.
[[noreturn]] void badValue(const std::string& arg, const char* wanted) {
  fatalExit(3,
            formatText("옵션 값이 올바르지 않습니다: %s (%s)\n", arg.c_str(), wanted) + usageLine);
}

// A decimal number from 1 to a million.
int64_t positiveValue(const std::string& arg, std::string_view value) {
  int64_t n = 0;
  for (char c : value) {
    // n is tested before the next digit is added, so a long run of digits is refused well before n
    // could overflow. A sign or a space is refused as a non-digit.
    if (c < '0' || c > '9' || n > 1000000) badValue(arg, "1 이상의 정수");
    n = n * 10 + (c - '0');
  }
  // An empty value skips the loop and "000" passes it with n at 0; both are caught here.
  if (value.empty() || n < 1) badValue(arg, "1 이상의 정수");
  return n;
}

void readMaxErrors(const std::string& arg, std::string_view value, DriverOptions& options) {
  options.maxErrors = positiveValue(arg, value);
}

void readTestTimeout(const std::string& arg, std::string_view value, DriverOptions& options) {
  options.testTimeoutSeconds = positiveValue(arg, value);
}

// A value out of a short list of words, Korean and English alike.
template <class Value, size_t N>
Value pickWord(const std::string& arg, std::string_view value,
               const std::pair<std::string_view, Value> (&words)[N], const char* wanted) {
  // Words are compared byte for byte, so "JSON" does not match "json".
  for (const auto& [word, meaning] : words) {
    if (word == value) return meaning;
  }
  badValue(arg, wanted);
}

void readDetail(const std::string& arg, std::string_view value, DriverOptions& options) {
  static constexpr std::pair<std::string_view, DiagnosticForm> words[] = {
      {"자세히", DiagnosticForm::Snippet},
      {"한줄", DiagnosticForm::OneLine},
      {"full", DiagnosticForm::Snippet},
      {"short", DiagnosticForm::OneLine}};
  // Without this option diagnosticDetail stays empty, and diagnosticStyle then chooses by whether
  // standard error is a terminal.
  options.diagnosticDetail = pickWord(arg, value, words, "자세히 또는 한줄");
}

void readColour(const std::string& arg, std::string_view value, DriverOptions& options) {
  static constexpr std::pair<std::string_view, ColourChoice> words[] = {
      {"항상", ColourChoice::Always}, {"안함", ColourChoice::Never},
      {"자동", ColourChoice::Auto},   {"always", ColourChoice::Always},
      {"never", ColourChoice::Never}, {"auto", ColourChoice::Auto}};
  // Only the choice is stored. diagnosticStyle weighs it against the terminal and NO_COLOR, and
  // ignores it when the form is not the snippet.
  options.colour = pickWord(arg, value, words, "항상, 안함 또는 자동");
}

void readDiagnosticFormat(const std::string& arg, std::string_view value, DriverOptions& options) {
  static constexpr std::pair<std::string_view, bool> words[] = {
      {"json", true}, {"글", false}, {"text", false}};
  options.diagnosticsJson = pickWord(arg, value, words, "json 또는 글");
}

void readDumpCalls(const std::string& arg, std::string_view value, DriverOptions& options) {
  static constexpr std::pair<std::string_view, bool> words[] = {
      {"json", true}, {"글", false}, {"text", false}};
  // Either word asks for the dump; the value selects only its format. A plain "--dump-calls" after
  // "--dump-calls=json" does not touch the format, so JSON stays on.
  options.dumpCalls = true;
  collectCalls = true;
  options.dumpCallsJson = pickWord(arg, value, words, "json 또는 글");
}

constexpr ValuedOptionRow valuedOptionTable[] = {
    {"--최대오류=", readMaxErrors},
    {"--max-errors=", readMaxErrors},
    {"--진단=", readDetail},
    {"--diagnostics=", readDetail},
    {"--색=", readColour},
    {"--color=", readColour},
    {"--진단형식=", readDiagnosticFormat},
    {"--diagnostics-format=", readDiagnosticFormat},
    {"--dump-calls=", readDumpCalls},
    {"--시험시간=", readTestTimeout},
    {"--test-timeout=", readTestTimeout},
};

// Reads `arg` when it is one of the valued options.
bool readValuedOption(const std::string& arg, DriverOptions& options) {
  for (const ValuedOptionRow& row : valuedOptionTable) {
    // substr stops at the end of the argument, so one shorter than the prefix simply compares
    // unequal.
    if (std::string_view(arg).substr(0, row.prefix.size()) != row.prefix) continue;
    row.read(arg, std::string_view(arg).substr(row.prefix.size()), options);
    return true;
  }
  return false;
}

// A plain argument: the source file, of which there is one.
void takeSourcePath(const std::string& arg, DriverOptions& options) {
  // Tests for presence, not content: a second path is refused even when it repeats the first.
  if (options.sourcePath)
    fatalExit(3, formatText("원본 파일은 하나만 줄 수 있습니다: %s\n", arg.c_str()));
  options.sourcePath = arg;
}

// The option that makes --실행 stop before running (the modes' precedence in the pipeline),
// or null. With --시험 the same options check or dump the tests, which is wanted.
const char* stopsBeforeRunning(const DriverOptions& options) {
  // With several of these given, only the first in this order is named: "--run --dump-ir --check"
  // reports "--check".
  if (options.checkOnly) return "--check";
  if (options.dumpIr) return "--dump-ir";
  if (options.dumpCalls) return "--dump-calls";
  if (options.dumpRisky) return "--dump-risky";
  return nullptr;
}

// "--" belongs to running a program: its arguments follow. Without --실행 it stays the
// unknown option it always was.
void checkRunOptions(const DriverOptions& options) {
  if (options.restGiven && !options.run && !options.test) {
    fatalExit(3, std::string("알 수 없는 옵션: --\n") + usageLine);
  }
  if (options.run && options.test) fatalExit(3, "--실행과 --시험은 함께 쓸 수 없습니다\n");
  // `stopping` is null, and the branch skipped, both without --실행 and when no option conflicts
  // with it.
  if (const char* stopping = options.run ? stopsBeforeRunning(options) : nullptr) {
    fatalExit(3, formatText("--실행과 함께 쓸 수 없는 옵션입니다: %s — 검사나 출력만 하는 옵션이라 "
                            "프로그램이 실행되지 않습니다\n",
                            stopping));
  }
  if (options.watch && !options.run && !options.test && !options.checkOnly) {
    fatalExit(3, "--감시는 --실행, --시험 또는 --check와 함께 씁니다\n");
  }
  // A bare "--" after --시험 is accepted, since it leaves programArgs empty.
  if (options.test && !options.programArgs.empty()) {
    fatalExit(3, "'--' 뒤의 프로그램 인자는 --실행에만 줄 수 있습니다\n");
  }
}
}  // namespace

std::optional<int> readOptions(const std::vector<std::string>& args, DriverOptions& options) {
  // Index 0 is the program path. The body also moves i itself, for options that consume the
  // arguments after them.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const OptionRow* row = findOption(arg);
    if (!row) {
      if (readValuedOption(arg, options)) continue;
      if (!arg.empty() && arg[0] == '-') {
        fatalExit(3, formatText("알 수 없는 옵션: %s\n", arg.c_str()) + usageLine);
      }
      takeSourcePath(arg, options);
      continue;
    }
    switch (row->option) {
      case Option::DumpCalls:
        options.dumpCalls = true;
        collectCalls = true;
        break;
      case Option::DumpRisky:
        options.dumpRisky = true;
        collectRisks = true;
        break;
      case Option::DumpIr: options.dumpIr = true; break;
      case Option::Check: options.checkOnly = true; break;
      // Returns at once, so later arguments are not read and checkRunOptions is skipped:
      // "--version --bogus" prints the version, while "--bogus --version" is a usage error.
      case Option::Version: writeOut(versionLine); return 0;
      case Option::Help: writeOut(helpText); return 0;
      case Option::HotSwap: hotSwap = true; break;
      case Option::Gui: peSubsystem = 2; break;
      case Option::TimeReport: options.timeReport = true; break;
      case Option::Output:
        // The value is taken whatever it looks like, so "-o --check" names a file "--check".
        if (i + 1 == args.size()) fatalExit(3, usageLine);
        // Stepping i over the value keeps the loop from reading it as an option or the source
        // file. A repeated -o keeps the last name.
        options.outputPath = args[++i];
        break;
      case Option::Run: options.run = true; break;
      case Option::Watch: options.watch = true; break;
      case Option::Test:
        options.test = true;
        testMode = true;
        break;
      case Option::Checked: checkedBuild = true; break;
      case Option::Debug: debugInfo = true; break;
      case Option::LanguageServer:  // alone it never gets here (main starts the server)
        fatalExit(
            3,
            "--lsp(--언어서버)는 다른 인자 없이 씁니다 (뒤에 --stdio만 올 수 있습니다); "
            "편집기가 주는 컴파일러 옵션은 initializationOptions의 compilerOptions로 받습니다\n");
      case Option::Rest:
        options.restGiven = true;
        // For "sopc p.sop --run -- a -g", i is 3 and programArgs becomes "a" and "-g"; the "-g"
        // goes to the program and does not turn on debug information.
        options.programArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        i = args.size() - 1;  // the loop ends here
        break;
    }
  }
  // Runs after the loop because options may come in any order: "--감시 --check" must be accepted
  // although --check is not yet known when --감시 is read.
  checkRunOptions(options);
  return std::nullopt;
}

std::string defaultOutputName(std::string_view sourcePath) {
  // The last dot since the last separator, or npos, with which substr below keeps the whole path.
  // Clearing it at a separator keeps dots in directory names: "a.b/c" gives "a.b/c.exe", and
  // "a/b.c.sop" gives "a/b.c.exe".
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < sourcePath.size(); ++i) {
    char c = sourcePath[i];
    if (c == '/' || c == '\\')
      dot = std::string_view::npos;
    else if (c == '.')
      dot = i;
  }
  std::string name(sourcePath.substr(0, dot));
  name += ".exe";
  return name;
}

}  // namespace sop
