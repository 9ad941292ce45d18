// The command line: the options record, the option loop, and the fixed texts it prints.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/diagnostics.h"

namespace sop {

enum class ColourChoice { Auto, Always, Never };

struct DriverOptions {
  std::optional<std::string> sourcePath;  // the one source file
  std::optional<std::string> outputPath;  // -o; filled by defaultOutputName when absent
  bool checkOnly = false;                 // --check
  bool dumpIr = false;                    // --dump-ir
  bool dumpCalls = false;                 // --dump-calls
  bool dumpRisky = false;                 // --dump-risky
  bool timeReport = false;                // --시간 / --time-report: phase times on stderr
  bool run = false;                       // --실행 / --run: run the program once it is built
  bool test = false;                      // --시험 / --test: run its 시험_ functions instead
  int64_t testTimeoutSeconds = 60;        // --시험시간=N: a test still running then fails
  bool watch = false;                    // --감시 / --watch: again whenever a loaded file changes
  bool restGiven = false;                // "--" was given
  std::vector<std::string> programArgs;  // the arguments after "--", for --실행
  int64_t maxErrors = 1;                 // --최대오류=N, --max-errors=N
  std::optional<DiagnosticForm> diagnosticDetail;  // --진단=자세히|한줄; none: by the terminal
  ColourChoice colour = ColourChoice::Auto;        // --색=항상|안함|자동
  bool diagnosticsJson = false;                    // --진단형식=json, --diagnostics-format=json
  bool dumpCallsJson = false;                      // --dump-calls=json
};

extern const char* const kVersion;
extern const char* const versionLine;
extern const char* const usageLine;
extern const char* const helpText;  // the usage line and the option lines

// Reads the arguments after the program path into `options` and the process-wide settings.
// Returns an exit code when the run ends in the loop (--version and --help print and give 0);
// usage errors end the run with exit code 3 through FatalExit. Returns none to go on.
std::optional<int> readOptions(const std::vector<std::string>& args, DriverOptions& options);

// The source path with the extension of its last component replaced by ".exe".
std::string defaultOutputName(std::string_view sourcePath);

}  // namespace sop
