// Running a program that sopc wrote, on a POSIX host: the executable is a Windows one, so it
// runs under Wine. Temporary files live in $TMPDIR or /tmp.
#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace sop {

namespace {
bool hasPrefix(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The locale that decides the character set: LC_ALL, else LC_CTYPE, else LANG.
bool localeIsUtf8() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  if (!locale) return false;
  std::string lower(locale);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Our environment, with Wine's debug messages off unless asked for, and a UTF-8 locale:
// Wine turns arguments and file names into UTF-16 by the locale's character set.
std::vector<std::string> wineEnvironment() {
  bool utf8 = localeIsUtf8();
  bool debugSet = false;
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    if (!utf8 && hasPrefix(*entry, "LC_ALL=")) continue;
    debugSet = debugSet || hasPrefix(*entry, "WINEDEBUG=");
    env.emplace_back(*entry);
  }
  if (!debugSet) env.emplace_back("WINEDEBUG=-all");
  if (!utf8) env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

std::string wineProgram() {
  const char* chosen = std::getenv("SOPC_WINE");
  return chosen && *chosen ? chosen : "wine";
}

std::string notStarted(const std::string& wine, int error) {
  std::string why = error == ENOENT ? "찾을 수 없습니다" : std::strerror(error);
  return "Wine을 시작할 수 없습니다 (" + wine + ": " + why +
         ") — 이 기계에서는 실행 파일을 Wine으로 돌립니다. Wine을 설치하거나 SOPC_WINE에 그 "
         "프로그램을 주세요";
}

// While the program runs, the terminal's interrupt and quit keys end the program only; we
// wait for it and clean up (as system() does). The program gets the default actions back.
struct IgnoredInterrupts {
  struct sigaction savedInt {
  }, savedQuit{};
  IgnoredInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
  }
  ~IgnoredInterrupts() {
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
  }
};

// Waits for the child; with a time limit it looks every 10 ms and, past the limit, kills it
// (under Wine the Windows process is this very process, so it ends with it).
bool waitForChild(pid_t pid, int64_t timeoutMs, int& status, bool& timedOut) {
  int64_t waited = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (done == 0) {
      if (waited >= timeoutMs) {
        timedOut = true;
        ::kill(pid, SIGKILL);
        timeoutMs = -1;  // now wait for it to go
        continue;
      }
      ::usleep(10000);
      waited += 10;
    }
  }
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// The spawn attributes: default actions for the two signals we ignore meanwhile.
struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};
}  // namespace

std::optional<std::string> createTemporaryFile(const std::string& suffix) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/sopc-XXXXXX" + suffix;
  int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return pattern;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

ProgramRun runExecutable(const std::string& path, const std::vector<std::string>& args,
                         const std::string* outputFile, int64_t timeoutMs) {
  ProgramRun run;
  std::string wine = wineProgram();
  std::vector<std::string> argvTexts = {wine, path};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = wineEnvironment();
  std::vector<char*> argv = pointers(argvTexts);
  std::vector<char*> envp = pointers(envTexts);

  SpawnSettings spawn;
  int outputFd = -1;
  if (outputFile) {
    outputFd = ::open(outputFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outputFd < 0) {
      run.failure = "실행 결과를 담을 파일을 만들 수 없습니다: " + *outputFile;
      return run;
    }
    // Both streams share one open file and so one offset: the lines keep their order.
    posix_spawn_file_actions_adddup2(&spawn.actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, outputFd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  IgnoredInterrupts interrupts;
  pid_t pid = 0;
  int error =
      posix_spawnp(&pid, wine.c_str(), &spawn.actions, &spawn.attributes, argv.data(), envp.data());
  if (outputFd >= 0) ::close(outputFd);
  if (error != 0) {
    run.failure = notStarted(wine, error);
    return run;
  }
  int status = 0;
  if (!waitForChild(pid, timeoutMs, status, run.timedOut)) {
    run.failure = "실행한 프로그램을 기다릴 수 없습니다";
    return run;
  }
  run.started = true;
  run.exitCode = exitCodeOf(status);
  return run;
}

}  // namespace sop

#endif  // _WIN32
