// Running what was just built: --실행 runs the program once, --시험 runs its tests.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace sop {

// The executable of a run that asked for none (no -o): a file of its own in the system's
// temporary folder, deleted when this object goes, whether the run succeeded or not.
class TemporaryExecutable {
 public:
  TemporaryExecutable();
  ~TemporaryExecutable();
  TemporaryExecutable(const TemporaryExecutable&) = delete;
  TemporaryExecutable& operator=(const TemporaryExecutable&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs the executable with the arguments, our standard streams passed through, and returns
// its exit code. A program that cannot be started (no Wine) ends the run with exit code 1.
int runProgramOnce(const std::string& exe, const std::vector<std::string>& args);

}  // namespace sop
