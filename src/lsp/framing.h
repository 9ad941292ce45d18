// The base protocol of the language server: messages on standard input and output, each a
// header block ("Content-Length: N", other fields ignored, lines ending in CR LF, an empty
// line) followed by N bytes of JSON.
#pragma once
#include <cstddef>
#include <string>

namespace sop::lsp {

enum class FrameStatus {
  Message,    // body holds one message's bytes
  Malformed,  // a header block without a usable length; problem says why, its bytes are gone
  End,        // the input ended (a message cut short by the end counts as ended)
};

struct Frame {
  FrameStatus status;
  std::string body;
  std::string problem;
};

// Reads frames through `read` (the platform's readIn, or a test's source of bytes).
class FrameReader {
 public:
  using ReadFunction = size_t (*)(char* data, size_t size);
  explicit FrameReader(ReadFunction read) : read_(read) {}

  Frame next();
  // True when a whole header block is already buffered, so next() will not wait for input.
  bool hasBufferedFrame() const;

 private:
  bool fill();  // false at the end of input
  ReadFunction read_;
  std::string buffer_;
  bool ended_ = false;
};

// The largest body accepted; a larger length is malformed (and its bytes are skipped).
constexpr size_t kMaxBodyBytes = size_t{64} << 20;

// The header and the body of one outgoing message.
std::string frameMessage(const std::string& body);

}  // namespace sop::lsp
