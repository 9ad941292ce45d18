/*
 * Translates between file URIs and paths, and keeps each open document under both. An opened text
 * is stored twice, in its record by URI and as a copy by path, so open() and close() have to
 * change both maps together. open() decodes the URI before it stores anything, so a refused one
 * leaves both maps as they were.
 */
#include "lsp/documents.h"

#include <cctype>

namespace sop::lsp {

namespace {
constexpr std::string_view kFileScheme = "file://";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDriveLetterPath(const std::string& path) {
  return path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
         path[2] == ':';
}

bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}
}  // namespace

std::optional<std::string> uriToPath(const std::string& uri) {
  if (uri.compare(0, kFileScheme.size(), kFileScheme) != 0) return std::nullopt;
  std::string rest = uri.substr(kFileScheme.size());
  size_t slash = rest.find('/');  // skip an authority such as "localhost"
  if (slash == std::string::npos) return std::nullopt;
  rest = rest.substr(slash);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A '%' without two hex digits after it is kept as written rather than failing the URI. %ED
    // gives 14 * 16 + 13 = 237, one byte of a UTF-8 sequence.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
#ifdef _WIN32
  if (isDriveLetterPath(path)) path.erase(0, 1);
#else
  (void)isDriveLetterPath;
#endif
  return path;
}

std::string pathToUri(const std::string& path) {
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (slashed.empty() || slashed[0] != '/') slashed.insert(0, "/");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri(kFileScheme);
  for (unsigned char c : slashed) {
    if (unreserved(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

Document* DocumentStore::open(const std::string& uri, std::string text, int64_t version) {
  std::optional<std::string> path = uriToPath(uri);
  if (!path) return nullptr;
  // The first open creates the record and later ones overwrite it in place; the returned pointer
  // holds until the document is closed, since a rehash does not move the map's elements.
  Document& doc = byUri_[uri];
  doc.uri = uri;
  doc.path = *path;
  doc.text = std::move(text);
  doc.version = version;
  byPath_[doc.path] = doc.text;
  return &doc;
}

Document* DocumentStore::find(const std::string& uri) {
  auto found = byUri_.find(uri);
  return found == byUri_.end() ? nullptr : &found->second;
}

void DocumentStore::close(const std::string& uri) {
  auto found = byUri_.find(uri);
  if (found == byUri_.end()) return;
  byPath_.erase(found->second.path);
  byUri_.erase(found);
}

std::string DocumentStore::uriFor(const std::string& path) const {
  for (const auto& [uri, doc] : byUri_)
    if (doc.path == path) return uri;
  return pathToUri(path);
}

}  // namespace sop::lsp
