#include "driver/command.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "driver/options.h"
#include "driver/pipeline.h"
#include "driver/source_files.h"
#include "lexer/diagnostic_render.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"

namespace sop {

namespace {
constexpr int kQuietMs = 200;  // an editor's save is several writes and renames

// What the arguments ask of watching, read without printing anything; a command line with
// an error (or --help) is left to the one run that reports it.
struct WatchRequest {
  bool watch = false;
  bool json = false;  // --진단형식=json: the status lines are JSON objects too
};

WatchRequest asksToWatch(const std::vector<std::string>& args) {
  std::string out, err;
  captureOutput(&out, &err);
  WatchRequest request;
  try {
    DriverOptions options;
    request.watch = !readOptions(args, options) && options.watch;
    request.json = options.diagnosticsJson;
  } catch (const FatalExit&) {
  }
  captureOutput(nullptr, nullptr);
  return request;
}

// A status line as one JSON object, so that standard error stays JSON lines between the
// diagnostics: "kind" and "event", then `fields` (each written as ,"name":value).
std::string watchJson(const char* event, const std::string& fields) {
  return std::string("{\"kind\":\"watch\",\"event\":\"") + event + "\"" + fields + "}\n";
}

std::string jsonFiles(const std::vector<std::string>& files) {
  std::string list = ",\"files\":[";
  for (size_t i = 0; i < files.size(); ++i) {
    if (i) list += ',';
    list += jsonString(files[i]);
  }
  return list + "]";
}

void reportWaiting(const WatchRequest& request, int exitCode,
                   const std::vector<std::string>& files) {
  if (request.json) {
    writeErr(watchJson("waiting", ",\"exitCode\":" + std::to_string(exitCode) + jsonFiles(files)));
    return;
  }
  writeErr(formatText("[감시] 종료 코드 %d — 파일 %lld개를 지켜봅니다 (끝내려면 Ctrl+C)\n",
                      exitCode, static_cast<long long>(files.size())));
}

void reportChanged(const WatchRequest& request, const std::string& path) {
  if (request.json) {
    writeErr(watchJson("changed", jsonFiles({path})));
    return;
  }
  writeErr("[감시] 바뀌었습니다: " + path + " — 다시 합니다\n");
}

void reportNotWatched(const WatchRequest& request, const std::string& failure) {
  std::string message = "파일을 지켜볼 수 없습니다: " + failure;
  if (request.json) {
    writeErr(watchJson("failed", ",\"message\":" + jsonString(message)));
    return;
  }
  writeErr("오류: " + message + "\n");
}

std::vector<std::optional<FileStamp>> stampsOf(const std::vector<std::string>& files) {
  std::vector<std::optional<FileStamp>> stamps;
  for (const std::string& file : files) stamps.push_back(fileStamp(file));
  return stamps;
}

// The first of `files` whose stamp is not the one in `stamps`, or "".
std::string firstChanged(const std::vector<std::string>& files,
                         const std::vector<std::optional<FileStamp>>& stamps) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (fileStamp(files[i]) != stamps[i]) return files[i];
  }
  return "";
}

// The files of this run and those of the one before, which a run that stopped early (a file
// that does not lex has no includes yet) still depends on.
std::vector<std::string> filesToWatch(const std::vector<std::string>& earlier) {
  std::vector<std::string> files = loadedFiles;
  for (const std::string& file : earlier) {
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

int watchAndRun(const std::vector<std::string>& args, const WatchRequest& request) {
  std::vector<std::string> files;  // watched after the last run
  for (;;) {
    // A file saved while the compiler runs is noticed by these stamps, taken before.
    std::vector<std::optional<FileStamp>> before = stampsOf(files);
    int exitCode = runReporting(args);
    std::vector<std::string> earlier = files;
    files = filesToWatch(earlier);
    if (files.empty()) return exitCode;  // nothing was read, so nothing can change
    FileChange change = waitForFileChange(files, kQuietMs, [&] {
      reportWaiting(request, exitCode, files);
      return firstChanged(earlier, before);
    });
    if (!change.watched) {
      reportNotWatched(request, change.failure);
      return 1;
    }
    reportChanged(request, change.path);
  }
}
}  // namespace

int runReporting(const std::vector<std::string>& args) {
  return reportingErrors([&] { return runCompiler(args); });
}

int reportingErrors(const std::function<int()>& run) {
  try {
    return run();
  } catch (const FatalExit& fatal) {
    writeErr(fatal.text);  // flushes standard output first
    return fatal.exitCode;
  } catch (const std::bad_alloc&) {
    static constexpr char outOfMemory[] = "오류: 메모리가 부족합니다\n";
    writeErr(outOfMemory, sizeof outOfMemory - 1);  // no allocation on this path
    return 2;
  } catch (const std::exception& failure) {
    // A library exception is a fault of the compiler, not of the program being compiled.
    writeErr(std::string("내부 오류: ") + failure.what() + "\n");
    return 2;
  }
}

int runCommand(const std::vector<std::string>& args) {
  WatchRequest request = asksToWatch(args);
  return request.watch ? watchAndRun(args, request) : runReporting(args);
}

}  // namespace sop
