#include "driver/source_files.h"

#include <cstring>
#include <unordered_set>

#include "lexer/diagnostics.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "platform/fresh_start.h"
#include "platform/platform.h"

namespace sop {

std::string stdlibRoot;
std::vector<std::string> loadedFiles;
std::vector<NodeId> programDecls;

namespace {
constexpr const char* kStdlibFile = "표준/기본.sop";
constexpr const char* kIncludeNotFound = "포함할 파일을 찾을 수 없습니다: %s";
constexpr const char* kIncludeTooDeep =
    "포함이 너무 깊게 중첩되어 있습니다 — %lld단계까지 쓸 수 있습니다";
constexpr const char* kNotRegular = "보통 파일이 아닙니다 — 파이프나 장치는 원본으로 읽지 않습니다";
constexpr const char* kTooLarge = "파일이 너무 큽니다 — 원본 파일은 %lld바이트(1 GiB)까지 읽습니다";

// Includes are followed by recursion, a few hundred bytes of stack per level (a few KB in a
// sanitizer build, and the compiler's main thread on Windows has 1 MB): a chain of includes
// nested deeper than this is refused. Files that are only side by side have no limit.
constexpr int64_t kMaxIncludeDepth = 256;
int64_t loadDepth = 0;  // files being loaded right now, the outermost counting 1

const std::unordered_map<std::string, std::string>* sourceOverrides = nullptr;

// The same paths as loadedFiles, so that thousands of files are not compared one by one.
std::unordered_set<std::string> loadedSet;
// The identities of the files read so far, for the output check: a compilation must never
// replace one of its own inputs.
std::vector<std::pair<FileIdentity, std::string>> loadedIdentities;

bool alreadyLoaded(const std::string& path) { return loadedSet.count(path) != 0; }

struct LoadLevel {
  LoadLevel() { ++loadDepth; }
  ~LoadLevel() { --loadDepth; }
};

// The root holds the library when root + "표준/기본.sop" can be opened.
bool holdsStdlib(const std::string& root) { return sourceExists(root + kStdlibFile); }

// `포함` directly followed by a string literal names a file; the name is the literal between
// its quotes, escapes left as written. Anything else is the parser's business.
bool isInclude(const TokenList& tokens, size_t i) {
  return tokens[i].kind() == TokenKind::Keyword &&
         tokens[i + 1].kind() == TokenKind::StringLiteral &&
         std::strcmp(tokens[i].text(), "포함") == 0;
}

std::string includeName(const Token& literal) {
  size_t length = std::strlen(literal.text());
  return length < 2 ? std::string() : std::string(literal.text() + 1, length - 2);
}

// Loads the file that the include at token `i` names.
void loadInclude(const std::string& path, const std::string& directory, const TokenList& tokens,
                 size_t i) {
  std::string name = includeName(tokens[i + 1]);
  std::optional<std::string> resolved = resolveInclude(name, directory);
  if (!resolved) {
    reportFormatted(path, tokens[i].line, tokens[i].column, kIncludeNotFound,
                    formatText(kIncludeNotFound, name.c_str()));
  }
  if (loadDepth > kMaxIncludeDepth && !alreadyLoaded(*resolved)) {
    reportFormatted(path, tokens[i].line, tokens[i].column, kIncludeTooDeep,
                    formatText(kIncludeTooDeep, static_cast<long long>(kMaxIncludeDepth)));
  }
  loadSourceFile(*resolved);
}

// Loads the files that `tokens` include, depth first, before the including file is parsed.
void loadIncludes(const std::string& path, const TokenList& tokens) {
  std::string directory = directoryOf(path);
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (!isInclude(tokens, i)) continue;
    try {
      loadInclude(path, directory, tokens, i);
    } catch (const DiagnosticRecorded&) {
      // With several errors allowed, the file's other includes are still followed.
    }
  }
}

// "파일을 열 수 없습니다" with the system's reason as a hint.
[[noreturn]] void reportUnreadable(const std::string& path) {
  std::string reason = lastFailureReason();
  if (!reason.empty()) addHintToNextReport("이유: " + reason);
  reportFormatted(path, 0, 0, "파일을 열 수 없습니다", "파일을 열 수 없습니다");
}

// The file's bytes (or the text that stands in for it); a file that cannot be read ends the
// run with the reason.
std::string readSource(const std::string& path) {
  if (sourceOverrides) {
    auto found = sourceOverrides->find(path);
    if (found != sourceOverrides->end()) return found->second;
  }
  FileContents contents = readRegularFile(path, kSourceSizeLimit);
  switch (contents.outcome) {
    case ReadOutcome::Read: break;
    case ReadOutcome::CannotOpen: reportUnreadable(path);
    case ReadOutcome::NotRegular: reportFormatted(path, 0, 0, kNotRegular, kNotRegular);
    case ReadOutcome::TooLarge:
      reportFormatted(path, 0, 0, kTooLarge,
                      formatText(kTooLarge, static_cast<long long>(kSourceSizeLimit)));
  }
  loadedIdentities.emplace_back(contents.identity, path);
  return std::move(contents.bytes);
}

void appendDeclarations(NodeId sourceFileId) {
  const Node& file = node(sourceFileId);
  for (int64_t i = 0; i < file.list2Count; ++i) programDecls.push_back(childAt(file.list2Start, i));
}
}  // namespace

void resetSourceFiles() {
  stdlibRoot.clear();
  loadedFiles.clear();
  loadedSet.clear();
  loadedIdentities.clear();
  loadDepth = 0;
  programDecls.clear();
}

void setSourceOverrides(const std::unordered_map<std::string, std::string>* texts) {
  sourceOverrides = texts;
}

namespace {
std::string stdlibRootOverride;
}  // namespace

void setStdlibRootOverride(std::string root) { stdlibRootOverride = std::move(root); }

void findStdlibRoot() {
  if (!stdlibRootOverride.empty()) {
    stdlibRoot = stdlibRootOverride;
    if (holdsStdlib(stdlibRoot)) return;
  }
  if (std::optional<std::string> root = environmentVariable("SOP_ROOT")) {
    // Always append "/": a root given as "lib/" becomes "lib//", which every host accepts.
    stdlibRoot = *root + "/";
    if (holdsStdlib(stdlibRoot)) return;
  }
  if (std::optional<std::string> self = executablePath()) {
    stdlibRoot = directoryOf(*self);
    if (holdsStdlib(stdlibRoot)) return;
  }
  stdlibRoot.clear();
}

bool fileExists(const std::string& path) { return canOpenForReading(path); }

bool sourceExists(const std::string& path) {
  return (sourceOverrides && sourceOverrides->count(path)) || fileExists(path);
}

std::optional<std::string> readWholeFile(const std::string& path) { return readFileBytes(path); }

std::optional<std::string> readSourceText(const std::string& path) {
  if (sourceOverrides) {
    auto found = sourceOverrides->find(path);
    if (found != sourceOverrides->end()) return found->second;
  }
  return readWholeFile(path);
}

std::string directoryOf(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::optional<std::string> resolveInclude(std::string_view name, std::string_view directory) {
  std::string besideFile = std::string(directory) + std::string(name);
  if (sourceExists(besideFile)) return besideFile;
  std::string inLibrary = stdlibRoot + std::string(name);
  if (sourceExists(inLibrary)) return inLibrary;
  return std::nullopt;
}

void loadSourceFile(const std::string& path) {
  if (alreadyLoaded(path)) return;
  loadedFiles.push_back(path);
  loadedSet.insert(path);
  LoadLevel level;

  loadSourceText(path, readSource(path));
}

void loadSourceText(const std::string& path, std::string text) {
  TokenList tokens;
  try {
    startLexer(path, std::move(text));
    runLexer();
    tokens = std::move(lexedTokens);
  } catch (const DiagnosticRecorded&) {
    return;  // a lexical error: the file's includes are not known, and it has nothing to parse
  }
  // The includes replace the lexer's token list and currentPath; this file's come back after.
  loadIncludes(path, tokens);
  lexedTokens = std::move(tokens);
  currentPath = path;

  try {
    appendDeclarations(parseFile());
  } catch (const DiagnosticRecorded&) {
    // The parser stops at a file's first error; the files after this one are still read.
  }
}

std::optional<std::string> loadedFileSameAs(const std::string& path) {
  std::optional<FileIdentity> identity = fileIdentity(path);
  if (!identity) return std::nullopt;
  for (const auto& [loaded, loadedPath] : loadedIdentities) {
    if (loaded == *identity) return loadedPath;
  }
  return std::nullopt;
}

namespace {
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Driver, resetSourceFiles);
}  // namespace

}  // namespace sop
