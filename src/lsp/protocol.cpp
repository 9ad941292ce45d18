/*
 * Converts compiler places, counted from 1, into protocol ranges and locations, measuring columns
 * against the text of the line and naming files through one replaceable path-to-URI function
 * shared by the whole process.
 */
#include "lsp/protocol.h"

#include "lsp/documents.h"
#include "lsp/text_positions.h"

namespace sop::lsp {

namespace {
std::function<std::string(const std::string&)>& uriFunction() {
  // Starts as pathToUri, so URIs can be built before setUriForPath is called.
  static std::function<std::string(const std::string&)> f = pathToUri;
  return f;
}
}  // namespace

void setUriForPath(std::function<std::string(const std::string&)> uriFor) {
  uriFunction() = std::move(uriFor);
}

std::string uriForPath(const std::string& path) { return uriFunction()(path); }

json positionJson(std::string_view lineText, int64_t line, int64_t column) {
  int64_t l = line > 0 ? line - 1 : 0;
  int64_t c = column > 0 ? utf16Column(lineText, column) : 0;
  return json{{"line", l}, {"character", c}};
}

json rangeJson(const Place& place) {
  std::string_view text = sourceLine(place.fileIndex, place.line);
  return json{{"start", positionJson(text, place.line, place.column)},
              {"end", positionJson(text, place.line, place.column + place.length)}};
}

json locationJson(const Place& place) {
  return json{{"uri", uriForPath(pathOfFile(place.fileIndex))}, {"range", rangeJson(place)}};
}

std::string codeBlock(const std::string& code) { return "```sop\n" + code + "\n```"; }

}  // namespace sop::lsp
