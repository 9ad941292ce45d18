// Writing a Windows command line. A program receives one string and splits it itself, by
// rules where backslashes matter only in front of a quote: 2n backslashes and a quote are n
// backslashes and the quote's meaning, 2n+1 backslashes and a quote are n backslashes and a
// literal quote, any other backslash is itself.
#include <string>

#include "platform/platform.h"

namespace sop {

namespace {
bool needsQuotes(const std::string& arg) {
  return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string::npos;
}
}  // namespace

std::string quoteWindowsArgument(const std::string& arg) {
  if (!needsQuotes(arg)) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote gets one of its own.
    if (c == '"')
      quoted.append(backslashes * 2 + 1, '\\');
    else
      quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote are doubled, so that it stays a closing quote.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace sop
