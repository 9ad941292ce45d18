// Completion: the names in scope at the cursor, the fields of the value before 의 or ->, and
// for every function both its call name (더하기) and the verb that names it (더하다). Typed
// Hangul is matched letter by letter (see jamo.h), so 더ㅎ offers 더하기 and 더하다.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "checker/generics.h"
#include "checker/types.h"
#include "driver/source_files.h"
#include "lsp/analysis.h"
#include "lsp/jamo.h"
#include "lsp/requests.h"
#include "lsp/text_positions.h"

namespace sop::lsp {

namespace {

enum ItemKind : int {
  kItemFunction = 3,
  kItemField = 5,
  kItemVariable = 6,
  kItemEnum = 13,
  kItemConstant = 21,
  kItemStruct = 22,
};

constexpr std::string_view kInternalPrefix = "__솝_";
constexpr std::string_view kOwner = "의";
constexpr std::string_view kArrow = "->";

bool isWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The word that ends the text (letters, digits, '_'), possibly empty.
std::string_view lastWord(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && isWordByte(static_cast<unsigned char>(text[start - 1]))) --start;
  return text.substr(start);
}

bool hidden(std::string_view name) {
  return name.compare(0, kInternalPrefix.size(), kInternalPrefix) == 0 ||
         name.find('(') != std::string_view::npos;
}

// The function whose body holds the cursor: the last one declared on or above its line,
// when no other declaration comes between.
SymbolId enclosingFunction(int64_t fileIndex, int64_t line) {
  NodeId found = kNoNode;
  for (NodeId decl : declarationsOf(fileIndex)) {
    if (node(decl).line > line) break;
    found = node(decl).kind == NodeKind::FuncDecl ? decl : kNoNode;
  }
  return found == kNoNode ? kNoSymbol : SymbolId{node(found).symbol};
}

// A position in a file, ordered by line, then column.
struct Pos {
  int64_t line;
  int64_t column;
  auto operator<=>(const Pos&) const = default;
};
constexpr Pos kFileEnd{INT64_MAX, 0};

Pos posOf(NodeId n) { return {node(n).line, node(n).column}; }

// The kinds that hold blocks; expressions hold no declarations and are not entered.
bool holdsBlocks(NodeKind kind) {
  return kind == NodeKind::Block || kind == NodeKind::If || kind == NodeKind::While ||
         kind == NodeKind::For || kind == NodeKind::DoWhile || kind == NodeKind::Switch ||
         kind == NodeKind::Item;
}

std::vector<NodeId> childrenInOrder(NodeId id) {
  const Node& n = node(id);
  std::vector<NodeId> kids;
  for (NodeId c : {n.child1, n.child2, n.child3, n.child4})
    if (c != kNoNode) kids.push_back(c);
  for (int64_t i = 0; i < n.listCount; ++i) kids.push_back(childAt(n.listStart, i));
  for (int64_t i = 0; i < n.list2Count; ++i) kids.push_back(childAt(n.list2Start, i));
  std::stable_sort(kids.begin(), kids.end(),
                   [](NodeId a, NodeId b) { return posOf(a) < posOf(b); });
  return kids;
}

// Just past the '}' that closes the block opening at its '{' (or the file's end): strings,
// character literals and (nested) comments are skipped, as the lexer reads them.
Pos blockEnd(NodeId block) {
  const Node& b = node(block);
  const std::string& path = pathOfFile(b.fileIndex);
  std::string_view text = sourceTextOf(path);
  size_t at = lineStartOf(path, b.line) + byteOffset(sourceLineOf(path, b.line), b.column);
  Pos here{b.line, b.column};
  int64_t depth = 0, comments = 0;
  auto step = [&](size_t n) {
    if (text[at] == '\n') {
      ++here.line;
      here.column = 1;
    } else {
      ++here.column;
    }
    at += n;
  };
  while (at < text.size()) {
    char c = text[at];
    bool pair = at + 1 < text.size();
    if (c == '(' && pair && text[at + 1] == '*') {
      ++comments;
      step(1);
      step(1);
    } else if (comments > 0) {
      if (c == '*' && pair && text[at + 1] == ')') {
        --comments;
        step(1);
      }
      step(sequenceLength(static_cast<unsigned char>(text[at])));
    } else if (c == '"' || c == '\'') {
      step(1);
      while (at < text.size() && text[at] != c) {
        if (text[at] == '\\' && at + 1 < text.size()) step(1);
        step(sequenceLength(static_cast<unsigned char>(text[at])));
      }
      if (at < text.size()) step(1);
    } else {
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return Pos{here.line, here.column + 1};
      step(sequenceLength(static_cast<unsigned char>(c)));
    }
  }
  return kFileEnd;
}

bool inside(Pos cursor, Pos start, Pos end) { return start <= cursor && cursor < end; }

// Adds the local declarations visible at `cursor` inside `id`, which reaches up to `end`. A
// block reaches to its '}'; another statement to where the next one begins. A declaration is
// visible when it comes before the cursor in a block that holds the cursor, or is the counter
// of a loop whose body holds it.
void addVisibleDeclarations(NodeId id, Pos end, Pos cursor, std::set<NodeId>& out) {
  const Node& n = node(id);
  if (n.kind == NodeKind::For && n.child1 != kNoNode && node(n.child1).kind == NodeKind::VarDecl &&
      n.child4 != kNoNode && inside(cursor, posOf(n.child4), blockEnd(n.child4)))
    out.insert(n.child1);
  std::vector<NodeId> kids = childrenInOrder(id);
  for (size_t i = 0; i < kids.size(); ++i) {
    NodeId kid = kids[i];
    Pos kidEnd = i + 1 < kids.size() ? posOf(kids[i + 1]) : end;
    if (node(kid).kind == NodeKind::Block) kidEnd = std::min(kidEnd, blockEnd(kid));
    if (node(kid).kind == NodeKind::VarDecl && n.kind == NodeKind::Block && posOf(kid) < cursor)
      out.insert(kid);
    if (holdsBlocks(node(kid).kind) && inside(cursor, posOf(kid), kidEnd))
      addVisibleDeclarations(kid, kidEnd, cursor, out);
  }
}

// The parameters and the locals visible at the cursor, innermost first.
std::vector<SymbolId> localsInScope(SymbolId f, int64_t fileIndex, int64_t line, int64_t column) {
  std::vector<SymbolId> out;
  if (f == kNoSymbol) return out;
  const Symbol& fn = symbolAt(f);
  std::set<NodeId> visible;
  NodeId decl = fn.declNode;
  if (decl != kNoNode && node(decl).child2 != kNoNode) {
    Pos end = kFileEnd;
    for (NodeId d : declarationsOf(fileIndex))
      if (posOf(d) > posOf(decl) && posOf(d) < end) end = posOf(d);
    NodeId body = node(decl).child2;
    addVisibleDeclarations(body, std::min(end, blockEnd(body)), Pos{line, column}, visible);
  }
  for (int64_t i = fn.localCount - 1; i >= 0; --i) {
    SymbolId s{symbolTable.paramAndLocalList[static_cast<size_t>(fn.localsStart + i)]};
    if (visible.count(symbolAt(s).declNode)) out.push_back(s);
  }
  for (int64_t i = 0; i < fn.paramCount; ++i) {
    NodeId p = paramNode(f, i);
    if (node(p).symbol >= 0) out.push_back(node(p).symbol);
  }
  return out;
}

SymbolId findByName(const std::vector<SymbolId>& locals, std::string_view name) {
  for (SymbolId s : locals)
    if (name == symbolAt(s).name) return s;
  SymbolId global = kNoSymbol;
  for (SymbolId s{0}; s < symbolCount(); ++s) {
    const Symbol& sym = symbolAt(s);
    if (sym.storage == StorageClass::Global && sym.kind == SymbolKind::Variable && name == sym.name)
      global = s;
  }
  return global;
}

TypeId fieldType(TypeId t, std::string_view name) {
  for (int depth = 0; depth < 4 && t >= 0 && !isStruct(t); ++depth) {
    if (!isReference(t) && !isArray(t)) return kNoType;
    t = typeElem(t);
  }
  if (t < 0 || !isStruct(t)) return kNoType;
  std::string key(name);
  FieldId f = findField(t, key.c_str());
  return f < 0 ? kNoType : fieldAt(f).type;
}

// The type of the expression that ends `text`: a name, or a chain of "의 " and -> after one.
TypeId typeOfChain(std::string_view text, const std::vector<SymbolId>& locals, int depth = 0) {
  text = trimRight(text);
  std::string_view word = lastWord(text);
  if (word.empty() || depth > 16) return kNoType;
  std::string_view before = text.substr(0, text.size() - word.size());
  std::string_view rest = trimRight(before);
  if (endsWith(rest, kArrow)) {
    return fieldType(typeOfChain(rest.substr(0, rest.size() - kArrow.size()), locals, depth + 1),
                     word);
  }
  std::string_view ownerWord = lastWord(rest);
  bool spaced = rest.size() < before.size();
  if (spaced && endsWith(ownerWord, kOwner) && ownerWord.size() > kOwner.size()) {
    return fieldType(typeOfChain(rest.substr(0, rest.size() - kOwner.size()), locals, depth + 1),
                     word);
  }
  SymbolId s = findByName(locals, word);
  return s == kNoSymbol ? kNoType : symbolAt(s).type;
}

TypeId structOf(TypeId t) {
  for (int depth = 0; depth < 4 && t >= 0 && !isStruct(t); ++depth) {
    if (!isReference(t) && !isArray(t)) return kNoType;
    t = typeElem(t);
  }
  return t >= 0 && isStruct(t) ? t : kNoType;
}

struct Collector {
  std::string typed;
  json range;
  json items = json::array();
  std::set<std::string> labels;

  void add(const std::string& label, int kind, const std::string& detail) {
    if (label.empty() || hidden(label) || !matchesTyped(label, typed)) return;
    if (!labels.insert(label).second) return;
    json item{{"label", label},
              {"kind", kind},
              {"textEdit", {{"range", range}, {"newText", label}}},
              // The editor filters by this text against what was typed; a match through
              // letters (더ㅎ for 더하기) would otherwise be dropped there.
              {"filterText", label.compare(0, typed.size(), typed) == 0 ? label : typed + label}};
    if (!detail.empty()) item["detail"] = detail;
    items.push_back(item);
  }
};

void addFunction(Collector& c, const std::string& name, const std::string& detail) {
  if (hidden(name)) return;  // and so is its verb
  c.add(name, kItemFunction, detail);
  c.add(verbFormOf(name), kItemFunction, "동사 → " + name);
}

void addFields(Collector& c, TypeId s) {
  const TypeRecord& r = typeAt(s);
  for (int64_t i = 0; i < r.fieldCount; ++i) {
    const FieldEntry& f = fieldAt(memberAt(r.fieldsStart + i));
    c.add(f.name, kItemField, typeName(f.type));
  }
}

void addNamesInScope(Collector& c, const std::vector<SymbolId>& locals) {
  for (SymbolId s : locals) c.add(symbolAt(s).name, kItemVariable, typeName(symbolAt(s).type));
  for (SymbolId s{0}; s < symbolCount(); ++s) {
    const Symbol& sym = symbolAt(s);
    if (sym.storage != StorageClass::Global) continue;
    switch (sym.kind) {
      case SymbolKind::Function: addFunction(c, sym.name, typeName(sym.type)); break;
      case SymbolKind::Variable: c.add(sym.name, kItemVariable, typeName(sym.type)); break;
      case SymbolKind::Constant: c.add(sym.name, kItemConstant, typeName(sym.type)); break;
      case SymbolKind::TypeName: break;
    }
  }
  for (NodeId decl : genericTables.genericFunctionOrder) addFunction(c, node(decl).text, "");
  for (NodeId decl : programDecls) {
    const Node& d = node(decl);
    if (!d.text) continue;
    if (d.kind == NodeKind::StructDecl) c.add(d.text, kItemStruct, d.flag1 ? "합침" : "묶음");
    if (d.kind == NodeKind::EnumDecl) c.add(d.text, kItemEnum, "열거");
    if (d.kind == NodeKind::AliasDecl) c.add(d.text, kItemStruct, "별칭");
  }
}

}  // namespace

std::string verbFormOf(const std::string& functionName) {
  std::string name = functionName.substr(functionName.rfind('_') + 1);
  if (endsWith(name, "기") && name.size() > 3) return name.substr(0, name.size() - 3) + "다";
  if (endsWith(name, "하")) return name + "다";
  return name + "하다";
}

json completionsAt(const CompletionContext& where) {
  std::string_view line = where.lineText;
  size_t cursor = byteOffset(line, where.column);
  std::string_view beforeCursor = line.substr(0, cursor);
  std::string_view typed = lastWord(beforeCursor);
  std::string_view rest = beforeCursor.substr(0, beforeCursor.size() - typed.size());

  Collector c;
  c.typed = std::string(typed);
  int64_t typedStart = where.column - characterCount(typed);
  c.range = json{{"start", positionJson(line, where.line, typedStart)},
                 {"end", positionJson(line, where.line, where.column)}};

  SymbolId f = enclosingFunction(where.fileIndex, where.line);
  std::vector<SymbolId> locals = localsInScope(f, where.fileIndex, where.line, where.column);

  // After "x의 " or "x->": the fields of x's struct.
  std::string_view spaced = trimRight(rest);
  bool arrow = endsWith(rest, kArrow);
  bool owner = !arrow && spaced.size() < rest.size() && endsWith(lastWord(spaced), kOwner) &&
               lastWord(spaced).size() > kOwner.size();
  if (arrow || owner) {
    std::string_view base = arrow ? rest.substr(0, rest.size() - kArrow.size())
                                  : spaced.substr(0, spaced.size() - kOwner.size());
    TypeId s = structOf(typeOfChain(base, locals));
    if (s != kNoType) {
      addFields(c, s);
      return json{{"isIncomplete", false}, {"items", c.items}};
    }
  }
  addNamesInScope(c, locals);
  return json{{"isIncomplete", false}, {"items", c.items}};
}

}  // namespace sop::lsp
