// The Windows host: the wide command line, files and the environment through the wide API,
// the console output code page switched to UTF-8 for the run. All texts inside the compiler
// are UTF-8; UTF-16 exists only at these calls.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
// The K32 entry points live in kernel32, so no psapi.dll is needed.
#define PSAPI_VERSION 2
#include <psapi.h>

#include "platform/platform.h"
#include "platform/platform_host.h"

namespace sop {

namespace {
constexpr DWORD kModulePathLimit = 2048;   // UTF-16 units; a full buffer counts as failure
constexpr DWORD kEnvironmentLimit = 8192;  // UTF-16 units; that long or longer counts as unset
constexpr size_t kFirstReadSize = 4096;
constexpr DWORD kChunk = 1u << 30;         // ReadFile and WriteFile take 32-bit sizes

UINT savedOutputCodePage = 0;

std::wstring toWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

std::string toUtf8(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int units = static_cast<int>(length);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

// Directories cannot be opened this way (no backup semantics), so they are never "files".
HANDLE openForReading(const std::string& path) {
  return CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool writeAll(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD piece = size > kChunk ? kChunk : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}
}  // namespace

MemoryUse processMemory() {
  MemoryUse use;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    use.current = counters.WorkingSetSize;
    use.peak = counters.PeakWorkingSetSize;
  }
  return use;
}

void platformStartup() {
  savedOutputCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
}

void platformShutdown() {
  flushOut();
  if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) {
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(toUtf8(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return args;
}

std::optional<std::string> readFileBytes(const std::string& path) {
  HANDLE file = openForReading(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // The buffer doubles from 4096 bytes; the file's size lets it start where doubling ends.
  size_t capacity = kFirstReadSize;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size)) {
    while (capacity <= static_cast<unsigned long long>(size.QuadPart)) capacity *= 2;
  }
  std::string bytes(capacity, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t room = bytes.size() - used;
    DWORD piece = room > kChunk ? kChunk : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + used, piece, &got, nullptr)) {
      CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    used += got;
  }
  CloseHandle(file);
  bytes.resize(used);
  return bytes;
}

bool canOpenForReading(const std::string& path) {
  HANDLE file = openForReading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = writeAll(file, static_cast<const char*>(data), size);
  return CloseHandle(file) && written;
}

std::optional<std::string> environmentVariable(const std::string& name) {
  static wchar_t buffer[kEnvironmentLimit];
  // 0: unset or empty; kEnvironmentLimit or more: the value did not fit (the call then returns
  // the size it needs).
  DWORD units = GetEnvironmentVariableW(toWide(name).c_str(), buffer, kEnvironmentLimit);
  if (units == 0 || units >= kEnvironmentLimit) return std::nullopt;
  return toUtf8(buffer, units);
}

std::optional<std::string> executablePath() {
  wchar_t buffer[kModulePathLimit];
  DWORD units = GetModuleFileNameW(nullptr, buffer, kModulePathLimit);
  if (units == 0 || units >= kModulePathLimit) return std::nullopt;
  return toUtf8(buffer, units);
}

void hostWrite(HostStream stream, const char* data, size_t size) {
  HANDLE handle = GetStdHandle(stream == HostStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  writeAll(handle, data, size);
}

std::optional<std::string> workingDirectory() {
  DWORD units = GetCurrentDirectoryW(0, nullptr);
  if (units == 0) return std::nullopt;
  std::wstring buffer(units, L'\0');
  DWORD written = GetCurrentDirectoryW(units, buffer.data());
  if (written == 0 || written >= units) return std::nullopt;
  return toUtf8(buffer.data(), written);
}

bool stderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool enableTerminalColours() {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::string lastFailureReason() {
  DWORD error = GetLastError();
  if (error == 0) return std::string();
  wchar_t* text = nullptr;
  DWORD units = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (units == 0 || !text) return std::string();
  while (units > 0 && (text[units - 1] == L'\r' || text[units - 1] == L'\n' || text[units - 1] == L'.')) --units;
  std::string reason = toUtf8(text, units);
  LocalFree(text);
  return reason;
}

}  // namespace sop

#endif  // _WIN32
