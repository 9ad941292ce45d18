#include "lexer/diagnostic_render.h"

#include <algorithm>

#include "lexer/char_classes.h"
#include "lexer/east_asian_width.h"

namespace sop {

namespace {

// ANSI colours of the snippet form: the severity word and the caret red, hints cyan, the
// line-number gutter blue; all bold.
constexpr const char* kRed = "\x1b[1;31m";
constexpr const char* kCyan = "\x1b[1;36m";
constexpr const char* kBlue = "\x1b[1;34m";
constexpr const char* kReset = "\x1b[0m";

struct Painter {
  bool colour;
  std::string paint(const char* code, const std::string& text) const {
    return colour ? code + text + kReset : text;
  }
};

// The first line, with the severity word painted; without colour exactly oneLineText.
std::string firstLine(const Diagnostic& d, const Painter& p) {
  if (!p.colour) return oneLineText(d);
  if (d.severity == Severity::Internal) return p.paint(kRed, "내부 오류") + ": " + d.message + "\n";
  std::string where = d.start.file.empty()
                          ? std::string()
                          : formatText("%s:%lld:%lld: ", printableText(d.start.file).c_str(),
                                       static_cast<long long>(d.start.line),
                                       static_cast<long long>(d.start.column));
  return where + p.paint(kRed, "오류") + ": " + d.message + "\n";
}

// One character of a source line as the snippet shows it: a tab stays a tab (the caret
// line copies it, so both line up whatever the tab stops are), a control byte is written
// \xNN like in messages, anything else as it is.
struct ShownChar {
  std::string text;
  int64_t columns;
  bool tab;
};

ShownChar shownChar(std::string_view line, size_t i, size_t length) {
  uint32_t b = byteAt(line, i);
  if (b == '\t') return {"\t", 1, true};
  if (b < 0x20 || b == 0x7f) {
    std::string text = printableText(std::string(1, static_cast<char>(b)));
    return {text, static_cast<int64_t>(text.size()), false};
  }
  bool whole = static_cast<int>(length) == charLength(b);
  int columns = whole ? terminalColumns(codePointAt(line, i)) : 1;
  return {std::string(line.substr(i, length)), columns, false};
}

// The source line, and the caret line's lead (blanks and tabs) and marks under columns
// [from, to) (characters, from 1).
void sourceAndCaret(std::string_view line, int64_t from, int64_t to, std::string& shown,
                    std::string& caret, std::string& marks) {
  int64_t column = 1, width = 0;
  for (size_t i = 0; i < line.size(); ++column) {
    size_t length = static_cast<size_t>(sequenceLength(line, i));
    ShownChar c = shownChar(line, i, length);
    shown += c.text;
    if (column < from)
      caret += c.tab ? std::string("\t") : std::string(static_cast<size_t>(c.columns), ' ');
    else if (column < to)
      width += c.columns;
    i += length;
  }
  // A place past the end of the line (the end of the file, a missing '.'): one caret there.
  if (from > column) caret.append(static_cast<size_t>(from - column), ' ');
  marks.assign(static_cast<size_t>(std::max<int64_t>(width, 1)), '^');
}

std::string gutter(size_t width) { return std::string(width, ' '); }

// "<n> | <line>" and "    | <caret>" for one place.
void appendSnippet(std::string& out, const std::string& path, int64_t line, int64_t from,
                   int64_t to, size_t width, const Painter& p) {
  std::string shown, caret, marks;
  sourceAndCaret(sourceLine(path, line), from, to, shown, caret, marks);
  std::string number = std::to_string(line);
  out += p.paint(kBlue, gutter(width - number.size()) + number + " |") + " " + shown + "\n";
  out += p.paint(kBlue, gutter(width) + " |") + " " + caret + p.paint(kRed, marks) + "\n";
}

bool hasSnippet(const SourcePlace& place) {
  return place.line > 0 && place.column > 0 && sourceLineKnown(place.file, place.line);
}

std::string snippetText(const Diagnostic& d, bool colour) {
  Painter p{colour};
  std::string out = firstLine(d, p);
  bool shows = hasSnippet(d.start);
  int64_t widest = shows ? d.start.line : 0;
  for (const RelatedPlace& r : d.related) {
    if (hasSnippet(r.place)) widest = std::max(widest, r.place.line);
  }
  size_t width = std::to_string(widest).size();
  if (shows) {
    out += p.paint(kBlue, gutter(width) + " |") + "\n";
    int64_t to = d.endLine == d.start.line ? d.endColumn : d.start.column + 1;
    appendSnippet(out, d.start.file, d.start.line, d.start.column, to, width, p);
  }
  for (const std::string& hint : d.hints) {
    out += gutter(width) + " = " + p.paint(kCyan, "도움") + ": " + printableText(hint) + "\n";
  }
  for (const RelatedPlace& r : d.related) {
    out +=
        gutter(width) + " = " + p.paint(kCyan, "참고") + ": " +
        formatText("%s:%lld:%lld: ", printableText(r.place.file).c_str(),
                   static_cast<long long>(r.place.line), static_cast<long long>(r.place.column)) +
        printableText(r.message) + "\n";
    if (hasSnippet(r.place)) {
      appendSnippet(out, r.place.file, r.place.line, r.place.column, r.place.column + 1, width, p);
    }
  }
  return out;
}

}  // namespace

std::string renderDiagnostic(const Diagnostic& d, const DiagnosticStyle& style) {
  switch (style.form) {
    case DiagnosticForm::OneLine: return oneLineText(d);
    case DiagnosticForm::Snippet: return snippetText(d, style.colour);
    case DiagnosticForm::Json: return jsonText(d);
  }
  return oneLineText(d);
}

}  // namespace sop
