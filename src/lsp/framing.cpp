/*
 * Cuts a stream of bytes into messages. next() searches the buffer for the end of a header, reads
 * through fill() until it is there, takes the length from it and then waits for that many body
 * bytes. What a read brings beyond the current frame stays buffered for the next call. The bytes
 * of an unusable frame are dropped before Malformed is returned, so the caller can simply call
 * next() again.
 */
#include "lsp/framing.h"

#include <cctype>
#include <string_view>

namespace sop::lsp {

namespace {
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr size_t kReadChunk = 1 << 16;
// A header block longer than this without its empty line is not a header.
constexpr size_t kMaxHeaderBytes = 8192;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The Content-Length of a header block (without its final empty line), or -1 with `problem`.
long long contentLength(std::string_view headers, std::string& problem) {
  // -1 means no length seen yet. The loop goes on after a Content-Length, so a repeated one
  // replaces the earlier value.
  long long length = -1;
  while (!headers.empty()) {
    size_t end = headers.find("\r\n");
    std::string_view line = headers.substr(0, end);
    // The last line has no CR LF, because the caller cuts the block before it; find() then gives
    // npos, the line is all that remains and the loop ends.
    headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      problem = "header line without ':'";
      return -1;
    }
    if (!equalsIgnoringCase(trim(line.substr(0, colon)), "Content-Length")) continue;
    std::string_view digits = trim(line.substr(colon + 1));
    // Twelve digits reach at most 999999999999, which long long holds, so the sum below cannot
    // overflow. The limit on the body's size is applied later, in next().
    if (digits.empty() || digits.size() > 12) {
      problem = "Content-Length is not a number";
      return -1;
    }
    length = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        problem = "Content-Length is not a number";
        return -1;
      }
      length = length * 10 + (c - '0');
    }
  }
  if (length < 0) problem = "no Content-Length header";
  return length;
}
}  // namespace

bool FrameReader::fill() {
  if (ended_) return false;
  char chunk[kReadChunk];
  size_t n = read_(chunk, sizeof chunk);
  if (n == 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, n);
  return true;
}

bool FrameReader::hasBufferedFrame() const {
  // An overlong header counts too: next() answers it with Malformed straight from the buffer.
  return buffer_.find(kHeaderEnd) != std::string::npos || buffer_.size() > kMaxHeaderBytes;
}

Frame FrameReader::next() {
  size_t headerEnd;
  while ((headerEnd = buffer_.find(kHeaderEnd)) == std::string::npos) {
    if (buffer_.size() > kMaxHeaderBytes) {
      buffer_.clear();
      return {FrameStatus::Malformed, "", "header block without an end"};
    }
    if (!fill()) return {FrameStatus::End, "", ""};
  }
  std::string problem;
  long long length = contentLength(std::string_view(buffer_).substr(0, headerEnd), problem);
  buffer_.erase(0, headerEnd + kHeaderEnd.size());
  if (length < 0) return {FrameStatus::Malformed, "", problem};
  if (static_cast<unsigned long long>(length) > kMaxBodyBytes) {
    // Skip the announced bytes, so that the next header is found where the client put it.
    unsigned long long skip = static_cast<unsigned long long>(length);
    // Each round drops what is buffered, so the oversized body is not gathered in memory; taking
    // no more than `skip` keeps the start of the following frame.
    while (skip > 0) {
      if (buffer_.empty() && !fill()) return {FrameStatus::End, "", ""};
      size_t n = skip < buffer_.size() ? static_cast<size_t>(skip) : buffer_.size();
      buffer_.erase(0, n);
      skip -= n;
    }
    return {FrameStatus::Malformed, "", "Content-Length too large"};
  }
  auto size = static_cast<size_t>(length);
  while (buffer_.size() < size) {
    if (!fill()) return {FrameStatus::End, "", ""};
  }
  Frame frame{FrameStatus::Message, buffer_.substr(0, size), ""};
  buffer_.erase(0, size);
  return frame;
}

std::string frameMessage(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace sop::lsp
