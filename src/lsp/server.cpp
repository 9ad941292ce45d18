// The message loop: requests are answered in the order they arrive; checks for diagnostics
// wait until the editor has been quiet for a moment (debounce), so a burst of keystrokes
// costs one check. Every request about a document first brings its check up to date.
#include "lsp/server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <set>

#include "driver/source_files.h"
#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/framing.h"
#include "lsp/requests.h"
#include "lsp/text_positions.h"
#include "lsp/tree_queries.h"
#include "platform/platform.h"

namespace sop::lsp {

namespace {

using Clock = std::chrono::steady_clock;
// Used unless initialize receives an integer debounceMilliseconds.
constexpr int kDefaultDebounceMs = 150;
constexpr const char* kServerVersion = "1";

// A request that cannot be answered: its code and message go back as the response's error.
struct RequestError {
  int code;
  std::string message;
};

// Returns a reference into `object`, so the result must not outlive it. A missing key or a
// non-object throws RequestError, which dispatch turns into an error response for a request and
// swallows for a notification.
const json& member(const json& object, const char* key) {
  if (!object.is_object())
    throw RequestError{kInvalidParams, std::string("매개변수가 객체가 아닙니다")};
  auto found = object.find(key);
  if (found == object.end())
    throw RequestError{kInvalidParams, std::string("'") + key + "' 가 없습니다"};
  return *found;
}

std::string stringMember(const json& object, const char* key) {
  const json& value = member(object, key);
  if (!value.is_string())
    throw RequestError{kInvalidParams, std::string("'") + key + "' 는 문자열이어야 합니다"};
  return value.get<std::string>();
}

int64_t integerMember(const json& object, const char* key) {
  const json& value = member(object, key);
  // A number written with a fraction, such as 1.0, is parsed as floating point and rejected here.
  if (!value.is_number_integer())
    throw RequestError{kInvalidParams, std::string("'") + key + "' 는 정수여야 합니다"};
  return value.get<int64_t>();
}

// Byte offset of a protocol position in a text (clamped to the text).
size_t offsetOf(const std::string& text, int64_t line, int64_t character) {
  size_t start = 0;
  for (int64_t n = 0; n < line; ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return text.size();
    start = end + 1;
  }
  std::string_view rest = std::string_view(text).substr(start);
  // On the last line find returns npos, and substr then takes everything that is left.
  std::string_view lineText = rest.substr(0, rest.find('\n'));
  return start + byteOffset(lineText, characterColumn(lineText, character));
}

class Server {
 public:
  int run();

 private:
  void send(const json& message);
  void respond(const json& id, json result) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  }
  void respondError(const json& id, int code, const std::string& message) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
  }
  void handle(const std::string& body);
  void dispatch(const std::string& method, const json& params, const json* id);
  json request(const std::string& method, const json& params);
  json initialize(const json& params);
  json atPosition(const std::string& method, const json& params);
  json completion(const json& params);
  void notification(const std::string& method, const json& params);

  void schedule(const std::string& uri, int delayMs);
  void runDueChecks();
  void checkAndPublish(const std::string& uri);
  void publish(const Document& doc, const Analysis& analysis);

  // The analysis of a document as the editor has it now (or from disk if it is not open).
  const Analysis& analysisFor(const std::string& uri);
  struct Position {
    int64_t line, column;  // compiler positions in the document
  };
  Position positionIn(const Analysis& a, const json& params);

  DocumentStore docs_;
  FrameReader reader_{readIn};
  bool initialized_ = false;
  // Set by the shutdown request: later requests are refused, later notifications other than exit
  // are ignored, and exit then ends with code 0 instead of 1.
  bool shutdown_ = false;
  // A negative value keeps the loop in run going; the exit notification sets the real code.
  int exitCode_ = -1;
  int debounceMs_ = kDefaultDebounceMs;
  std::vector<std::string> options_;  // compiler options for every check
  // Maps a document's URI to the time its check is due. No entry means no check is owed.
  std::map<std::string, Clock::time_point> pending_;
  std::map<std::string, std::set<std::string>> published_;  // document → URIs with diagnostics
  // The latest analysis, overwritten by every check. analysisFor returns a reference to it, so a
  // caller that starts another check must copy it first, as completion does.
  Analysis current_;
  // The open document whose own text produced current_. It is empty when current_ came from a file
  // on disk or from an edited copy, so that analysisFor does not reuse such a result.
  std::string currentUri_;
};

void Server::send(const json& message) {
  // With the replace handler, invalid UTF-8 in a string is written as the replacement character;
  // the default handler would throw and the message would not be sent.
  writeOut(frameMessage(message.dump(-1, ' ', false, json::error_handler_t::replace)));
  flushOut();
}

int Server::run() {
  // The stored function captures `this`, so uriForPath depends on this Server being alive while it
  // is installed.
  setUriForPath([this](const std::string& path) { return docs_.uriFor(path); });
  while (exitCode_ < 0) {
    runDueChecks();
    // The loop waits with a timeout only when a check is owed and no complete frame is buffered. A
    // buffered frame has already left the input, so waiting for input could delay a message that
    // is ready to handle. With nothing pending, the loop goes straight to reading.
    if (!pending_.empty() && !reader_.hasBufferedFrame()) {
      Clock::time_point first = pending_.begin()->second;
      for (const auto& [uri, due] : pending_) first = std::min(first, due);
      // An overdue check gives a negative wait, which is clamped to 0 so that the input is only
      // polled.
      auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
      // The time ran out without input: go back to the top, where runDueChecks picks up the check.
      if (!inputReady(static_cast<int>(std::max<long long>(wait, 0)))) continue;
    }
    Frame frame = reader_.next();
    if (frame.status == FrameStatus::End) return 0;
    if (frame.status == FrameStatus::Malformed) {
      // A frame without a usable header has no known id, so the error carries null. The loop then
      // goes on reading.
      respondError(nullptr, kParseError, "잘못된 메시지 머리: " + frame.problem);
      continue;
    }
    handle(frame.body);
  }
  return exitCode_;
}

void Server::handle(const std::string& body) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    respondError(nullptr, kParseError, "JSON으로 읽을 수 없는 메시지입니다");
    return;
  }
  // Points into `message`, so it is valid only during this call. An id that is neither an integer
  // nor a string leaves it null, and a message with a method is then handled as a notification.
  const json* id = nullptr;
  if (message.is_object()) {
    auto found = message.find("id");
    if (found != message.end() && (found->is_number_integer() || found->is_string())) id = &*found;
  }
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request of ours (we send none) is dropped; anything else is invalid.
    if (message.is_object() && id && (message.contains("result") || message.contains("error")))
      return;
    respondError(id ? *id : json(nullptr), kInvalidRequest, "요청의 모양이 아닙니다");
    return;
  }
  // Absent params become an empty object, so handlers report the missing key by name.
  json params = message.contains("params") ? message["params"] : json::object();
  dispatch(message["method"].get<std::string>(), params, id);
}

void Server::dispatch(const std::string& method, const json& params, const json* id) {
  if (!id) {
    try {
      notification(method, params);
    } catch (const RequestError&) {
      // A notification has no answer; a malformed one is dropped.
    } catch (const json::exception&) {
    }
    return;
  }
  try {
    if (!initialized_ && method != "initialize")
      throw RequestError{kServerNotInitialized, "initialize 전의 요청입니다"};
    if (shutdown_) throw RequestError{kInvalidRequest, "shutdown 뒤의 요청입니다"};
    // The result is computed before anything is sent, so a handler that throws produces just the
    // error response.
    respond(*id, request(method, params));
  } catch (const RequestError& e) {
    respondError(*id, e.code, e.message);
  } catch (const json::exception& e) {
    // json::exception derives from std::exception, so this handler must come before the general
    // one. It reports a wrongly typed parameter as the client's error and not as an internal one.
    respondError(*id, kInvalidParams, e.what());
  } catch (const std::exception& e) {
    respondError(*id, kInternalError, std::string("내부 오류: ") + e.what());
  }
}

json Server::request(const std::string& method, const json& params) {
  if (method == "initialize") return initialize(params);
  if (method == "shutdown") {
    // Only records the state; the loop keeps running until exit arrives or the input ends.
    shutdown_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover" || method == "textDocument/definition" ||
      method == "textDocument/references")
    return atPosition(method, params);
  if (method == "textDocument/documentSymbol") {
    const Analysis& a = analysisFor(stringMember(member(params, "textDocument"), "uri"));
    return a.fileIndex < 0 ? json::array() : documentSymbols(a.fileIndex);
  }
  if (method == "textDocument/completion") return completion(params);
  throw RequestError{kMethodNotFound, "알 수 없는 메서드입니다: " + method};
}

json Server::initialize(const json& params) {
  initialized_ = true;
  // The conditional mixes an lvalue with a temporary, so it yields a copy, and binding that copy
  // to the reference keeps it alive to the end of the function.
  const json& options = params.is_object() && params.contains("initializationOptions")
                            ? params.at("initializationOptions")
                            : json::object();
  // A value of another type is ignored and the default stays; a negative one becomes 0, which
  // makes a check due at once.
  if (options.is_object() && options.contains("debounceMilliseconds") &&
      options.at("debounceMilliseconds").is_number_integer())
    debounceMs_ = std::max(0, options.at("debounceMilliseconds").get<int>());
  if (options.is_object() && options.contains("compilerOptions") &&
      options.at("compilerOptions").is_array()) {
    // Entries that are not strings or that allowedCheckOption rejects are skipped silently, so one
    // bad option does not fail initialization.
    for (const json& option : options.at("compilerOptions"))
      if (option.is_string() && allowedCheckOption(option.get<std::string>()))
        options_.push_back(option.get<std::string>());
  }
  // Change kind 1 asks the editor for the full text on each change, though didChange also applies
  // ranged edits.
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentSymbolProvider", true},
            {"completionProvider", {{"triggerCharacters", {">"}}}}}},
          {"serverInfo", {{"name", "sopc"}, {"version", kServerVersion}}}};
}

// hover, definition and references: a document and a position in it.
json Server::atPosition(const std::string& method, const json& params) {
  const Analysis& a = analysisFor(stringMember(member(params, "textDocument"), "uri"));
  // Computed before the fileIndex test, so a malformed position is reported as an error even when
  // the analysis has no file.
  Position at = positionIn(a, params);
  bool references = method == "textDocument/references";
  if (a.fileIndex < 0) return references ? json::array() : json(nullptr);
  if (method == "textDocument/hover") return hoverAt(a.fileIndex, at.line, at.column);
  if (!references) return definitionAt(a.fileIndex, at.line, at.column);
  // The declaration is included unless the client says otherwise. A value that is not a boolean
  // makes get<bool> throw, which dispatch answers as invalid parameters.
  bool withDeclaration = true;
  if (params.contains("context") && params.at("context").is_object() &&
      params.at("context").contains("includeDeclaration"))
    withDeclaration = params.at("context").at("includeDeclaration").get<bool>();
  return referencesAt(a.fileIndex, at.line, at.column, withDeclaration);
}

namespace {
// The text without the word that ends just before byte `cursor` (not going before `lineStart`).
std::string withoutTypedWord(std::string text, size_t lineStart, size_t cursor) {
  // Every byte from 0x80 up counts as part of a word, so a multi-byte character is removed whole.
  // In "x = 더ㅎ" with the cursor at byte 10, the walk goes back over two 3-byte letters to byte 4
  // and leaves "x = ".
  size_t from = cursor;
  auto inWord = [&](size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    return c >= 0x80 || std::isalnum(c) || c == '_';
  };
  while (from > lineStart && inWord(from - 1)) --from;
  text.erase(from, cursor - from);
  return text;
}
}  // namespace

json Server::completion(const json& params) {
  std::string uri = stringMember(member(params, "textDocument"), "uri");
  Analysis real = analysisFor(uri);  // a copy: the checks below replace the current one
  Position at = positionIn(real, params);
  // The line being typed rarely parses; the rest of the document is checked without it.
  std::string blanked = real.text;
  // at.line counts from 1 and offsetOf from 0, hence the subtraction.
  size_t start = offsetOf(blanked, at.line - 1, 0);
  size_t end = blanked.find('\n', start);
  // The newline stays, so all later lines keep their numbers and at.line still fits the blanked
  // text.
  blanked.erase(start, (end == std::string::npos ? blanked.size() : end) - start);
  current_ = analyse(real.path, blanked, docs_.textsByPath(), options_);
  if (current_.fileIndex < 0 || declarationsOf(current_.fileIndex).empty()) {
    // Leaving the line out broke the parse (it opened or closed a block): leave out only the
    // word being typed.
    size_t cursor = start + byteOffset(lineOf(real.text, at.line), at.column);
    current_ = analyse(real.path, withoutTypedWord(real.text, start, cursor), docs_.textsByPath(),
                       options_);
  }
  currentUri_.clear();  // not the document's own text
  if (current_.fileIndex < 0) return json{{"isIncomplete", false}, {"items", json::array()}};
  // The line comes from the real text, because the analysed copy no longer holds the word being
  // completed.
  return completionsAt(
      {current_.fileIndex, at.line, at.column, std::string(lineOf(real.text, at.line))});
}

void Server::notification(const std::string& method, const json& params) {
  if (method == "exit") {
    // Handled before the state test below, so exit works even if initialize never came.
    exitCode_ = shutdown_ ? 0 : 1;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    const json& item = member(params, "textDocument");
    std::string uri = stringMember(item, "uri");
    if (!docs_.open(uri, stringMember(item, "text"), integerMember(item, "version"))) return;
    // With no delay, the check runs at the top of the next loop round or within an earlier request
    // for this document.
    schedule(uri, 0);
  } else if (method == "textDocument/didChange") {
    std::string uri = stringMember(member(params, "textDocument"), "uri");
    Document* doc = docs_.find(uri);
    if (!doc) return;
    // Edits go into a copy, in order, each range being read against the text left by the one
    // before. If a later change is malformed the exception leaves the stored document as it was.
    std::string text = doc->text;
    for (const json& change : member(params, "contentChanges")) {
      if (change.contains("range")) {
        const json& range = change["range"];
        size_t from = offsetOf(text, range.at("start").at("line").get<int64_t>(),
                               range.at("start").at("character").get<int64_t>());
        size_t to = offsetOf(text, range.at("end").at("line").get<int64_t>(),
                             range.at("end").at("character").get<int64_t>());
        // A reversed range is put in order first, since `to - from` is unsigned and would wrap
        // around.
        if (to < from) std::swap(from, to);
        text.replace(from, to - from, stringMember(change, "text"));
      } else {
        // A change without a range replaces the whole text, including edits applied earlier in
        // this loop.
        text = stringMember(change, "text");
      }
    }
    // Read before the store is touched, so a missing version also leaves the document unchanged.
    int64_t version = integerMember(member(params, "textDocument"), "version");
    docs_.open(uri, std::move(text), version);
    schedule(uri, debounceMs_);
  } else if (method == "textDocument/didClose") {
    std::string uri = stringMember(member(params, "textDocument"), "uri");
    docs_.close(uri);
    pending_.erase(uri);
    // An empty list clears what the editor still shows. This covers each URI that got diagnostics
    // from this document's last check, not just the document itself.
    for (const std::string& target : published_[uri])
      send({{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", target}, {"diagnostics", json::array()}}}});
    published_.erase(uri);
    if (currentUri_ == uri) currentUri_.clear();
  }
  // initialized, didSave, $/cancelRequest, $/setTrace and anything unknown need nothing.
}

void Server::schedule(const std::string& uri, int delayMs) {
  // Overwrites an earlier due time, and this is what makes the debounce work: with 150 ms, changes
  // at 0 and 100 ms lead to one check, at 250 ms.
  pending_[uri] = Clock::now() + std::chrono::milliseconds(delayMs);
}

void Server::runDueChecks() {
  Clock::time_point now = Clock::now();
  // Due URIs are collected first, because erasing entries from pending_ inside the range loop
  // would invalidate its iterator.
  std::vector<std::string> due;
  for (const auto& [uri, when] : pending_)
    if (when <= now) due.push_back(uri);
  for (const std::string& uri : due) {
    pending_.erase(uri);
    checkAndPublish(uri);
  }
}

void Server::checkAndPublish(const std::string& uri) {
  Document* doc = docs_.find(uri);
  // A document that is no longer open has nothing to check or publish.
  if (!doc) return;
  current_ = analyse(doc->path, doc->text, docs_.textsByPath(), options_);
  currentUri_ = uri;
  publish(*doc, current_);
}

json diagnosticJson(const Problem& p, const std::string& uri,
                    const std::function<std::string(const std::string&)>& uriFor) {
  std::string_view line = sourceLineOf(p.path, p.line);
  int64_t end = p.endColumn;
  // A problem without a usable end is widened to the word at its start, or to one character. At
  // column 5 with end 0, a word of length 3 gives end 8, and no word gives 6.
  if (p.line > 0 && p.column > 0 && end <= p.column) {
    std::optional<Word> word = wordStartingAt(line, p.column);
    end = p.column + (word ? word->length : 1);
  }
  json start = positionJson(line, p.line, p.column);
  // A problem without a line gets an empty range, its end equal to its start.
  json range{{"start", start}, {"end", p.line > 0 ? positionJson(line, p.line, end) : start}};
  json d{{"range", range}, {"severity", 1}, {"source", "sopc"}, {"message", p.message}};
  if (!p.code.empty()) d["code"] = p.code;
  json related = json::array();
  // Hints have no place of their own, so each one is attached at the range of the problem itself.
  for (const std::string& hint : p.hints)
    related.push_back({{"location", {{"uri", uri}, {"range", range}}}, {"message", hint}});
  for (const RelatedProblem& r : p.related) {
    std::string_view text = sourceLineOf(r.path, r.line);
    json at = positionJson(text, r.line, r.column);
    related.push_back(
        {{"location", {{"uri", uriFor(r.path)}, {"range", {{"start", at}, {"end", at}}}}},
         {"message", r.message}});
  }
  if (!related.empty()) d["relatedInformation"] = related;
  return d;
}

void Server::publish(const Document& doc, const Analysis& analysis) {
  std::map<std::string, json> byUri;
  // The document always gets an entry, so a check without problems still sends an empty list and
  // clears the old ones.
  byUri[doc.uri] = json::array();
  for (const Problem& p : analysis.problems) {
    // A problem that names no file is shown on the checked document.
    std::string uri = docs_.uriFor(p.path.empty() ? doc.path : p.path);
    byUri[uri].push_back(
        diagnosticJson(p, uri, [this](const std::string& path) { return docs_.uriFor(path); }));
  }
  std::set<std::string>& before = published_[doc.uri];
  // Files that had diagnostics last time and have none now get an empty list; otherwise the old
  // ones would stay in the editor. If the last check reported A and B and this one only A, B is
  // sent an empty list.
  for (const std::string& uri : before)
    if (!byUri.count(uri)) byUri[uri] = json::array();
  before.clear();
  for (auto& [uri, list] : byUri) {
    // Only URIs with problems are remembered, as just those need clearing later.
    if (!list.empty()) before.insert(uri);
    json params{{"uri", uri}, {"diagnostics", list}};
    // The version belongs to the checked document, so lists for other files go out without one.
    if (uri == doc.uri) params["version"] = doc.version;
    send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
  }
}

const Analysis& Server::analysisFor(const std::string& uri) {
  // Runs the waiting check now and removes it from the queue, so the request sees the latest text
  // and the same check is not repeated when its delay ends. didClose also removes the entry, so a
  // pending URI belongs to an open document.
  if (pending_.count(uri)) {
    pending_.erase(uri);
    checkAndPublish(uri);
    return current_;
  }
  Document* doc = docs_.find(uri);
  if (doc) {
    // The last analysis is reused only if it was made for this URI and from the text the document
    // has now.
    if (currentUri_ != uri || current_.text != doc->text) {
      current_ = analyse(doc->path, doc->text, docs_.textsByPath(), options_);
      currentUri_ = uri;
    }
    return current_;
  }
  std::optional<std::string> path = uriToPath(uri);
  std::optional<std::string> text = path ? readSourceText(*path) : std::nullopt;
  // Reached when the URI does not give a path or when the file cannot be read.
  if (!text) throw RequestError{kRequestFailed, "열려 있지 않고 읽을 수도 없는 문서입니다: " + uri};
  current_ = analyse(*path, *text, docs_.textsByPath(), options_);
  // Left empty so that the next request for this unopened file reads it from disk again.
  currentUri_.clear();
  return current_;
}

Server::Position Server::positionIn(const Analysis& a, const json& params) {
  const json& position = member(params, "position");
  int64_t line = integerMember(position, "line");
  int64_t character = integerMember(position, "character");
  if (line < 0 || character < 0) throw RequestError{kInvalidParams, "위치는 0 이상이어야 합니다"};
  return {line + 1, characterColumn(lineOf(a.text, line + 1), character)};
}

}  // namespace

int runLanguageServer() {
  Server server;
  return server.run();
}

}  // namespace sop::lsp
