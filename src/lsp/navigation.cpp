// Go to definition, find references and the outline.
#include <algorithm>
#include <set>

#include "lsp/analysis.h"
#include "lsp/requests.h"
#include "lsp/text_positions.h"

namespace sop::lsp {

namespace {

// The kinds that refer to a declaration by name.
bool refersByName(NodeKind kind) {
  // Declaration kinds are not in this list, which is why referencesAt adds the declaration itself
  // in a separate step.
  return kind == NodeKind::Name || kind == NodeKind::VerbCall || kind == NodeKind::Member ||
         kind == NodeKind::NamedType || kind == NodeKind::GenericType ||
         kind == NodeKind::GenericFuncRef;
}

// Symbol kinds of the protocol.
enum SymbolKindCode : int {
  kSymbolEnum = 10,
  kSymbolFunction = 12,
  kSymbolVariable = 13,
  kSymbolConstant = 14,
  kSymbolField = 8,
  kSymbolStruct = 23,
  kSymbolEnumMember = 22,
  kSymbolTypeParameter = 26,
};

json symbolJson(const std::string& name, int kind, const Place& range, const Place& selection,
                const std::string& detail) {
  json s{{"name", name},
         {"kind", kind},
         {"range", rangeJson(range)},
         {"selectionRange", rangeJson(selection)}};
  // The key is left out rather than sent as an empty string.
  if (!detail.empty()) s["detail"] = detail;
  return s;
}

// A declaration's whole extent: from its position to the end of the line before the next
// declaration (or of the file).
json extentRange(NodeId decl, int64_t endLine) {
  const Node& d = node(decl);
  std::string_view first = sourceLine(d.fileIndex, d.line);
  std::string_view last = sourceLine(d.fileIndex, endLine);
  // Columns count from 1 and the end is exclusive, so a last line of 5 characters ends at column
  // 6.
  return json{{"start", positionJson(first, d.line, d.column)},
              {"end", positionJson(last, endLine, characterCount(last) + 1)}};
}

json childSymbols(NodeId decl) {
  const Node& d = node(decl);
  json children = json::array();
  for (int64_t i = 0; i < d.listCount; ++i) {
    NodeId child = childAt(d.listStart, i);
    const Node& c = node(child);
    if (!c.text) continue;
    // A field's place comes from namePlace; an enumeration value's is built from its own node,
    // taking the text to start at the node's column.
    Place where = d.kind == NodeKind::StructDecl
                      ? namePlace(child)
                      : Place{c.fileIndex, c.line, c.column, characterCount(c.text)};
    // A field's detail is the text of its child1 node; without that node or its text the detail
    // stays empty and symbolJson omits it.
    std::string detail =
        d.kind == NodeKind::StructDecl && c.child1 != kNoNode && node(c.child1).text
            ? node(c.child1).text
            : "";
    children.push_back(symbolJson(c.text,
                                  d.kind == NodeKind::StructDecl ? kSymbolField : kSymbolEnumMember,
                                  where, where, detail));
  }
  return children;
}

int symbolKindOf(const Node& d) {
  switch (d.kind) {
    case NodeKind::FuncDecl: return kSymbolFunction;
    case NodeKind::StructDecl: return kSymbolStruct;
    case NodeKind::EnumDecl: return kSymbolEnum;
    case NodeKind::AliasDecl: return kSymbolTypeParameter;
    case NodeKind::VarDecl: return d.flag2 ? kSymbolConstant : kSymbolVariable;
    // 0 marks a declaration that documentSymbols leaves out of the outline.
    default: return 0;
  }
}

}  // namespace

json definitionAt(int64_t fileIndex, int64_t line, int64_t column) {
  NodeId decl = declarationOf(nodeAt(fileIndex, line, column));
  // A null pointer converts to JSON null, the answer for "nothing found".
  if (decl == kNoNode) return nullptr;
  return locationJson(namePlace(decl));
}

json referencesAt(int64_t fileIndex, int64_t line, int64_t column, bool includeDeclaration) {
  NodeId decl = declarationOf(nodeAt(fileIndex, line, column));
  json out = json::array();
  if (decl == kNoNode) return out;
  Place target = namePlace(decl);
  // Instances of a generic function are copies of its declaration at the same place, so
  // references are compared by the place of their declaration, not by symbol.
  std::set<std::tuple<int64_t, int64_t, int64_t>> seen;
  // Places already reported are skipped, so nodes copied for several instances give one location.
  // The declaration goes in first when it is wanted, and a reference node at the same place then
  // adds nothing.
  auto add = [&](const Place& p) {
    if (seen.insert({p.fileIndex, p.line, p.column}).second) out.push_back(locationJson(p));
  };
  if (includeDeclaration) add(target);
  int64_t count = nodeCount();
  // The scan covers the whole node table and is not limited to fileIndex, so references in other
  // files of the same analysis are found too.
  for (NodeId id{0}; id < count; ++id) {
    if (!refersByName(node(id).kind)) continue;
    NodeId d = declarationOf(id);
    if (d == kNoNode || !(namePlace(d) == target)) continue;
    add(placeOfNode(id));
  }
  return out;
}

json documentSymbols(int64_t fileIndex) {
  json out = json::array();
  std::vector<NodeId> decls = declarationsOf(fileIndex);
  int64_t lastLine = 1;
  {
    const std::string& text = sourceTextOf(pathOfFile(fileIndex));
    // One more than the number of newlines: "a\nb" has 2 lines, and a text ending in a newline has
    // an empty last line.
    lastLine = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  }
  for (size_t i = 0; i < decls.size(); ++i) {
    const Node& d = node(decls[i]);
    int kind = symbolKindOf(d);
    if (kind == 0 || !d.text) continue;
    int64_t endLine =
        i + 1 < decls.size() ? std::max(d.line, node(decls[i + 1]).line - 1) : lastLine;
    Place selection = namePlace(decls[i]);
    json s{{"name", d.text},
           {"kind", kind},
           {"range", extentRange(decls[i], endLine)},
           {"selectionRange", rangeJson(selection)}};
    if (d.kind == NodeKind::StructDecl || d.kind == NodeKind::EnumDecl)
      s["children"] = childSymbols(decls[i]);
    out.push_back(s);
  }
  return out;
}

}  // namespace sop::lsp
