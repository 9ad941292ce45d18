// The POSIX host (Linux): arguments as given, files through open/read/write, the own path
// from /proc/self/exe.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_host.h"

namespace sop {

namespace {
constexpr size_t kEnvironmentLimit = 8192;  // UTF-16 units, as on Windows
constexpr size_t kFirstReadSize = 4096;

// Opens a file for reading; directories count as not openable, as they do on Windows.
int openForReading(const std::string& path, struct stat* info) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, info) != 0 || S_ISDIR(info->st_mode)) {
    int reason = S_ISDIR(info->st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

void platformStartup() {}

MemoryUse processMemory() {
  MemoryUse use;
  struct rusage usage {};
  if (getrusage(RUSAGE_SELF, &usage) == 0) use.peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  // /proc/self/statm: total and resident size in pages.
  int fd = open("/proc/self/statm", O_RDONLY);
  if (fd >= 0) {
    char text[128];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got > 0) {
      text[got] = 0;
      char* rest = nullptr;
      std::strtoull(text, &rest, 10);
      use.current = std::strtoull(rest, nullptr, 10) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    }
  }
  return use;
}

void platformShutdown() { flushOut(); }

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::optional<std::string> readFileBytes(const std::string& path) {
  struct stat info;
  int fd = openForReading(path, &info);
  if (fd < 0) return std::nullopt;
  // The buffer doubles from 4096 bytes; a regular file's size lets it start at the size the
  // doubling would reach, so a file is read with one allocation.
  size_t capacity = kFirstReadSize;
  while (S_ISREG(info.st_mode) && capacity <= static_cast<size_t>(info.st_size)) capacity *= 2;
  std::string bytes(capacity, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(used);
  return bytes;
}

bool canOpenForReading(const std::string& path) {
  struct stat info;
  int fd = openForReading(path, &info);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = writeAll(fd, static_cast<const char*>(data), size);
  return ::close(fd) == 0 && written;
}

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value || !*value) return std::nullopt;
  std::string text(value);
  if (utf16Length(text) >= kEnvironmentLimit) return std::nullopt;
  return text;
}

std::optional<std::string> executablePath() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

void hostWrite(HostStream stream, const char* data, size_t size) {
  writeAll(stream == HostStream::Out ? STDOUT_FILENO : STDERR_FILENO, data, size);
}

std::optional<std::string> workingDirectory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool stderrIsTerminal() { return ::isatty(2) == 1; }

bool enableTerminalColours() { return true; }

std::string lastFailureReason() {
  int error = errno;
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

}  // namespace sop

#endif  // _WIN32
