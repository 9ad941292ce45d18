// Hover texts. What only this language needs is the verb: a sentence such as `3과 4를
// 더하다.` names its function through a name form (더하기, 더하, …) or a type prefix
// (목록_추가하기), and binds its arguments by their particles; the hover says both.
#include <string>
#include <vector>

#include "checker/call_index.h"
#include "checker/types.h"
#include "lsp/requests.h"
#include "lsp/text_positions.h"

namespace sop::lsp {

namespace {

// Returns a string of its own, so the result does not depend on the source line it was cut from.
std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// A function's header as written, up to its body's brace.
std::string headerText(NodeId decl) {
  const Node& d = node(decl);
  std::string_view line = sourceLine(d.fileIndex, d.line);
  // Columns count characters while the view counts bytes, and a Hangul syllable takes three of
  // them in UTF-8, hence the conversion. Just the declaration's first line is read: a header that
  // runs on is cut at the line's end, and a line without a brace is kept whole.
  line.remove_prefix(byteOffset(line, d.column));
  size_t brace = line.find('{');
  if (brace != std::string_view::npos) line = line.substr(0, brace);
  return trimmed(line);
}

std::string typeText(TypeId t) { return t >= 0 ? typeName(t) : std::string("?"); }

// A parameter without a role has a null pointer here, which must be tested before a string is
// built from it.
std::string roleLine(const char* role) {
  if (role == nullptr) return "무표";
  return std::string(role) + " (" + roleText(role) + ")";
}

// "`a`: 정수, 동반 (와/과)"
std::string parameterText(NodeId param) {
  const Node& p = node(param);
  // The checker's type comes first; when there is none, the type name as written is shown, and "?"
  // when that is missing too. A hover therefore still says something about a parameter that was
  // not checked.
  std::string type = p.checkedType >= 0                             ? typeName(p.checkedType)
                     : (p.child1 != kNoNode && node(p.child1).text) ? node(p.child1).text
                                                                    : "?";
  return "`" + std::string(p.text ? p.text : "") + "`: " + type + ", " + roleLine(p.text2);
}

std::string signatureHover(NodeId decl) {
  const Node& d = node(decl);
  std::string out = codeBlock(headerText(decl));
  if (d.listCount > 0) {
    out += "\n\n매개변수:";
    for (int64_t i = 0; i < d.listCount; ++i)
      out += "\n- " + parameterText(childAt(d.listStart, i));
  }
  // child2 is the function's body; a declaration without one is shown as external.
  if (d.child2 == kNoNode) out += "\n\n외부 함수";
  return out;
}

// Field types are taken from the declaration's own nodes, not from the checker's tables, so this
// works for an unchecked struct. A field whose type node has no text is listed by its name alone.
std::string structHover(NodeId decl) {
  const Node& d = node(decl);
  std::string out = codeBlock(std::string(d.flag1 ? "합침 " : "묶음 ") + d.text);
  for (int64_t i = 0; i < d.listCount; ++i) {
    const Node& item = node(childAt(d.listStart, i));
    std::string type =
        item.child1 != kNoNode && node(item.child1).text ? node(item.child1).text : "";
    out +=
        "\n- `" + std::string(item.text ? item.text : "") + "`" + (type.empty() ? "" : ": " + type);
  }
  return out;
}

const char* storageWord(const Symbol& s) {
  switch (s.storage) {
    case StorageClass::Global: return "전역 변수";
    case StorageClass::Local: return "지역 변수";
    case StorageClass::Param: return "매개변수";
    case StorageClass::Static: return "정적 변수";
  }
  return "변수";
}

// A function with a declaration gets the same hover here as at the declaration itself;
// `writtenName` is used for the other variables, constants and functions.
std::string symbolHover(SymbolId s, const char* writtenName) {
  const Symbol& sym = symbolAt(s);
  switch (sym.kind) {
    case SymbolKind::Function:
      if (sym.declNode != kNoNode && node(sym.declNode).kind == NodeKind::FuncDecl)
        return signatureHover(sym.declNode);
      return codeBlock(typeText(sym.type)) + "\n\n함수 `" + writtenName + "`";
    case SymbolKind::Variable:
      if (sym.storage == StorageClass::Param && sym.declNode != kNoNode)
        return codeBlock(typeText(sym.type) + " " + writtenName) + "\n\n매개변수, 역할 " +
               roleLine(node(sym.declNode).text2);
      return codeBlock(typeText(sym.type) + " " + writtenName) + "\n\n" + storageWord(sym) +
             (sym.isConst ? " (상수)" : "");
    case SymbolKind::Constant:
      // An enum's constants have the whole enum as their declaration, which is how they are told
      // from other constants; the number is shown just for them.
      return codeBlock(typeText(sym.type) + " " + writtenName) + "\n\n상수" +
             (sym.declNode != kNoNode && node(sym.declNode).kind == NodeKind::EnumDecl
                  ? ", 열거 값 " + std::to_string(sym.enumValue)
                  : std::string());
    case SymbolKind::TypeName: return codeBlock(typeText(sym.type)) + "\n\n타입";
  }
  return "";
}

// The size test must come first: with a longer suffix the unsigned subtraction would wrap and
// substr() would throw.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The name forms a verb stem tries, in the checker's order.
std::vector<std::string> nameForms(const std::string& stem) {
  // For the stem 더하 the forms are 더하기, 더하, 더 and 더기. 하 is three bytes long, so the size test keeps
  // a bare 하 from yielding an empty name.
  std::vector<std::string> forms{stem + "기", stem};
  if (stem.size() > 3 && endsWith(stem, "하")) {
    std::string t = stem.substr(0, stem.size() - 3);
    forms.push_back(t);
    forms.push_back(t + "기");
  }
  return forms;
}

std::string resolutionText(const std::string& stem, const std::string& name) {
  // The whole name is compared before it is split, so a name that is itself a form is not reported
  // as prefixed. For the stem 추가하, 목록_추가하기 matches no form as a whole; the part after its last
  // '_', 추가하기, does, and 목록_ is reported as the prefix.
  std::vector<std::string> forms = nameForms(stem);
  for (const std::string& f : forms)
    if (f == name) return "이름 꼴 `" + name + "`";
  size_t underscore = name.rfind('_');
  if (underscore != std::string::npos) {
    std::string suffix = name.substr(underscore + 1);
    for (const std::string& f : forms)
      if (f == suffix)
        return "타입 접두어 `" + name.substr(0, underscore) + "_`, 이름 꼴 `" + suffix + "`";
  }
  return "이름 `" + name + "`";
}

// The argument as written: from its first character to the next argument (or the verb).
std::string argumentText(const Node& item, int64_t endLine, int64_t endColumn) {
  std::string_view line = sourceLine(item.fileIndex, item.line);
  size_t from = byteOffset(line, item.column);
  // In `3과 4를 더하다` the first argument starts at column 1 and the next at column 4, so bytes 0 to 5
  // are cut out and trimmed to `3과`. When the next argument or the verb is on another line, the
  // text runs to the end of this one.
  size_t to = endLine == item.line ? byteOffset(line, endColumn) : line.size();
  // The comparison guards the unsigned subtraction: an end at or before the start gives an empty
  // text instead of the rest of the line.
  return trimmed(line.substr(from, to > from ? to - from : 0));
}

std::string verbHover(NodeId call) {
  const Node& n = node(call);
  // The call node keeps the verb's stem, so the word with its ending is read back from the source;
  // the stem with 다 stands in when no word is found there.
  std::optional<Word> verb = wordStartingAt(sourceLine(n.fileIndex, n.line), n.column);
  std::string verbWord = verb ? verb->text : std::string(n.text) + "다";
  // An unresolved verb has to leave here, since everything below reads the symbol's record.
  if (n.symbol < 0) return "동사 `" + verbWord + "`: 함수를 찾지 못했습니다";
  const Symbol& f = symbolAt(n.symbol);
  std::string name = functionNameOf(n.symbol);
  std::string out =
      "동사 `" + verbWord + "` → 함수 `" + name + "` (" + resolutionText(n.text, name) + ")";
  if (f.declNode != kNoNode && node(f.declNode).kind == NodeKind::FuncDecl)
    out += "\n\n" + codeBlock(headerText(f.declNode));
  if (n.listCount > 0) out += "\n\n인자:";
  for (int64_t i = 0; i < n.listCount; ++i) {
    const Node& item = node(childAt(n.listStart, i));
    bool last = i + 1 == n.listCount;
    // The call node's position is that of the verb, so it serves as the end of the last argument.
    const Node& next = last ? n : node(childAt(n.listStart, i + 1));
    out += "\n- `" + argumentText(item, next.line, next.column) + "` → ";
    // Arguments are listed as written, but each is paired with the parameter the checker bound it
    // to, which need not have the same index. One without a declared parameter is shown as
    // variadic.
    if (item.argPosition >= 0 && item.argPosition < f.paramCount) {
      out += parameterText(paramNode(n.symbol, item.argPosition));
    } else {
      out += "가변 인자";
    }
  }
  return out;
}

// A name with a declaration shows that declaration, a struct with its fields and other kinds by
// their header line. The rest, such as built-in types, fall through to the type's name.
std::string typeHover(NodeId typeNode) {
  const Node& t = node(typeNode);
  if (t.text) {
    NodeId decl = typeDeclaration(t.text);
    if (decl != kNoNode && node(decl).kind == NodeKind::StructDecl) return structHover(decl);
    if (decl != kNoNode) return codeBlock(headerText(decl));
  }
  return codeBlock(t.checkedType >= 0 ? typeName(t.checkedType) : (t.text ? t.text : "")) +
         "\n\n타입";
}

// Cases that break rather than return, such as a name without a symbol, end at the expression's
// checked type. An empty result means there is nothing to show, and hoverAt() turns it into null.
std::string hoverText(NodeId id) {
  const Node& n = node(id);
  switch (n.kind) {
    case NodeKind::FuncDecl: return signatureHover(id);
    case NodeKind::StructDecl: return structHover(id);
    case NodeKind::EnumDecl:
    case NodeKind::AliasDecl: return codeBlock(headerText(id));
    case NodeKind::VerbCall: return verbHover(id);
    case NodeKind::Param: return "매개변수 " + parameterText(id);
    case NodeKind::VarDecl:
      if (n.symbol >= 0) return symbolHover(n.symbol, n.text);
      // Without a symbol there is no type or storage to report, so the declaration is shown as
      // written.
      return codeBlock(headerText(id));
    case NodeKind::Item: {
      std::string type = n.child1 != kNoNode && node(n.child1).text ? node(n.child1).text : "";
      return "필드 `" + std::string(n.text ? n.text : "") + "`" + (type.empty() ? "" : ": " + type);
    }
    case NodeKind::Name:
      if (n.symbol >= 0) return symbolHover(n.symbol, n.text);
      break;
    case NodeKind::Call:
      if (n.symbol >= 0) return symbolHover(n.symbol, functionNameOf(n.symbol));
      break;
    case NodeKind::Member: return codeBlock(typeText(n.checkedType)) + "\n\n필드 `" + n.text + "`";
    case NodeKind::NamedType:
    case NodeKind::GenericType:
    case NodeKind::BuiltinType: return typeHover(id);
    default: break;
  }
  if (n.checkedType >= 0) return codeBlock(typeName(n.checkedType));
  return "";
}

}  // namespace

json hoverAt(int64_t fileIndex, int64_t line, int64_t column) {
  NodeId id = nodeAt(fileIndex, line, column);
  // A null JSON value is the protocol's answer for no hover; it is given both when no node lies at
  // the position and when the node has no text.
  if (id == kNoNode) return nullptr;
  std::string text = hoverText(id);
  if (text.empty()) return nullptr;
  return json{{"contents", {{"kind", "markdown"}, {"value", text}}},
              {"range", rangeJson(placeOfNode(id))}};
}

}  // namespace sop::lsp
