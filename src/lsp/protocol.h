// The protocol's shapes built from compiler positions: ranges in UTF-16 units, locations with
// the URI the editor uses for a file, and the error codes of JSON-RPC and the protocol.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/tree_queries.h"

namespace sop::lsp {

using json = nlohmann::json;

enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// How paths become URIs (the server uses the URIs the editor opened the documents under).
void setUriForPath(std::function<std::string(const std::string&)> uriFor);
std::string uriForPath(const std::string& path);

// {line, character} of a compiler position in a line of text.
json positionJson(std::string_view lineText, int64_t line, int64_t column);
// The range of a place, from its first character to just past its last.
json rangeJson(const Place& place);
json locationJson(const Place& place);

// The markdown block of a piece of 솝 code, as hovers show it.
std::string codeBlock(const std::string& code);

}  // namespace sop::lsp
