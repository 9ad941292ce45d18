// Standard input for the language server, which reads its messages as bytes and waits on its
// input with a time-out (to let a burst of edits settle before checking). Both hosts here.
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <string>
#else
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace sop {

#ifdef _WIN32

// An anonymous pipe cannot be waited on (and under Wine a pipe from the host cannot even be
// peeked at), so a thread of its own reads standard input into a buffer and signals an event;
// readIn and inputReady only look at the buffer.
namespace {
struct InputPump {
  CRITICAL_SECTION lock;
  HANDLE arrived;  // manual reset: set while the buffer holds bytes or the input has ended
  std::string buffer;
  bool ended = false;
};

constexpr DWORD kReadChunk = 1 << 16;

DWORD WINAPI pumpInput(void* parameter) {
  auto* pump = static_cast<InputPump*>(parameter);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  static char chunk[kReadChunk];
  for (;;) {
    DWORD got = 0;
    bool ok = ReadFile(input, chunk, kReadChunk, &got, nullptr) && got > 0;
    EnterCriticalSection(&pump->lock);
    if (ok)
      pump->buffer.append(chunk, got);
    else
      pump->ended = true;  // a closed pipe, or an error: either way nothing more comes
    SetEvent(pump->arrived);
    LeaveCriticalSection(&pump->lock);
    if (!ok) return 0;
  }
}

InputPump& inputPump() {
  static InputPump* pump = [] {
    auto* p = new InputPump;  // lives until the process ends, as its thread does
    InitializeCriticalSection(&p->lock);
    p->arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, pumpInput, p, 0, nullptr);
    if (thread)
      CloseHandle(thread);
    else
      p->ended = true;
    return p;
  }();
  return *pump;
}
}  // namespace

size_t readIn(char* data, size_t size) {
  InputPump& pump = inputPump();
  for (;;) {
    EnterCriticalSection(&pump.lock);
    if (!pump.buffer.empty()) {
      size_t n = size < pump.buffer.size() ? size : pump.buffer.size();
      std::memcpy(data, pump.buffer.data(), n);
      pump.buffer.erase(0, n);
      if (pump.buffer.empty() && !pump.ended) ResetEvent(pump.arrived);
      LeaveCriticalSection(&pump.lock);
      return n;
    }
    bool ended = pump.ended;
    LeaveCriticalSection(&pump.lock);
    if (ended) return 0;
    WaitForSingleObject(pump.arrived, INFINITE);
  }
}

bool inputReady(int milliseconds) {
  InputPump& pump = inputPump();
  EnterCriticalSection(&pump.lock);
  bool ready = !pump.buffer.empty() || pump.ended;
  LeaveCriticalSection(&pump.lock);
  if (ready) return true;
  return WaitForSingleObject(pump.arrived,
                             milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds)) ==
         WAIT_OBJECT_0;
}

#else

size_t readIn(char* data, size_t size) {
  for (;;) {
    ssize_t n = ::read(0, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

bool inputReady(int milliseconds) {
  pollfd input{0, POLLIN, 0};
  for (;;) {
    int n = ::poll(&input, 1, milliseconds);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

#endif

}  // namespace sop
