// Finding the standard library, reading source files and following their includes. Every
// file's top-level declarations end up in one list, included files before their includers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/node.h"

namespace sop {

// Prefix of the standard library's folder: ends with a separator, or is empty (the current
// directory).
extern std::string stdlibRoot;
// Every path loaded so far, in load order. A path is entered before its file is read, so
// include cycles end. The table grows as needed; there is no fixed limit on files.
extern std::vector<std::string> loadedFiles;
// The program's top-level declarations over all files, in load order.
extern std::vector<NodeId> programDecls;

// A source file larger than this is refused before it is read.
constexpr uint64_t kSourceSizeLimit = uint64_t{1} << 30;  // 1 GiB

// Empties stdlibRoot, loadedFiles and programDecls for a new compilation.
void resetSourceFiles();

// Texts that stand in for files on disk, by path: an editor's unsaved documents, which the
// language server checks as they are. Loading and include resolution look here before the
// disk. Null (the default) for none; the caller keeps the map alive and it outlives resets.
void setSourceOverrides(const std::unordered_map<std::string, std::string>* texts);
// A library root that comes before SOP_ROOT (ending with a separator; empty for none): the
// language server checks an edited 표준/기본.sop as the library itself, not beside another copy.
// Like the overrides, it belongs to the caller and outlives resets.
void setStdlibRootOverride(std::string root);

// SOP_ROOT, then the executable's directory, then the current directory; never fails.
void findStdlibRoot();
bool fileExists(const std::string& path);
// A source the compiler can read: an override for the path, or a file that can be opened.
bool sourceExists(const std::string& path);
// The file's bytes, or none when it cannot be opened.
std::optional<std::string> readWholeFile(const std::string& path);
// What the compiler reads for a source path: its override if it has one, else the file.
std::optional<std::string> readSourceText(const std::string& path);
// The prefix up to and including the last "/" or "\", or "".
std::string directoryOf(std::string_view path);
// Next to the including file first, then under stdlibRoot; none when neither exists.
std::optional<std::string> resolveInclude(std::string_view name, std::string_view directory);
// Loads, lexes, follows the includes of, and parses one file; errors end the run. A file
// that is not a regular file or is larger than kSourceSizeLimit is an error.
void loadSourceFile(const std::string& path);
// The path under which a loaded file was read that is the same file as `path` (by identity,
// whatever the spelling), or none.
std::optional<std::string> loadedFileSameAs(const std::string& path);
// The same for a text made by the compiler, under a name that no file has.
void loadSourceText(const std::string& path, std::string text);

}  // namespace sop
