/*
 * Times consecutive phases and prints them as a table. Each begin closes the running phase into a
 * row and starts the next; finish closes the last one, then writes the rows, the total and the
 * counts in one piece. Names are kept as pointers, so callers must pass strings that outlive the
 * report, such as literals.
 */
#include "driver/phase_report.h"

#include "lexer/diagnostics.h"
#include "platform/platform.h"

namespace sop {

namespace {
double mib(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The name padded with spaces to `columns` terminal columns: a character of three or more
// UTF-8 bytes (Hangul) takes two columns, any other one.
std::string padded(const char* name, size_t columns) {
  // "단계 (phase)" is 14 bytes but 12 columns wide, so 22 columns need 10 spaces; padding by byte
  // length would misalign the table.
  std::string text(name);
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    width += bytes >= 3 ? 2 : 1;
    i += bytes;
  }
  if (width < columns) text.append(columns - width, ' ');
  return text;
}
constexpr size_t kNameColumns = 22;
}  // namespace

PhaseReport::PhaseReport(bool enabled) : enabled_(enabled) {
  if (enabled_) start_ = phaseStart_ = std::chrono::steady_clock::now();
}

void PhaseReport::endPhase(double carriedMs) {
  // Nothing is running at the first begin.
  if (!running_) return;
  auto now = std::chrono::steady_clock::now();
  MemoryUse use = processMemory();
  double ms = std::chrono::duration<double, std::milli>(now - phaseStart_).count() - carriedMs;
  rows_.push_back(Row{running_, ms, use.current, use.peak});
  // Backdates the next phase by the carried time. If 100 ms have passed and 30 are carried, this
  // row gets 70; a next phase ending 50 ms later gets 80, and the sum stays 150.
  phaseStart_ = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double, std::milli>(carriedMs));
  running_ = nullptr;
}

void PhaseReport::begin(const char* phase, double carriedMs) {
  if (!enabled_) return;
  endPhase(carriedMs);
  running_ = phase;
}

void PhaseReport::count(const char* what, int64_t value) {
  if (enabled_) counts_.emplace_back(what, value);
}

void PhaseReport::finish() {
  if (!enabled_) return;
  endPhase();
  // Makes a second finish, or a later begin or count, do nothing.
  enabled_ = false;
  double total =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  std::string text = padded("단계 (phase)", kNameColumns) + "     ms      %  MiB(끝)  MiB(최고)\n";
  for (const Row& row : rows_) {
    double share = total > 0 ? 100.0 * row.ms / total : 0.0;
    text += padded(row.phase, kNameColumns);
    text += formatText("%7.1f %6.1f %8.1f %10.1f\n", row.ms, share, mib(row.currentBytes),
                       mib(row.peakBytes));
  }
  text += padded("합계 (total)", kNameColumns);
  text += formatText("%7.1f %6.1f %8s %10.1f\n", total, 100.0, "",
                     mib(rows_.empty() ? 0 : rows_.back().peakBytes));
  for (size_t i = 0; i < counts_.size(); i++)
    text += formatText("%s%s %lld", i == 0 ? "수 (counts): " : ", ", counts_[i].first,
                       static_cast<long long>(counts_[i].second));
  if (!counts_.empty()) text += "\n";
  writeErr(text);
}

}  // namespace sop
