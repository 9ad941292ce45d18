// Watching source files on Linux: inotify on each file's folder, so that a file an editor
// replaces (a new file renamed over the old one) is seen as well as one written in place.
#ifndef _WIN32

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"

namespace sop {

namespace {
constexpr uint32_t kChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                              IN_MOVED_FROM | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

struct Folder {
  std::string path;             // as given ("" is the current folder)
  std::set<std::string> names;  // the watched files in it
};

void splitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t cut = path.find_last_of('/');
  folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

class Inotify {
 public:
  Inotify() : fd_(inotify_init1(IN_CLOEXEC)) {}
  ~Inotify() {
    if (fd_ >= 0) ::close(fd_);
  }
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads the next events on `fd`, waiting for them; returns the first watched path among
// them, "" when none was one of ours, or none when reading failed.
std::optional<std::string> readEvents(int fd, const std::map<int, Folder>& folders) {
  alignas(struct inotify_event) char buffer[16384];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n < 0 && errno != EINTR) return std::nullopt;
  std::string hit;
  for (ssize_t at = 0; n > 0 && at < n;) {
    const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
    at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    auto folder = folders.find(event->wd);
    if (folder == folders.end() || !hit.empty()) continue;
    std::string name = event->len ? event->name : "";
    if (folder->second.names.count(name)) hit = folder->second.path + name;
  }
  return hit;
}

// After the first change, waits until `quietMs` pass without another event.
void waitForQuiet(int fd, int quietMs, const std::map<int, Folder>& folders) {
  struct pollfd ready = {fd, POLLIN, 0};
  while (::poll(&ready, 1, quietMs) > 0) {
    if (!readEvents(fd, folders)) return;
  }
}
}  // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.size = static_cast<uint64_t>(info.st_size);
  return stamp;
}

FileChange waitForFileChange(const std::vector<std::string>& paths, int quietMs,
                             const std::function<std::string()>& watching) {
  FileChange change;
  Inotify inotify;
  if (inotify.fd() < 0) {
    change.failure = std::string("inotify: ") + std::strerror(errno);
    return change;
  }
  std::map<std::string, int> folderWatch;
  std::map<int, Folder> folders;
  for (const std::string& path : paths) {
    std::string folder, name;
    splitPath(path, folder, name);
    auto known = folderWatch.find(folder);
    if (known == folderWatch.end()) {
      int wd = inotify_add_watch(inotify.fd(), folder.empty() ? "." : folder.c_str(), kChanges);
      if (wd < 0) {
        change.failure = folder + ": " + std::strerror(errno);
        return change;
      }
      known = folderWatch.emplace(folder, wd).first;
      folders[wd].path = folder;
    }
    folders[known->second].names.insert(name);
  }
  change.watched = true;
  change.path = watching();
  if (!change.path.empty()) return change;
  while (change.path.empty()) {
    std::optional<std::string> hit = readEvents(inotify.fd(), folders);
    if (!hit) {
      change.watched = false;
      change.failure = std::string("inotify: ") + std::strerror(errno);
      return change;
    }
    change.path = *hit;
  }
  waitForQuiet(inotify.fd(), quietMs, folders);
  return change;
}

}  // namespace sop

#endif  // _WIN32
