// --시간 / --time-report: the wall time and memory of each phase of one compilation, printed to
// standard error when the run ends normally, so that a user or a benchmark sees where the time
// goes. The report is off by default and costs nothing then.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sop {

class PhaseReport {
 public:
  explicit PhaseReport(bool enabled);
  // Ends the phase that is running (if any) and names the next one. When the two ran
  // interleaved, `carriedMs` of the time so far belongs to the next one.
  void begin(const char* phase, double carriedMs = 0);
  // A size the run reached (nodes, IR instructions, ...), printed after the table.
  void count(const char* what, int64_t value);
  bool enabled() const { return enabled_; }
  // Ends the last phase and prints the table to standard error.
  void finish();

 private:
  struct Row {
    const char* phase;
    double ms;
    uint64_t currentBytes;
    uint64_t peakBytes;
  };
  void endPhase(double carriedMs = 0);

  bool enabled_;
  const char* running_ = nullptr;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point phaseStart_;
  std::vector<Row> rows_;
  std::vector<std::pair<const char*, int64_t>> counts_;
};

}  // namespace sop
