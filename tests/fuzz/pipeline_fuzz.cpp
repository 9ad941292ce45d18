// The driver on any bytes as the user's file, with the real standard library: source loading
// (byte-order mark, line ends, includes), the whole front end, the output modes, code
// generation and the image written to a file. The input is saved as fuzz.sop in a private
// folder that also holds an includable 부품.sop, and the compiler runs in-process with one
// set of options chosen by the input's length. A run either ends normally with exit code 0,
// or in diagnostic lines with exit code 1: exactly one, or up to twenty in the mode that asks
// for several errors (the checker's recovery and poisoned names). Every record is also
// rendered in the snippet form, with and without colour, and as JSON, which is parsed back.
// Exit code 2 (an internal error), any other code, another exception, a crash, a hang or a
// sanitizer report is a fault.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "driver/pipeline.h"
#include "lexer/diagnostic_render.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"
#include "text_mutator.h"

#ifndef SOPC_SOURCE_ROOT
#error "SOPC_SOURCE_ROOT must name the source tree (its 표준/ folder is the library)"
#endif

namespace {

std::string folder;  // the private folder, ends with "/"

// A file that the input may include: a struct, a function and a global of its own.
constexpr const char* kPart = R"(묶음 부품점은 정수 가로, 정수 세로.
정수 부품수 = 2.
[정수 a와 정수 b를 부품더하기]는 -> 정수 { 반환 a + b + 부품수. }
)";

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "pipeline_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// PIPELINE_FUZZ_VERBOSE=1 prints each outcome, for running the target on single files.
bool verbose() {
  static const bool on = std::getenv("PIPELINE_FUZZ_VERBOSE") != nullptr;
  return on;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fault("cannot write", path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    fault("cannot write", path);
  std::fclose(f);
}

int64_t lineCount(const std::string& text) {
  int64_t lines = 1;
  for (char c : text) lines += c == '\n';
  return lines;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One line "<file>:<line>:<column>: 오류: <message>\n" naming the user's file, the included
// file or the library, at a position inside that file, with a message of at most 511 bytes.
void checkDiagnosticLine(const std::string& t, const std::string& input) {
  if (t.empty() || t.find('\n') != t.size() - 1) fault("the diagnostic is not exactly one line", t);
  size_t label = t.find(": 오류: ");
  if (label == std::string::npos) fault("the diagnostic lacks its label", t);
  size_t columnColon = t.rfind(':', label - 1);
  size_t lineColon = columnColon == std::string::npos || columnColon == 0
                         ? std::string::npos
                         : t.rfind(':', columnColon - 1);
  if (lineColon == std::string::npos) fault("the diagnostic has no position", t);
  std::string path = t.substr(0, lineColon);
  long long line = std::atoll(t.c_str() + lineColon + 1);
  long long column = std::atoll(t.c_str() + columnColon + 1);
  size_t message = label + std::string(": 오류: ").size();
  if (t.size() - 1 - message > 511) fault("the message is longer than 511 bytes", t);
  int64_t lastLine = -1;
  if (path == folder + "fuzz.sop")
    lastLine = lineCount(input);
  else if (path == folder + "부품.sop")
    lastLine = lineCount(kPart);
  else if (!endsWith(path, "표준/기본.sop"))
    fault("the diagnostic names another file", t);
  if (!(line == 0 && column == 0) && (line < 1 || column < 1))
    fault("the position is before the start", t);
  if (lastLine > 0 && line > lastLine) fault("the position is after the end of the file", t);
}

// A small JSON reader that accepts exactly what RFC 8259 allows, for the JSON form.
struct JsonReader {
  const std::string& text;
  size_t at = 0;

  bool fail() { return false; }
  void space() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  bool literal(const char* word) {
    size_t n = std::strlen(word);
    if (text.compare(at, n, word) != 0) return false;
    at += n;
    return true;
  }
  bool string() {
    if (at >= text.size() || text[at] != '"') return fail();
    for (++at; at < text.size();) {
      auto b = static_cast<unsigned char>(text[at]);
      if (b == '"') {
        ++at;
        return true;
      }
      if (b < 0x20) return fail();
      if (b == '\\') {
        char e = at + 1 < text.size() ? text[at + 1] : 0;
        if (e == 'u') {
          for (size_t k = 2; k < 6; ++k) {
            if (at + k >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + k])))
              return fail();
          }
          at += 6;
        } else if (e && std::strchr("\"\\/bfnrt", e)) {
          at += 2;
        } else {
          return fail();
        }
        continue;
      }
      size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (length == 0 || at + length > text.size()) return fail();
      for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return fail();
      }
      at += length;
    }
    return fail();
  }
  bool number() {
    size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at > start && text[at - 1] != '-';
  }
  bool value() {
    space();
    if (at >= text.size()) return fail();
    char c = text[at];
    bool ok = c == '{'   ? object()
              : c == '[' ? array()
              : c == '"' ? string()
              : c == 't' ? literal("true")
              : c == 'f' ? literal("false")
              : c == 'n' ? literal("null")
                         : number();
    space();
    return ok;
  }
  bool array() {
    ++at;
    space();
    if (at < text.size() && text[at] == ']') return ++at, true;
    for (;;) {
      if (!value()) return fail();
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == ']') return ++at, true;
      return fail();
    }
  }
  bool object() {
    ++at;
    space();
    if (at < text.size() && text[at] == '}') return ++at, true;
    for (;;) {
      space();
      if (!string()) return fail();
      space();
      if (at >= text.size() || text[at] != ':') return fail();
      ++at;
      if (!value()) return fail();
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (at < text.size() && text[at] == '}') return ++at, true;
      return fail();
    }
  }
};

// The other forms of a record: the snippet form starts with the one line (without colour
// exactly, with colour after the colour codes are taken out), every line ends with a line
// feed; the JSON form is one object on one line.
std::string withoutColour(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t m = text.find('m', i);
      if (m == std::string::npos) fault("an unfinished colour sequence", text);
      i = m;
      continue;
    }
    out += text[i];
  }
  return out;
}

void checkRenderings(const sop::Diagnostic& d) {
  std::string line = sop::oneLineText(d);
  for (bool colour : {false, true}) {
    std::string snippet = sop::renderDiagnostic(d, {sop::DiagnosticForm::Snippet, colour});
    std::string plain = colour ? withoutColour(snippet) : snippet;
    if (plain.compare(0, line.size(), line) != 0)
      fault("the snippet form changes the first line", snippet);
    if (plain.empty() || plain.back() != '\n')
      fault("the snippet form does not end a line", snippet);
    if (!colour && snippet.find('\x1b') != std::string::npos)
      fault("colour without being asked", snippet);
  }
  std::string json = sop::jsonText(d);
  if (json.find('\n') != json.size() - 1) fault("the JSON form is not one line", json);
  std::string body = json.substr(0, json.size() - 1);
  JsonReader reader{body};
  if (body.empty() || body[0] != '{' || !reader.value() || reader.at != body.size())
    fault("the JSON form does not parse", json);
}

void checkDiagnostic(const sop::FatalExit& e, const std::string& input, bool several) {
  if (e.exitCode != 1) fault("a FatalExit whose exit code is not 1", e.text);
  const std::vector<sop::Diagnostic>& records = sop::diagnosticSink.records;
  if (records.empty() || (!several && records.size() != 1) || records.size() > 20)
    fault("not the number of records that was asked for", e.text);
  std::string lines;
  for (const sop::Diagnostic& d : records) {
    std::string line = sop::oneLineText(d);
    checkDiagnosticLine(line, input);
    checkRenderings(d);
    lines += line;
  }
  if (lines != e.text) fault("the text is not the records' lines", e.text);
}

// Each mode of the driver, the two build variants, and a check that reports several errors.
const std::vector<std::vector<std::string>> kModes = {
    {},
    {"--check"},
    {"--dump-ir"},
    {"--dump-calls"},
    {"--dump-risky"},
    {"--hotswap"},
    {"--gui"},
    {"--check", "--최대오류=20"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pipeline_fuzz.XXXXXX";
  if (mkdtemp(pattern) == nullptr) fault("mkdtemp failed", "");
  folder = std::string(pattern) + "/";
  writeFile(folder + "부품.sop", kPart);
  std::atexit([] {
    for (const char* name : {"부품.sop", "fuzz.sop", "fuzz.exe"}) unlink((folder + name).c_str());
    rmdir(folder.c_str());
  });
  setenv("SOP_ROOT", SOPC_SOURCE_ROOT, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  writeFile(folder + "fuzz.sop", input);
  std::vector<std::string> args = {"sopc", folder + "fuzz.sop", "-o", folder + "fuzz.exe"};
  for (const std::string& option : kModes[size % kModes.size()]) args.push_back(option);

  std::string out, err;
  sop::captureOutput(&out, &err);
  int code = -1;
  try {
    code = sop::runCompiler(args);
  } catch (const sop::FatalExit& e) {
    sop::captureOutput(nullptr, nullptr);
    checkDiagnostic(e, input, args.size() > 5);
    if (verbose()) std::fprintf(stderr, "%s", e.text.c_str());
    return 0;
  } catch (const std::exception& e) {
    fault("an exception other than FatalExit", e.what());
  } catch (...) {
    fault("an exception other than FatalExit", "");
  }
  sop::captureOutput(nullptr, nullptr);
  if (code != 0) fault("a run that ended normally with a code other than 0", std::to_string(code));
  if (!err.empty()) fault("a successful run wrote to standard error", err);
  if (verbose())
    std::fprintf(stderr, "성공 (%s): %zu 바이트 출력\n", args.size() > 4 ? args[4].c_str() : "빌드",
                 out.size());
  return 0;
}

// Line and word mutations besides libFuzzer's own (text_mutator.h), one in ten byte mutations.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return sopfuzz::mutate(data, size, maxSize, seed, 10);
}
