/*
 * Runs the compiler driver in check mode over an editor document and turns what it reports into
 * problems with places, hints and related positions. The texts handed to a check stay in
 * file-level state, together with lazily filled caches of disk texts and line starts, so later
 * text and line queries see the same contents as that check. Starting a new check replaces the
 * texts and empties both caches, so those queries answer for the latest check.
 */
#include "lsp/analysis.h"

#include <new>

#include "driver/diagnostic_run.h"
#include "driver/source_files.h"
#include "lexer/diagnostics.h"
#include "parser/node.h"

namespace sop::lsp {

namespace {
constexpr std::string_view kErrorMark = ": 오류: ";
constexpr std::string_view kHintSeparator = " — ";
// Reported after everything else is checked. A file that others include has no entry of its
// own, so in the editor this is not an error of the file being edited.
constexpr std::string_view kMissingEntry = "'시작하기' 함수가 없습니다";

SourceTexts checkedTexts;  // what the last check read, by path
std::unordered_map<std::string, std::string> diskTexts;
std::unordered_map<std::string, std::vector<size_t>> lineStarts;  // by path, made when asked

// Entry 0 is always offset 0 and each newline adds the offset after it: "ab\ncd" gives {0, 3}, and
// an empty text still has one line.
const std::vector<size_t>& lineStartsOf(const std::string& path) {
  auto found = lineStarts.find(path);
  if (found != lineStarts.end()) return found->second;
  const std::string& text = sourceTextOf(path);
  std::vector<size_t> starts{0};
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    starts.push_back(at + 1);
  return lineStarts.emplace(path, std::move(starts)).first->second;
}

bool parseNumber(std::string_view digits, int64_t& out) {
  // Eighteen digits always fit in int64_t, so the loop needs no overflow check. On failure `out`
  // may hold a partial value; callers use it only after true.
  if (digits.empty() || digits.size() > 18) return false;
  out = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

void splitHints(Problem& p, std::string message) {
  // Only the first separator cuts; later ones stay inside the single hint.
  size_t cut = message.find(kHintSeparator);
  if (cut != std::string::npos) {
    p.hints.push_back(message.substr(cut + kHintSeparator.size()));
    message.resize(cut);
  }
  p.message = std::move(message);
}

int64_t fileIndexOf(const std::string& path) {
  const std::vector<std::string>& paths = sourceFilePaths();
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == path) return static_cast<int64_t>(i);
  return -1;
}
}  // namespace

// Fallback for runs that left only text, of which just the first line is used. Without a readable
// position the problem keeps `fallbackPath`.
Problem problemFromText(const std::string& text, const std::string& fallbackPath) {
  Problem p;
  p.path = fallbackPath;
  std::string first = text.substr(0, text.find('\n'));
  size_t mark = first.find(kErrorMark);
  if (mark != std::string::npos) {
    // "path:line:column" before the mark; the path itself may hold ':' (c:/...).
    std::string_view where(first.data(), mark);
    // Searching from the right keeps a drive colon in the path: "c:/a.sop:3:7" splits into
    // "c:/a.sop", 3 and 7.
    size_t second = where.rfind(':');
    size_t firstColon = second == std::string_view::npos ? second : where.rfind(':', second - 1);
    int64_t line = 0, column = 0;
    if (firstColon != std::string_view::npos &&
        parseNumber(where.substr(firstColon + 1, second - firstColon - 1), line) &&
        parseNumber(where.substr(second + 1), column)) {
      p.path = std::string(where.substr(0, firstColon));
      p.line = line;
      p.column = column;
      splitHints(p, first.substr(mark + kErrorMark.size()));
      return p;
    }
  }
  for (std::string_view prefix : {"오류: ", "내부 오류: "}) {
    if (first.compare(0, prefix.size(), prefix) == 0) {
      // The plain error prefix is dropped, while the internal one stays visible in the message.
      splitHints(p, first.substr(prefix == "오류: " ? prefix.size() : 0));
      return p;
    }
  }
  splitHints(p, first);
  return p;
}

size_t lineStartOf(const std::string& path, int64_t line) {
  const std::vector<size_t>& starts = lineStartsOf(path);
  // A line out of range maps to the end of the text, which sourceLineOf then turns into an empty
  // line.
  if (line < 1 || line > static_cast<int64_t>(starts.size())) return sourceTextOf(path).size();
  return starts[static_cast<size_t>(line - 1)];
}

// The view points into the cached text, so it must not be kept across the next analyse call.
std::string_view sourceLineOf(const std::string& path, int64_t line) {
  std::string_view text = sourceTextOf(path);
  size_t start = lineStartOf(path, line);
  if (start >= text.size()) return {};
  size_t end = text.find('\n', start);
  std::string_view out =
      text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
  if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
  return out;
}

const std::string& sourceTextOf(const std::string& path) {
  auto found = checkedTexts.find(path);
  if (found != checkedTexts.end()) return found->second;
  auto disk = diskTexts.find(path);
  if (disk == diskTexts.end()) {
    std::optional<std::string> text = readWholeFile(path);
    // A failed read is cached as empty text, so the file is not tried again until the next check.
    disk = diskTexts.emplace(path, text ? *text : std::string()).first;
  }
  return disk->second;
}

namespace {
Problem problemFromRecord(const Diagnostic& d, const std::string& fallbackPath) {
  Problem p;
  p.path = d.start.file.empty() ? fallbackPath : d.start.file;
  p.line = d.start.line;
  p.column = d.start.column;
  // An end column is passed on only when the range stays on one line, since it would mean nothing
  // relative to the start line otherwise.
  if (d.endLine == d.start.line && d.endColumn > d.start.column) p.endColumn = d.endColumn;
  p.code = d.code;
  if (d.severity == Severity::Internal) {
    p.message = "내부 오류: " + d.message;
  } else {
    splitHints(p, d.message);
  }
  for (const std::string& hint : d.hints) p.hints.push_back(hint);
  for (const RelatedPlace& r : d.related)
    p.related.push_back(
        {r.place.file.empty() ? p.path : r.place.file, r.place.line, r.place.column, r.message});
  return p;
}
}  // namespace

namespace {
constexpr std::string_view kLibraryFolder = "표준";
constexpr std::string_view kLibraryFile = "기본.sop";

// The root whose 표준/기본.sop a library document belongs to, or "".
std::string libraryRootOf(const std::string& path) {
  std::string folder = directoryOf(path);
  // Guarantees that the name below is at least as long as the library folder's, so the subtraction
  // cannot wrap.
  if (folder.size() < kLibraryFolder.size() + 1) return "";
  std::string_view name(folder.data(), folder.size() - 1);
  if (name.substr(name.size() - kLibraryFolder.size()) != kLibraryFolder) return "";
  std::string root = folder.substr(0, folder.size() - kLibraryFolder.size() - 1);
  // The folder name must match as a whole: "/x/표준/" gives the root "/x/", but "/x/my표준/" leaves
  // "/x/my" and is refused.
  if (root.empty() || (root.back() != '/' && root.back() != '\\')) return "";
  // An open, still unsaved library file counts too, so checkedTexts must be filled before this is
  // called.
  bool beside = checkedTexts.count(folder + std::string(kLibraryFile)) ||
                fileExists(folder + std::string(kLibraryFile));
  return beside ? root : "";
}
}  // namespace

bool allowedCheckOption(const std::string& option) {
  for (const char* allowed : {"--핫스왑", "--hotswap", "--창", "--gui", "--검사", "--checked"})
    if (option == allowed) return true;
  return false;
}

Analysis analyse(const std::string& path, const std::string& text, const SourceTexts& openTexts,
                 const std::vector<std::string>& options) {
  Analysis result;
  result.path = path;
  result.text = text;
  checkedTexts = openTexts;
  checkedTexts[path] = text;
  diskTexts.clear();  // files may have changed on disk since the last check
  lineStarts.clear();

  // The driver's own run, stopped after checking; it starts from the compiler's fresh state
  // and leaves the checked program in the tables for the queries.
  setSourceOverrides(&checkedTexts);
  setStdlibRootOverride(libraryRootOf(path));
  std::vector<std::string> args{"sopc", path, "--check",
                                "--최대오류=" + std::to_string(kMaxProblems)};
  for (const std::string& option : options)
    if (allowedCheckOption(option)) args.push_back(option);
  DiagnosticRun run;
  // A caught exception leaves `run` without diagnostics but with exit code 2, which sends its text
  // through problemFromText below.
  try {
    run = runForDiagnostics(args);
  } catch (const std::bad_alloc&) {
    run.exitCode = 2;
    run.standardError = "내부 오류: 메모리가 부족합니다\n";
  } catch (const std::exception& failure) {
    run.exitCode = 2;
    run.standardError = std::string("내부 오류: ") + failure.what() + "\n";
  }
  // Reached after a caught exception as well, so neither override carries over into a later run.
  setSourceOverrides(nullptr);
  setStdlibRootOverride("");

  for (const Diagnostic& d : run.diagnostics) {
    Problem p = problemFromRecord(d, path);
    if (p.line == 0 && p.message == kMissingEntry) continue;
    result.problems.push_back(std::move(p));
  }
  // Tests the run's own diagnostics, not the filtered problems: a run whose sole complaint was the
  // missing entry adds nothing here and counts as checked.
  if (run.diagnostics.empty() && run.exitCode != 0)
    result.problems.push_back(problemFromText(run.standardError, path));
  result.checked = result.problems.empty();
  result.fileIndex = fileIndexOf(path);
  return result;
}

}  // namespace sop::lsp
