// The POSIX host (Linux): arguments as given, files through open/read/write, the output
// replaced by rename, the own path from /proc/self/exe.
#ifndef _WIN32

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/platform.h"
#include "platform/platform_host.h"

namespace sop {

namespace {
constexpr size_t kEnvironmentLimit = 8192;  // UTF-16 units, as on Windows

// Opens a file for reading; directories count as not openable, as they do on Windows.
// O_NONBLOCK: opening a FIFO that has no writer would otherwise wait for one forever.
int openForReading(const std::string& path, struct stat* info) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, info) != 0 || S_ISDIR(info->st_mode)) {
    int reason = S_ISDIR(info->st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

FileIdentity identityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The buffer doubles from firstReadCapacity as long as the file goes on.
ReadOutcome readOpenFile(int fd, const struct stat& info, uint64_t sizeLimit, std::string& bytes) {
  if (!S_ISREG(info.st_mode)) return ReadOutcome::NotRegular;
  uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size > sizeLimit) return ReadOutcome::TooLarge;
  bytes.assign(firstReadCapacity(size, sizeLimit), '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadOutcome::CannotOpen;
    if (n == 0) break;
    used += static_cast<size_t>(n);
    if (used > sizeLimit) return ReadOutcome::TooLarge;
  }
  bytes.resize(used);
  return ReadOutcome::Read;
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

void platformShutdown() { flushOut(); }

std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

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

FileContents readRegularFile(const std::string& path, uint64_t sizeLimit) {
  FileContents contents;
  struct stat info;
  int fd = openForReading(path, &info);
  if (fd < 0) return contents;
  contents.identity = identityOf(info);
  contents.outcome = readOpenFile(fd, info, sizeLimit, contents.bytes);
  ::close(fd);
  if (contents.outcome != ReadOutcome::Read) contents.bytes = std::string();
  return contents;
}

std::optional<std::string> readFileBytes(const std::string& path) {
  FileContents contents = readRegularFile(path, UINT64_MAX);
  if (contents.outcome != ReadOutcome::Read) return std::nullopt;
  return std::move(contents.bytes);
}

bool canOpenForReading(const std::string& path) {
  struct stat info;
  int fd = openForReading(path, &info);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

// Replacing the output file. The new bytes go to a file of their own in the output's folder
// (rename only replaces within one file system), which is renamed over the output once it is
// complete and on the disk. On Linux the new file is made without a name (O_TMPFILE) and gets
// its temporary name only when complete, just before the rename; elsewhere, and on file
// systems without O_TMPFILE, it is named from the start. Either way a SIGINT, SIGTERM, SIGHUP
// or SIGQUIT while the name exists removes it before the process ends.
namespace {
char pendingTemporary[PATH_MAX + 64];  // the name the signal handler removes
volatile sig_atomic_t temporaryPending = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void removeTemporaryAndEnd(int signal) {
  if (temporaryPending) ::unlink(pendingTemporary);
  ::raise(signal);  // the action was reset on entry: the signal now ends the process
}

// Installs the handler for as long as a temporary may exist; a signal that the caller ignores
// (nohup) stays ignored.
class CleanupOnSignal {
 public:
  CleanupOnSignal() {
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i) {
      ::sigaction(kCleanupSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) ::sigaction(kCleanupSignals[i], &action, nullptr);
    }
  }
  ~CleanupOnSignal() {
    forgetTemporary();
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i)
      ::sigaction(kCleanupSignals[i], &saved_[i], nullptr);
  }
  CleanupOnSignal(const CleanupOnSignal&) = delete;
  CleanupOnSignal& operator=(const CleanupOnSignal&) = delete;

  // False when the name does not fit the buffer.
  static bool rememberTemporary(const std::string& name) {
    temporaryPending = 0;
    if (name.size() >= sizeof pendingTemporary) return false;
    std::memcpy(pendingTemporary, name.c_str(), name.size() + 1);
    temporaryPending = 1;
    return true;
  }
  static void forgetTemporary() { temporaryPending = 0; }

 private:
  struct sigaction saved_[std::size(kCleanupSignals)];
};

// A symbolic link is written through: the file it names is replaced. A dangling link is
// replaced itself.
std::string writeTarget(const std::string& path) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target(real);
  std::free(real);
  return target;
}

std::string folderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// ".sopc-<pid>-<n>.tmp" in the folder: short, so that an output name near the length limit
// still has room beside it, and unique per process.
std::string temporaryName(const std::string& folder) {
  static unsigned counter = 0;
  return folder + "/.sopc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// All bytes, the old file's permissions, then onto the disk.
bool fillFile(int fd, const void* data, size_t size, const struct stat* old) {
  if (!writeAll(fd, static_cast<const char*>(data), size)) return false;
  if (old) ::fchmod(fd, old->st_mode & 07777);  // best effort: the bytes are what matters
  return ::fsync(fd) == 0;
}

// Renames the temporary over the target; removes it when that fails.
bool renameOver(const std::string& temporary, const std::string& target) {
  if (::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

enum class Replaced { Done, Failed, Unsupported };

Replaced replaceThroughUnnamedFile(const std::string& target, const void* data, size_t size,
                                   const struct stat* old) {
#ifdef O_TMPFILE
  int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return Replaced::Unsupported;
  if (!fillFile(fd, data, size, old)) {
    ::close(fd);  // the file had no name: closing removes it
    return Replaced::Failed;
  }
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporaryName(folderOf(target));
    if (!CleanupOnSignal::rememberTemporary(temporary)) break;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      ::close(fd);
      return renameOver(temporary, target) ? Replaced::Done : Replaced::Failed;
    }
    if (errno != EEXIST) break;
  }
  CleanupOnSignal::forgetTemporary();
  ::close(fd);
  return Replaced::Unsupported;  // no /proc, say: the named way may still work
#else
  (void)target, (void)data, (void)size, (void)old;
  return Replaced::Unsupported;
#endif
}

bool replaceThroughNamedFile(const std::string& target, const void* data, size_t size,
                             const struct stat* old) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = temporaryName(folderOf(target));
    if (!CleanupOnSignal::rememberTemporary(temporary)) return false;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    bool filled = fillFile(fd, data, size, old);
    bool closed = ::close(fd) == 0;
    if (filled && closed) return renameOver(temporary, target);
    ::unlink(temporary.c_str());
    return false;
  }
  return false;
}

// Devices and pipes have no folder entry to replace; /dev/null must stay a device.
bool writeInPlace(const std::string& target, const void* data, size_t size) {
  int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = writeAll(fd, static_cast<const char*>(data), size);
  return ::close(fd) == 0 && written;
}
}  // namespace

bool writeFileBytes(const std::string& path, const void* data, size_t size) {
  std::string target = writeTarget(path);
  struct stat old;
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return false;
  if (exists && !S_ISREG(old.st_mode)) return writeInPlace(target, data, size);
  CleanupOnSignal cleanup;
  const struct stat* keptMode = exists ? &old : nullptr;
  Replaced replaced = replaceThroughUnnamedFile(target, data, size, keptMode);
  if (replaced == Replaced::Unsupported)
    return replaceThroughNamedFile(target, data, size, keptMode);
  return replaced == Replaced::Done;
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

bool hostWrite(HostStream stream, const char* data, size_t size) {
  return writeAll(stream == HostStream::Out ? STDOUT_FILENO : STDERR_FILENO, data, size);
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
