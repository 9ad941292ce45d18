// Running a program that sopc wrote, on Windows: CreateProcessW with a command line quoted so
// that the program's CommandLineToArgvW gives back our arguments. Temporary files live in the
// folder GetTempPathW names.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace sop {

namespace {
constexpr int kNameAttempts = 100;
constexpr int kRemoveAttempts = 20;  // a file still mapped by a process just ended

// Ctrl+C reaches every process of the console: the program ends, we wait and clean up.
BOOL WINAPI keepRunning(DWORD) { return TRUE; }

// The text for a Windows error code, for use inside a longer message: FormatMessageW allocates it,
// so LocalFree has to release it. A code without a text gives its number, so 9999 would read "오류
// 9999". The line end Windows appends is cut off.
std::string systemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = units ? toUtf8(std::wstring(text, units)) : "오류 " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// Takes both forms of "no handle": nullptr when no output file was asked for, INVALID_HANDLE_VALUE
// when opening NUL failed.
void closeIfOpen(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}
}  // namespace

std::optional<std::string> createTemporaryFile(const std::string& suffix) {
  wchar_t folder[MAX_PATH + 1];
  DWORD units = GetTempPathW(MAX_PATH + 1, folder);
  // When the buffer is too small, GetTempPathW returns the size it needs, so a result above
  // MAX_PATH means that folder holds no path.
  if (units == 0 || units > MAX_PATH) return std::nullopt;
  std::string base =
      toUtf8(std::wstring(folder, units)) + "sopc-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // A tick count of 1234567 gives 34567 on attempt 0; adding the attempt moves on to another
    // number even within the same tick.
    std::string path = base + std::to_string(GetTickCount64() % 100000 + attempt) + suffix;
    // CREATE_NEW makes the check and the creation one step. The empty file stays behind to keep
    // the name taken.
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return path;
    }
    // Only a taken name is worth another try.
    if (GetLastError() != ERROR_FILE_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

bool removeFile(const std::string& path) {
  std::wstring name = toWide(path);
  // Up to 20 tries with 50 ms after each, so about a second before giving up; a file that does not
  // exist fails at once.
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    if (DeleteFileW(name.c_str())) return true;
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return false;
    Sleep(50);
  }
  return false;
}

ProgramRun runExecutable(const std::string& path, const std::vector<std::string>& args,
                         const std::string* outputFile, int64_t timeoutMs) {
  ProgramRun run;
  std::string commandLine = quoteWindowsArgument(path);
  for (const std::string& arg : args) {
    commandLine += ' ';
    commandLine += quoteWindowsArgument(arg);
  }
  std::wstring command = toWide(commandLine);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE output = nullptr;
  HANDLE input = nullptr;
  if (outputFile) {
    // TRUE makes the handles inheritable; the child gets them only because CreateProcessW is also
    // told to inherit.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    output =
        CreateFileW(toWide(*outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
      run.failure = "실행 결과를 담을 파일을 만들 수 없습니다: " + *outputFile;
      return run;
    }
    // One handle for both streams: one file position, so the lines keep their order. The
    // input is empty: NUL reads as an immediate end.
    input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer, not a
  // constant.
  BOOL created = CreateProcessW(toWide(path).c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &startup, &process);
  // Read before the handles are closed, since CloseHandle can overwrite the last error.
  DWORD error = GetLastError();
  closeIfOpen(output);
  closeIfOpen(input);
  if (!created) {
    run.failure = "프로그램을 시작할 수 없습니다: " + path + " (" + systemMessage(error) + ")";
    return run;
  }
  SetConsoleCtrlHandler(keepRunning, TRUE);
  DWORD limit = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
    run.timedOut = true;
    TerminateProcess(process.hProcess, 1);
    // TerminateProcess only begins the ending; this wait makes the exit code final before it is
    // read.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  SetConsoleCtrlHandler(keepRunning, FALSE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.started = true;
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  run.exitCode = static_cast<int>(code);
  return run;
}

}  // namespace sop

#endif  // _WIN32
