// The Windows host: the wide command line, files and the environment through the wide API,
// the output replaced by a move, the console output code page switched to UTF-8 for the run. All
// texts inside the compiler are UTF-8; UTF-16 exists only at these calls.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>
// The K32 entry points live in kernel32, so no psapi.dll is needed.
#define PSAPI_VERSION 2
#include <psapi.h>

#include <cstdint>
#include <cwchar>
#include <iterator>

#include "platform/platform.h"
#include "platform/platform_host.h"
#include "platform/wide_text_win32.h"

namespace sop {

namespace {
constexpr DWORD kModulePathLimit = 2048;   // UTF-16 units; a full buffer counts as failure
constexpr DWORD kEnvironmentLimit = 8192;  // UTF-16 units; that long or longer counts as unset
constexpr DWORD kChunk = 1u << 30;         // ReadFile and WriteFile take 32-bit sizes

UINT savedOutputCodePage = 0;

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

namespace {
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The buffer doubles from firstReadCapacity as long as the file goes on.
ReadOutcome readOpenFile(HANDLE file, uint64_t size, uint64_t sizeLimit, std::string& bytes) {
  if (size > sizeLimit) return ReadOutcome::TooLarge;
  bytes.assign(firstReadCapacity(size, sizeLimit), '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t room = bytes.size() - used;
    DWORD piece = room > kChunk ? kChunk : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!ReadFile(file, bytes.data() + used, piece, &got, nullptr)) return ReadOutcome::CannotOpen;
    if (got == 0) break;
    used += got;
    if (used > sizeLimit) return ReadOutcome::TooLarge;
  }
  bytes.resize(used);
  return ReadOutcome::Read;
}
}  // namespace

FileContents readRegularFile(const std::string& path, uint64_t sizeLimit) {
  FileContents contents;
  HANDLE file = openForReading(path);
  if (file == INVALID_HANDLE_VALUE) return contents;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    contents.outcome = ReadOutcome::NotRegular;  // a console, a pipe, NUL, a device
  } else if (GetFileInformationByHandle(file, &info)) {
    contents.identity = identityOf(info);
    uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    contents.outcome = readOpenFile(file, size, sizeLimit, contents.bytes);
  }
  CloseHandle(file);
  if (contents.outcome != ReadOutcome::Read) contents.bytes = std::string();
  return contents;
}

std::optional<std::string> readFileBytes(const std::string& path) {
  FileContents contents = readRegularFile(path, UINT64_MAX);
  if (contents.outcome != ReadOutcome::Read) return std::nullopt;
  return std::move(contents.bytes);
}

bool canOpenForReading(const std::string& path) {
  HANDLE file = openForReading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

namespace {
// What a name refers to now, without opening it for reading or writing: backup semantics
// let a directory be opened too.
struct Existing {
  bool exists = false;
  bool directory = false;
  bool onDisk = false;  // a file on a disk, not a device (NUL, CON) or a pipe
  FileIdentity identity;
};

Existing lookAt(const std::wstring& path) {
  Existing existing;
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return existing;
  existing.exists = true;
  existing.onDisk = GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info;
  if (existing.onDisk && GetFileInformationByHandle(handle, &info)) {
    existing.identity = identityOf(info);
    existing.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  CloseHandle(handle);
  return existing;
}
}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  Existing existing = lookAt(toWide(path));
  if (!existing.exists || !existing.onDisk) return std::nullopt;
  return existing.identity;
}

// Replacing the output file: the bytes go to a new file beside it, which is flushed and then
// moved over the output with MoveFileExW (replacing, written through). On failure, and on
// Ctrl-C or Ctrl-Break while it exists, the new file is deleted. A process that is ended
// by TerminateProcess can leave it behind; the old output is intact even then.
namespace {
wchar_t pendingTemporary[32768];  // the longest path the wide API takes
volatile LONG temporaryPending = 0;

BOOL WINAPI removeTemporaryOnBreak(DWORD) {
  // The file was opened with FILE_SHARE_DELETE: it goes when the process closes it.
  if (temporaryPending) DeleteFileW(pendingTemporary);
  return FALSE;  // the default handler then ends the process
}

class CleanupOnBreak {
 public:
  CleanupOnBreak() { SetConsoleCtrlHandler(removeTemporaryOnBreak, TRUE); }
  ~CleanupOnBreak() {
    temporaryPending = 0;
    SetConsoleCtrlHandler(removeTemporaryOnBreak, FALSE);
  }
  CleanupOnBreak(const CleanupOnBreak&) = delete;
  CleanupOnBreak& operator=(const CleanupOnBreak&) = delete;
};

std::wstring folderOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"/\\");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring temporaryName(const std::wstring& folder) {
  static unsigned counter = 0;
  return folder + L".sopc-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter++) + L".tmp";
}

// Devices and pipes are written in place: NUL must stay NUL.
bool writeInPlace(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = writeAll(file, static_cast<const char*>(data), size);
  return CloseHandle(file) && written;
}

// A new file that no one else has: CREATE_NEW fails when the name is taken.
HANDLE createTemporary(const std::wstring& folder, std::wstring& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName(folder);
    if (name.size() >= std::size(pendingTemporary)) return INVALID_HANDLE_VALUE;
    temporaryPending = 0;
    wcscpy(pendingTemporary, name.c_str());
    temporaryPending = 1;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    temporaryPending = 0;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}
}  // namespace

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
  std::wstring target = toWide(path);
  Existing existing = lookAt(target);
  if (existing.exists && existing.directory) return false;
  if (existing.exists && !existing.onDisk) return writeInPlace(target, data, size);
  CleanupOnBreak cleanup;
  std::wstring temporary;
  HANDLE file = createTemporary(folderOf(target), temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = writeAll(file, static_cast<const char*>(data), size) && FlushFileBuffers(file);
  bool closed = CloseHandle(file);
  if (written && closed &&
      MoveFileExW(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DeleteFileW(temporary.c_str());
  return false;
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

bool hostWrite(HostStream stream, const char* data, size_t size) {
  HANDLE handle = GetStdHandle(stream == HostStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr) return true;  // no such stream (a window program): nowhere to write
  return handle != INVALID_HANDLE_VALUE && writeAll(handle, data, size);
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
  DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (units == 0 || !text) return std::string();
  while (units > 0 &&
         (text[units - 1] == L'\r' || text[units - 1] == L'\n' || text[units - 1] == L'.'))
    --units;
  std::string reason = toUtf8(text, units);
  LocalFree(text);
  return reason;
}

}  // namespace sop

#endif  // _WIN32
