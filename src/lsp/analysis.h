// One check of a document as the language server runs it: the standard library and the
// document are loaded (open documents standing in for their files), parsed and checked, and
// every error is turned into a record with its place. The compiler's tables then hold the
// checked program until the next check, and the queries (hover, definition, completion) read
// them; every check starts from the compiler's fresh state.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sop::lsp {

// A second place of a problem ("the sentence began here").
struct RelatedProblem {
  std::string path;
  int64_t line = 0;
  int64_t column = 0;
  std::string message;
};

struct Problem {
  std::string path;  // the file the error is in; the document's path when it names none
  int64_t line = 0;  // compiler positions (from 1, columns in characters); 0 for none
  int64_t column = 0;
  int64_t endColumn = 0;  // just past the token there, on the same line; 0 when not measured
  std::string code;       // the message kind's stable code, when the record has one
  std::string message;
  std::vector<std::string> hints;  // the advice after the message's " — ", then the record's
  std::vector<RelatedProblem> related;
};

struct Analysis {
  std::string path;        // the document that was checked
  std::string text;        // its text as checked
  int64_t fileIndex = -1;  // into sourceFilePaths(); -1 when it was not parsed
  bool checked = false;    // the whole program passed the checker
  std::vector<Problem> problems;
};

using SourceTexts = std::unordered_map<std::string, std::string>;

// The most errors one check reports (the compiler's --최대오류).
constexpr int kMaxProblems = 100;

// Checks the document at `path` with `text`; `openTexts` are the other open documents and
// `options` compiler options for the check (from allowedCheckOption). A document in a 표준/
// folder beside 기본.sop is checked as the library itself, not beside the compiler's copy.
Analysis analyse(const std::string& path, const std::string& text, const SourceTexts& openTexts,
                 const std::vector<std::string>& options = {});

// The options that change what a check accepts (--핫스왑, --창, --검사 and their English
// names); anything else (a run, a dump, an output file) is not for the editor's checks.
bool allowedCheckOption(const std::string& option);

// The text of a source file as the last check read it (open document or disk), "" if none.
const std::string& sourceTextOf(const std::string& path);
// Line `line` (from 1) of that text without its line end, and the offset where it starts
// (the text's size past the end); both through an index of line starts made once per file.
std::string_view sourceLineOf(const std::string& path, int64_t line);
size_t lineStartOf(const std::string& path, int64_t line);

// A compiler error text ("path:line:column: 오류: message\n", "오류: …", "내부 오류: …") as a
// record; a text of another shape becomes a record without a place.
Problem problemFromText(const std::string& text, const std::string& fallbackPath);

}  // namespace sop::lsp
