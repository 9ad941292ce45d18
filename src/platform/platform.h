// The compiler's window on its host: arguments, files, environment, its own path and the
// standard streams. Two implementations: POSIX (Linux) and Win32 (cross-built with mingw).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sop {

// Called first and last in main: on Windows switches the console output code page to UTF-8
// and restores it; on both hosts the last call flushes standard output.
void platformStartup();
void platformShutdown();

// The program's arguments as UTF-8 strings, the program path first. On Windows they come from
// the wide command line and argc/argv are ignored.
std::vector<std::string> programArguments(int argc, char** argv);

// Where a file's bytes live: device and inode on POSIX, volume serial number and file index
// on Windows. Every name of one file (another spelling, "./", "..", a hard or symbolic link,
// other letter case on Windows) gives the same identity.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class ReadOutcome {
  Read,        // `bytes` holds the whole file
  CannotOpen,  // missing, no permission, a directory, or a read that failed
  NotRegular,  // a pipe, a device or a socket: never read, so it cannot hang or fill memory
  TooLarge,    // more than the limit the caller gave
};

struct FileContents {
  ReadOutcome outcome = ReadOutcome::CannotOpen;
  std::string bytes;
  FileIdentity identity;
};

// The whole of a regular file of at most `sizeLimit` bytes, and its identity.
FileContents readRegularFile(const std::string& path, uint64_t sizeLimit);
// The whole regular file, or none when readRegularFile (without a limit) would fail.
std::optional<std::string> readFileBytes(const std::string& path);
// Opens the file for reading and closes it again; directories cannot be opened, and opening
// never waits (a pipe without a writer counts as openable).
bool canOpenForReading(const std::string& path);
// The identity of the file that `path` names (following links), or none when there is none.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Replaces the file at `path` with `size` bytes as one step: they go to a new file in the
// same folder, which is flushed to the disk and then renamed over `path`. Other names of the
// old file (hard links) keep their bytes; a symbolic link is followed. On any failure the old
// file stays as it was and the new one is removed, also when the process is interrupted
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT; Ctrl-C on Windows); on Linux the new file has no name
// until it is complete, so not even SIGKILL leaves it behind. A path that names a device or
// a pipe (/dev/null, NUL) is written in place. False on any failure.
bool writeFileBytes(const std::string& path, const void* data, size_t size);

// An environment variable, or none when unset, empty, or 8192 UTF-16 units or longer.
std::optional<std::string> environmentVariable(const std::string& name);
// The executable's own full path, or none (2048 UTF-16 units or more count as failure).
std::optional<std::string> executablePath();

// Standard output is buffered; standard error is not, and every write to it flushes standard
// output first, so the two streams appear in program order.
void writeOut(const char* data, size_t size);
inline void writeOut(const std::string& text) { writeOut(text.data(), text.size()); }
void flushOut();
// True once a write to standard output has failed (a full disk, a closed stream): main then
// says so and exits with 1 instead of 0, so that a lost dump is not reported as success.
bool standardOutputLost();
void writeErr(const char* data, size_t size);
inline void writeErr(const std::string& text) { writeErr(text.data(), text.size()); }

// Resident memory of the process now and at its highest so far, in bytes (0 where the host
// cannot tell). For the phase report of --시간.
struct MemoryUse {
  uint64_t current = 0;
  uint64_t peak = 0;
};
MemoryUse processMemory();
// A new empty file of its own in the system's temporary folder, named "sopc-…" + suffix;
// none when no such file can be made.
std::optional<std::string> createTemporaryFile(const std::string& suffix);
// Deletes the file; false when it could not be deleted.
bool removeFile(const std::string& path);

// How a run of a program that sopc wrote ended.
struct ProgramRun {
  bool started = false;   // false: the program could not be started; `failure` says why
  bool timedOut = false;  // it was still running after the time it was given, and was ended
  int exitCode = 0;       // the program's exit code (on Linux: as Wine passes it on)
  std::string failure;    // when not started, the message the driver reports (its kinds
                          // have codes of their own in lexer/diagnostic_codes.def)
};
// Runs a Windows executable with the arguments and waits for it to end: on Windows directly,
// elsewhere through Wine ($SOPC_WINE, or wine on the PATH; WINEDEBUG=-all unless set; a
// UTF-8 locale, so Korean arguments and paths arrive intact). The program reads our standard
// input and writes to our standard output and error; with `outputFile` both of its output
// streams go in program order into that file (created or truncated) and its input is empty
// (the null device), so that a run collected like this never takes or waits for ours. Interrupting
// the terminal stops the program, not us, so the caller still cleans up and reports. With
// `timeoutMs` >= 0 a program still running after that long is ended.
ProgramRun runExecutable(const std::string& path, const std::vector<std::string>& args,
                         const std::string* outputFile = nullptr, int64_t timeoutMs = -1);

// When a file was last changed and how large it is; none when there is no such file.
struct FileStamp {
  int64_t modified = 0;  // in the host's units
  uint64_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> fileStamp(const std::string& path);

// What waitForFileChange saw.
struct FileChange {
  bool watched = false;  // false: the folders could not be watched; `failure` says why
  std::string path;      // the first of `paths` that changed
  std::string failure;
};
// Watches the folders of `paths` and returns once one of the files is written, created,
// replaced or deleted, and then no further change came for `quietMs` milliseconds (an editor's
// save is several steps). `watching` is called once the watch is in place; it returns the
// path of a change made before the watch began (then there is no wait), or "".
FileChange waitForFileChange(const std::vector<std::string>& paths, int quietMs,
                             const std::function<std::string()>& watching);

// One argument written so that the Windows command-line parser (CommandLineToArgvW, the C
// runtime's) reads it back unchanged; arguments are joined with one space.
std::string quoteWindowsArgument(const std::string& arg);

// Standard input, read unbuffered by the language server: blocks until some bytes arrive and
// returns how many (at most `size`); 0 at the end of input or on a read error.
size_t readIn(char* data, size_t size);
// Waits up to `milliseconds` for standard input to have bytes or to end; true if it has.
bool inputReady(int milliseconds);

// For in-process tests: while set (non-null), writeOut and writeErr append to these strings
// instead of writing to the streams. Pending buffered output is flushed first.
void captureOutput(std::string* out, std::string* err);

// The directory that relative paths start from, or none.
std::optional<std::string> workingDirectory();
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Whether standard error goes to a terminal (a console on Windows).
bool stderrIsTerminal();
// Lets the terminal of standard error show ANSI colour sequences: on Windows turns on
// virtual-terminal processing for the console; false when that is not possible.
bool enableTerminalColours();
// The system's words for why the last failed file operation failed ("No such file or
// directory"), or "" when it gave none.
std::string lastFailureReason();

}  // namespace sop
