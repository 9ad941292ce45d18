// Watching source files on Windows: ReadDirectoryChangesW on each file's folder, overlapped,
// so that one wait covers every folder. Names are compared without letter case, as the file
// system does.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <map>
#include <memory>
#include <set>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace sop {

namespace {
// Waits until one of the given source files changes, and reads a file's time and size as a stamp.
// Paths are grouped by folder, and each folder keeps one overlapped directory read pending whose
// event signals completion. The wait loop maps a signalled event back to its folder, which decodes
// the records, picks out a watched name and starts the next read. After the first hit, further
// events are drained until none arrives for the quiet period.
constexpr DWORD kBufferBytes = 32768;
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_CREATION;

std::wstring lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// One watched folder with its pending read.
struct Folder {
  std::string path;
  std::map<std::wstring, std::string> names;  // lower-cased name -> the path as given
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  // The system fills this while a read is pending, so the folder must stay at one address; the
  // records in it need DWORD alignment.
  alignas(DWORD) char buffer[kBufferBytes];

  ~Folder() {
    if (handle != INVALID_HANDLE_VALUE) {
      CancelIo(handle);
      CloseHandle(handle);
    }
    if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
  }
  bool open() {
    std::wstring name = toWide(path.empty() ? "." : path);
    // Opening a directory needs the backup flag, and full sharing lets other programs write,
    // rename and delete while it is watched.
    handle = CreateFileW(name.c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return handle != INVALID_HANDLE_VALUE && overlapped.hEvent && startRead();
  }
  bool startRead() {
    // The event is manual-reset, so it stays signalled after a wait until this call.
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(handle, buffer, kBufferBytes, FALSE, kChanges, nullptr,
                                 &overlapped, nullptr) != 0;
  }
  // The first watched path in the finished read ("" when none), and the next read started.
  std::string finishRead() {
    DWORD bytes = 0;
    std::string hit;
    if (GetOverlappedResult(handle, &overlapped, &bytes, FALSE) && bytes > 0) {
      for (DWORD at = 0;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
        // The name has no terminating NUL and its length is in bytes: 10 bytes make 5 characters.
        std::wstring changed(info->FileName, info->FileNameLength / sizeof(wchar_t));
        auto known = names.find(lower(changed));
        if (hit.empty() && known != names.end()) hit = known->second;
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    } else if (bytes == 0) {
      // There is always a first name, because waitForFileChange adds one as soon as it creates a
      // folder.
      hit = names.begin()->second;  // the buffer overflowed: anything may have changed
    }
    // This reuses the buffer, so it must follow the decoding; `hit` is already a copy.
    startRead();
    return hit;
  }
};

// Either separator cuts, and the folder keeps it: "src\a.sop" gives "src\" and "a.sop", while
// "a.sop" gives an empty folder.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t cut = path.find_last_of("/\\");
  folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  FileStamp stamp;
  // Widened before the shift, or the high half would be lost: high 1 and low 5 give 4294967301.
  stamp.modified = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                   data.ftLastWriteTime.dwLowDateTime;
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return stamp;
}

FileChange waitForFileChange(const std::vector<std::string>& paths, int quietMs,
                             const std::function<std::string()>& watching) {
  FileChange change;
  std::map<std::wstring, std::unique_ptr<Folder>> byFolder;
  for (const std::string& path : paths) {
    std::string folder, name;
    splitPath(path, folder, name);
    // Folders that differ only in letter case share one entry, which keeps the first spelling.
    std::unique_ptr<Folder>& entry = byFolder[lower(toWide(folder))];
    if (!entry) {
      entry = std::make_unique<Folder>();
      entry->path = folder;
    }
    entry->names[lower(toWide(name))] = path;
  }
  std::vector<Folder*> folders;
  std::vector<HANDLE> events;
  for (auto& [key, folder] : byFolder) {
    if (!folder->open()) {
      change.failure = (folder->path.empty() ? "." : folder->path) + ": 폴더를 지켜볼 수 없습니다";
      return change;
    }
    folders.push_back(folder.get());
    events.push_back(folder->overlapped.hEvent);
  }
  // One wait call takes at most MAXIMUM_WAIT_OBJECTS handles; an empty path list also ends here.
  if (events.empty() || events.size() > MAXIMUM_WAIT_OBJECTS) {
    change.failure = "지켜볼 폴더가 없거나 너무 많습니다";
    return change;
  }
  change.watched = true;
  // Called once every read is pending; a non-empty result counts as the change and skips both
  // waits.
  change.path = watching();
  if (!change.path.empty()) return change;
  DWORD count = static_cast<DWORD>(events.size());
  while (change.path.empty()) {
    DWORD which = WaitForMultipleObjects(count, events.data(), FALSE, INFINITE);
    if (which >= WAIT_OBJECT_0 + count) {
      change.watched = false;
      change.failure = "폴더를 지켜보다 멈췄습니다";
      return change;
    }
    change.path = folders[which - WAIT_OBJECT_0]->finishRead();
  }
  for (;;) {  // until a quiet while
    DWORD which = WaitForMultipleObjects(count, events.data(), FALSE, static_cast<DWORD>(quietMs));
    // A timeout, the normal end, lies above every event index, as does a failed wait.
    if (which >= WAIT_OBJECT_0 + count) break;
    folders[which - WAIT_OBJECT_0]->finishRead();
  }
  return change;
}

}  // namespace sop

#endif  // _WIN32
