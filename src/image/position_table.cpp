/*
 * Serialises the source map into one position-independent block: every internal reference is an
 * offset from the table's first byte, while the two .text bounds are absolute addresses. The
 * header and function records have fixed sizes and come first, with offsets not yet known written
 * as zero and patched when the target is reached. File names, function names and delta-coded lines
 * follow in that order. Function starts and codeLength() are written as they stand, so code order
 * must be final before the table is built.
 */
#include "image/position_table.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/encoder.h"
#include "codegen/source_map.h"
#include "image/pe_writer.h"
#include "lexer/diagnostics.h"
#include "parser/node.h"
#include "platform/settings.h"

namespace sop {

namespace {

constexpr uint32_t kMagic = 0x4C504F53;  // "SOPL"
constexpr int64_t kHeaderSize = 40;
constexpr int64_t kFunctionRecordSize = 8;
// Most names in every executable are the library's, which all begin with its reserved prefix.
constexpr std::string_view kLibraryPrefix = "__솝_";
constexpr uint8_t kLibraryPrefixByte = 1;

}  // namespace

namespace {
bool startsWith(const std::string& path, const std::string& prefix) {
  // The strict size test keeps a path equal to the prefix whole instead of reducing it to an empty
  // name.
  return !prefix.empty() && path.size() > prefix.size() &&
         path.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

const char* positionFileName(int64_t fileIndex) {
  const std::vector<std::string>& paths = sourceFilePaths();
  if (fileIndex < 0 || fileIndex >= static_cast<int64_t>(paths.size())) return "";
  const std::string& path = paths[static_cast<size_t>(fileIndex)];
  // The longer prefix first: the library may lie below the program's folder.
  const std::string& first = libraryRoot.size() >= programRoot.size() ? libraryRoot : programRoot;
  const std::string& second = &first == &libraryRoot ? programRoot : libraryRoot;
  // The result points into the stored path, whose tail is already NUL-terminated, so it is valid
  // only while that string stays unchanged.
  if (startsWith(path, first)) return path.c_str() + first.size();
  if (startsWith(path, second)) return path.c_str() + second.size();
  return path.c_str();
}

ByteBuf buildPositionTable() {
  ByteBuf table = newByteBuf();
  const std::vector<CodeFunction>& functions = sourceMap.functions;
  if (functions.empty()) return table;
  int64_t fileCount = static_cast<int64_t>(sourceFilePaths().size());
  int64_t functionCount = static_cast<int64_t>(functions.size());
  // Every prologue begins the same way; the table says how once.
  const CodeFunction& first = functions.front();
  for (const CodeFunction& f : functions)
    if (f.rbpPushed != first.rbpPushed || f.frameReady != first.frameReady)
      internalError("머리말의 모양이 함수마다 다릅니다: %s", f.name ? f.name : "");

  putU32(table, kMagic);
  putU32(table, static_cast<uint64_t>(functionCount));
  putU32(table, static_cast<uint64_t>(fileCount));
  // Computed before the records exist, so it must match what the loop below appends: 3 functions
  // give 40 + 8 * 3 = 64.
  putU32(table, static_cast<uint64_t>(kHeaderSize + kFunctionRecordSize * functionCount));
  putU64(table, imageBase + textRva);
  putU64(table, imageBase + textRva + static_cast<uint64_t>(codeLength()));
  putU32(table, static_cast<uint64_t>(first.rbpPushed));
  putU32(table, static_cast<uint64_t>(first.frameReady));
  for (const CodeFunction& f : functions) {
    putU32(table, static_cast<uint64_t>(f.start));
    putU32(table, 0);  // lines offset, filled below
  }
  // The names, then the lines, which refer to the names by offset.
  int64_t fileTable = table.length;
  putZeros(table, 4 * fileCount);
  for (int64_t i = 0; i < fileCount; i++) {
    patchU32(table, fileTable + 4 * i, static_cast<uint64_t>(table.length));
    const char* name = positionFileName(i);
    putBytes(table, name, static_cast<int64_t>(std::strlen(name)) + 1);
  }
  std::vector<int64_t> nameOffsets;
  for (const CodeFunction& f : functions) {
    std::string_view name = f.name ? f.name : "";
    nameOffsets.push_back(table.length);
    if (name.starts_with(kLibraryPrefix)) {
      putU8(table, kLibraryPrefixByte);
      name.remove_prefix(kLibraryPrefix.size());
    }
    putBytes(table, name.data(), static_cast<int64_t>(name.size()));
    putU8(table, 0);
  }
  for (int64_t k = 0; k < functionCount; k++) {
    const CodeFunction& f = functions[k];
    // The + 4 skips the record's start field: for k = 2 the patched position is 40 + 16 + 4 = 60.
    patchU32(table, kHeaderSize + kFunctionRecordSize * k + 4, static_cast<uint64_t>(table.length));
    putUleb(table, static_cast<uint64_t>(nameOffsets[k]));
    // Shifting by one lets an index of -1 be stored as 0, since ULEB holds no negative values.
    putUleb(table, static_cast<uint64_t>(f.fileIndex + 1));
    putUleb(table, static_cast<uint64_t>(f.lineCount));
    int64_t offset = f.start;
    int64_t line = 0;
    for (int64_t i = f.firstLine; i < f.firstLine + f.lineCount; i++) {
      const CodeLine& entry = sourceMap.lines[i];
      putUleb(table, static_cast<uint64_t>(entry.offset - offset));
      putSleb(table, entry.line - line);
      putUleb(table, static_cast<uint64_t>(entry.column));
      offset = entry.offset;
      line = entry.line;
    }
  }
  return table;
}

}  // namespace sop
