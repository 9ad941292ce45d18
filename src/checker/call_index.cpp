/*
 * Keeps the one-line records of resolved calls and of swap risks, and tests whether two arguments
 * of a call could change places unnoticed. Both kinds of record are formatted by appendRecord into
 * a stack buffer and saved with saveText before a list keeps the pointer. checkSwapRisk judges
 * single calls and either records or rejects, depending on collectRisks, while scanParameterGroups
 * looks at the defined functions without any call. The lists and the file name cache are shared
 * state that resetCallIndex empties, also as a registered reset of the checker stage.
 */
#include "checker/call_index.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {

CallIndex calls;
// Only `lines` is filled: recordRisk receives no node, so `nodes` stays empty.
RiskList risks;

// Counts a final NUL, so a record holds at most 511 bytes and the rest is cut off.
constexpr size_t kRecordBuffer = 512;
constexpr size_t kPositionBuffer = 64;

struct RoleRow {
  const char* role;
  const char* text;
};

// Roles missing from this table are shown by roleText like no role at all.
constexpr RoleRow kRoleTexts[] = {
    {"대상", "을/를"}, {"목적지", "에"}, {"출처", "에서"}, {"수단", "로"}, {"동반", "와/과"},
};

// A record is made for every call the checker resolves. Its formats hold only %s, which are
// copied here directly (the same bytes and the same cut as vsnprintf); any other conversion
// goes through vsnprintf.
bool onlyTextConversions(const char* format) {
  // The step of 2 passes over "%s". It cannot run past the end, because a lone "%" at the end has
  // a NUL after it and returns false first; "%%" also returns false.
  for (const char* p = format; (p = std::strchr(p, '%')) != nullptr; p += 2) {
    if (p[1] != 's') return false;
  }
  return true;
}

void appendRecord(RecordList& list, const char* format, va_list args) {
  char buffer[kRecordBuffer];
  size_t size = 0;
  if (onlyTextConversions(format)) {
    constexpr size_t kRoom = sizeof buffer - 1;
    // Copies only what still fits: with 500 bytes used, a piece of 20 gives 11, and later pieces
    // add nothing.
    auto put = [&](const char* text, size_t length) {
      size_t n = std::min(length, kRoom - size);
      std::memcpy(buffer + size, text, n);
      size += n;
    };
    for (const char* p = format; *p;) {
      const char* percent = std::strchr(p, '%');
      if (!percent) {
        put(p, std::strlen(p));
        break;
      }
      put(p, static_cast<size_t>(percent - p));
      const char* text = va_arg(args, const char*);
      if (!text) text = "(null)";  // what vsnprintf prints
      put(text, std::strlen(text));
      p = percent + 2;
    }
  } else {
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) n = 0;
    // vsnprintf returns the uncut length, so a result of 600 must be reduced to the 511 bytes
    // really written.
    size = std::min(static_cast<size_t>(n), sizeof buffer - 1);
  }
  // The size is passed along because the direct copy above leaves no NUL in the buffer.
  list.lines.push_back(saveText(buffer, size));
}

// The last path component of each source file by file index, made once per path (the parser
// may have been started again since, so an entry is used only for the path it was made for).
struct FileName {
  std::string path;
  std::string name;
};
std::vector<FileName> fileNames;

// The view points into the cache and may dangle once fileNames grows or is reset, so callers copy
// it at once. A file index out of range gives an empty name.
std::string_view fileNameOf(int64_t fileIndex) {
  const std::vector<std::string>& paths = sourceFilePaths();
  if (fileIndex < 0 || fileIndex >= static_cast<int64_t>(paths.size())) return {};
  auto i = static_cast<size_t>(fileIndex);
  if (fileNames.size() <= i) fileNames.resize(i + 1);
  FileName& entry = fileNames[i];
  // A new entry has an empty name, and an entry made for another path no longer matches; both are
  // filled again.
  if (entry.path != paths[i] || entry.name.empty()) {
    entry.path = paths[i];
    size_t slash = entry.path.find_last_of("/\\");
    entry.name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
  }
  return entry.name;
}

const char* paramRole(NodeId param) { return node(param).text2; }
TypeId paramType(NodeId param) { return node(param).checkedType; }

}  // namespace

const CallIndex& callIndex() { return calls; }
const RiskList& riskList() { return risks; }

void resetCallIndex() {
  calls.lines.clear();
  calls.nodes.clear();
  risks.lines.clear();
  fileNames.clear();
}

void recordCall(NodeId at, const char* format, ...) {
  va_list args;
  va_start(args, format);
  appendRecord(calls, format, args);
  // Pushed together with the line, so the same index in `lines` and `nodes` means the same record.
  calls.nodes.push_back(at);
  va_end(args);
}

void recordRisk(const char* format, ...) {
  va_list args;
  va_start(args, format);
  appendRecord(risks, format, args);
  va_end(args);
}

std::string positionText(NodeId n) {
  const Node& at = node(n);
  std::string_view file = fileNameOf(at.fileIndex);
  // "%s:%lld:%lld" into a buffer of kPositionBuffer bytes, cut as snprintf would cut it.
  char buffer[kPositionBuffer + 48];
  // The buffer cannot overflow: at most 64 name bytes plus twice a colon and 20 characters make
  // 106 of its 112 bytes.
  size_t length = std::min(file.size(), kPositionBuffer);
  std::memcpy(buffer, file.data(), length);
  for (int64_t value : {at.line, at.column}) {
    buffer[length++] = ':';
    length = static_cast<size_t>(std::to_chars(buffer + length, buffer + sizeof buffer, value).ptr -
                                 buffer);
  }
  // A long name can push out the numbers: 60 name bytes and ":12" fill all 63, and the column is
  // lost.
  return std::string(buffer, std::min(length, kPositionBuffer - 1));
}

const char* roleText(const char* role) {
  if (role == nullptr) return "무표";
  for (const RoleRow& row : kRoleTexts) {
    if (std::strcmp(row.role, role) == 0) return row.text;
  }
  return "무표";
}

bool sameRole(const char* a, const char* b) {
  // A missing role equals only another missing role; strcmp must not see a null.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Looks for two parameters with different roles but equal types, neither of them bound by its
// particle. Binding one by role is enough to clear the pair. Pairs with the same role are left to
// scanFunction.
void checkSwapRisk(NodeId call, SymbolId f, const std::vector<bool>* matchedByRole) {
  const Symbol& fn = symbolAt(f);
  auto matched = [&](int64_t i) {
    return matchedByRole != nullptr && (*matchedByRole)[static_cast<size_t>(i)];
  };
  for (int64_t i = 0; i < fn.paramCount; ++i) {
    NodeId pi = paramNode(f, i);
    if (matched(i) || paramRole(pi) == nullptr) continue;
    for (int64_t j = i + 1; j < fn.paramCount; ++j) {
      NodeId pj = paramNode(f, j);
      if (matched(j) || paramRole(pj) == nullptr || sameRole(paramRole(pi), paramRole(pj))) {
        continue;
      }
      if (!typesEqual(paramType(pi), paramType(pj))) continue;
      if (collectRisks) {
        recordRisk("위험 %s %s %s(%s) %s(%s)", positionText(call).c_str(), fn.name, node(pi).text,
                   roleText(paramRole(pi)), node(pj).text, roleText(paramRole(pj)));
        // When collecting, a call gets one record, for the first pair found.
        return;
      }
      errorAtNode(call,
                  "'%s' 호출에서 두 인자를 바꿔 써도 컴파일됩니다: '%s'(%s), '%s'(%s) — "
                  "둘 중 하나에 역할 조사를 붙여 구별하세요",
                  fn.name, node(pi).text, roleText(paramRole(pi)), node(pj).text,
                  roleText(paramRole(pj)));
    }
  }
}

namespace {

bool sameGroup(NodeId a, NodeId b) {
  return sameRole(paramRole(a), paramRole(b)) && typesEqual(paramType(a), paramType(b));
}

// At most one record per function: the first group of two or more.
void scanFunction(SymbolId f) {
  const Symbol& fn = symbolAt(f);
  for (int64_t j = 0; j < fn.paramCount; ++j) {
    NodeId pj = paramNode(f, j);
    // Needed because sameGroup treats two missing roles as equal, which would group unmarked
    // parameters.
    if (paramRole(pj) == nullptr) continue;
    bool seenBefore = false;
    for (int64_t e = 0; e < j && !seenBefore; ++e) seenBefore = sameGroup(paramNode(f, e), pj);
    if (seenBefore) continue;
    std::string names = node(pj).text;
    int64_t members = 1;
    for (int64_t k = j + 1; k < fn.paramCount; ++k) {
      NodeId pk = paramNode(f, k);
      if (!sameGroup(pk, pj)) continue;
      names += ", ";
      names += node(pk).text;
      ++members;
    }
    if (members < 2) continue;
    // The position is that of the function's declaration, as no call is involved.
    recordRisk("주의 %s %s %s (%s %s)", positionText(fn.declNode).c_str(), fn.name, names.c_str(),
               roleText(paramRole(pj)), typeName(paramType(pj)).c_str());
    return;
  }
}

}  // namespace

void scanParameterGroups() {
  for (SymbolId f : symbolTable.definedFunctions) scanFunction(f);
}

namespace {
// The variable exists for its initialiser, which registers the reset during static initialisation.
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Checker, resetCallIndex);
}  // namespace

}  // namespace sop
