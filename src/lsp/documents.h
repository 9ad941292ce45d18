// The documents the editor has open, as it last sent them (full text on every change), and
// the mapping between the protocol's file URIs and the paths the compiler reads.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace sop::lsp {

struct Document {
  std::string uri;
  std::string path;
  std::string text;
  int64_t version = 0;
};

class DocumentStore {
 public:
  // Opens or replaces a document; none when the URI is not a file URI.
  Document* open(const std::string& uri, std::string text, int64_t version);
  Document* find(const std::string& uri);
  void close(const std::string& uri);
  // Open texts by path, for the source loader: they stand in for the files on disk.
  const std::unordered_map<std::string, std::string>& textsByPath() const { return byPath_; }
  // The URI the editor used for a path, or one made from the path.
  std::string uriFor(const std::string& path) const;

 private:
  std::unordered_map<std::string, Document> byUri_;
  std::unordered_map<std::string, std::string> byPath_;
};

// file:///home/a/%ED%95%9C.sop → /home/a/한.sop; file:///c%3A/x/a.sop → c:/x/a.sop (on
// Windows hosts a drive path loses its leading slash). None for other schemes.
std::optional<std::string> uriToPath(const std::string& uri);
// The reverse: bytes outside the unreserved set and '/' are percent-encoded, '\' becomes '/'.
std::string pathToUri(const std::string& path);

}  // namespace sop::lsp
