// Standard output is collected in one large buffer and written in few system calls; standard
// error is written at once and always after the buffered output, so the streams keep their
// order when both go to one terminal or file.
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_host.h"

namespace sop {

namespace {
constexpr size_t kOutBufferSize = 1 << 18;

char outBuffer[kOutBufferSize];
size_t outUsed = 0;
std::string* capturedOut = nullptr;
std::string* capturedErr = nullptr;
bool outLost = false;

void writeOutNow(const char* data, size_t size) {
  if (!hostWrite(HostStream::Out, data, size)) outLost = true;
}
}  // namespace

void captureOutput(std::string* out, std::string* err) {
  flushOut();
  capturedOut = out;
  capturedErr = err;
}

void writeOut(const char* data, size_t size) {
  if (capturedOut) {
    capturedOut->append(data, size);
    return;
  }
  if (size > kOutBufferSize - outUsed) {
    flushOut();
    // A piece larger than the whole buffer goes straight out instead of being cut up.
    if (size >= kOutBufferSize) {
      writeOutNow(data, size);
      return;
    }
  }
  std::memcpy(outBuffer + outUsed, data, size);
  outUsed += size;
}

void flushOut() {
  if (outUsed == 0) return;
  writeOutNow(outBuffer, outUsed);
  outUsed = 0;
}

bool standardOutputLost() { return outLost; }

void writeErr(const char* data, size_t size) {
  if (capturedErr) {
    capturedErr->append(data, size);
    return;
  }
  flushOut();
  hostWrite(HostStream::Err, data, size);  // nothing is left to tell when this fails
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) == 0x80) continue;  // continuation bytes add nothing
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace sop
