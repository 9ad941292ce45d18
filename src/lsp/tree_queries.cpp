/*
 * Answers cursor questions by cutting the source line into words and matching their columns
 * against the positions stored in the syntax tree. A cursor becomes a word, the word's first
 * column selects a node, and that node leads to its declaration through its symbol, its checked
 * type or a type name. Declaration nodes start at their first token rather than at their name, so
 * the name is searched for again in the source text. The node, symbol and type tables are shared
 * with the checker and only read here, so they must already be filled.
 */
#include "lsp/tree_queries.h"

#include <cstring>

#include "checker/types.h"
#include "driver/source_files.h"
#include "lsp/analysis.h"
#include "lsp/text_positions.h"

namespace sop::lsp {

namespace {

enum class CharClass { Space, Word, Mark };

CharClass classOf(std::string_view line, size_t at) {
  // The cast matters: a negative char would be undefined input for isalnum and would miss the 0x80
  // test. Each byte of a multi-byte character counts as Word, so Hangul forms words and the test
  // also works on a continuation byte.
  auto c = static_cast<unsigned char>(line[at]);
  if (c >= 0x80 || std::isalnum(c) || c == '_') return CharClass::Word;
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return CharClass::Space;
  return CharClass::Mark;
}

// Byte offsets of each character of the line, plus its end.
std::vector<size_t> characterStarts(std::string_view line) {
  std::vector<size_t> starts;
  for (size_t at = 0; at < line.size(); at += sequenceLength(static_cast<unsigned char>(line[at])))
    starts.push_back(at);
  // The extra entry lets character i always span starts[i] to starts[i + 1]. It also keeps the
  // vector non-empty, so `starts.size() - 1` is 0 for an empty line instead of wrapping around.
  starts.push_back(line.size());
  return starts;
}

// Takes 0-based character indexes with `last` exclusive: in `ab + c`, first 5 and last 6 give
// column 6, length 1 and the text `c`.
Word makeWord(std::string_view line, const std::vector<size_t>& starts, size_t first, size_t last) {
  return Word{static_cast<int64_t>(first) + 1, static_cast<int64_t>(last - first),
              std::string(line.substr(starts[first], starts[last] - starts[first]))};
}

// The run of characters of one class around character `i` (0-based).
Word runAround(std::string_view line, const std::vector<size_t>& starts, size_t i) {
  CharClass c = classOf(line, starts[i]);
  size_t first = i, last = i + 1;
  // Leaves out the end entry, which has no byte for classOf to read.
  size_t count = starts.size() - 1;
  while (first > 0 && classOf(line, starts[first - 1]) == c) --first;
  while (last < count && classOf(line, starts[last]) == c) ++last;
  return makeWord(line, starts, first, last);
}

// Decides between nodes that start at the same column: the lowest rank wins, so an operand's name
// beats the expression around it. Negative ranks must be filtered out before `better` is called,
// since it would prefer them.
int kindRank(NodeKind kind) {
  switch (kind) {
    case NodeKind::Name: return 0;
    case NodeKind::Member: return 1;
    case NodeKind::VerbCall: return 2;
    case NodeKind::IntLit:
    case NodeKind::RealLit:
    case NodeKind::CharLit:
    case NodeKind::StringLit:
    case NodeKind::BoolLit:
    case NodeKind::NullLit: return 3;
    case NodeKind::GenericFuncRef: return 4;
    case NodeKind::Param: return 5;
    case NodeKind::NamedType:
    case NodeKind::GenericType: return 6;
    case NodeKind::BuiltinType: return 7;
    case NodeKind::Binary:
    case NodeKind::Unary:
    case NodeKind::IncDec: return 8;
    case NodeKind::Index:
    case NodeKind::Slice:
    case NodeKind::Call:
    case NodeKind::Cast:
    case NodeKind::SizeOf:
    case NodeKind::Conditional:
    case NodeKind::Try: return 9;
    // Ranked last, so a declaration answers at its first column only when nothing narrower, such
    // as its type, starts there.
    case NodeKind::FuncDecl:
    case NodeKind::VarDecl:
    case NodeKind::StructDecl:
    case NodeKind::EnumDecl:
    case NodeKind::AliasDecl: return 10;
    default: return -1;  // statements, items and files are never the answer
  }
}

bool annotated(const Node& n) { return n.checkedType >= 0 || n.symbol >= 0 || n.detail >= 0; }

// Better: a lower rank, then a node the checker annotated (a generic's body is checked only
// in its instances' copies, which share its positions).
bool better(NodeId a, NodeId b) {
  if (b == kNoNode) return true;
  int ra = kindRank(node(a).kind), rb = kindRank(node(b).kind);
  if (ra != rb) return ra < rb;
  // On a full tie this is false, and the node found first stays.
  return annotated(node(a)) && !annotated(node(b));
}

// BoolLit and NullLit are not in this set, so nodeAt finds them only by the column where they
// start.
bool isLiteral(NodeKind kind) {
  return kind == NodeKind::StringLit || kind == NodeKind::CharLit || kind == NodeKind::IntLit ||
         kind == NodeKind::RealLit;
}

bool isDeclarationKind(NodeKind kind) {
  return kind == NodeKind::FuncDecl || kind == NodeKind::VarDecl || kind == NodeKind::StructDecl ||
         kind == NodeKind::EnumDecl || kind == NodeKind::AliasDecl;
}

bool covers(const Place& p, int64_t line, int64_t column) {
  // The end is exclusive: column 5 with length 3 covers 5 to 7. A place of length 0 still covers
  // its own column.
  return p.line == line && column >= p.column && column < p.column + std::max<int64_t>(p.length, 1);
}

// Field items of the structs declared in a file, on one line.
void fieldItemsOnLine(int64_t fileIndex, int64_t line, std::vector<NodeId>& out) {
  for (NodeId decl : declarationsOf(fileIndex)) {
    const Node& d = node(decl);
    if (d.kind != NodeKind::StructDecl) continue;
    for (int64_t i = 0; i < d.listCount; ++i) {
      NodeId item = childAt(d.listStart, i);
      // Compares the item's own line, because a structure's fields may be spread over several
      // lines below its header.
      if (node(item).line == line) out.push_back(item);
    }
  }
}

// Walks one reference or array level at a time down to a struct; -1 when there is none.
TypeId structBehind(TypeId t) {
  // Looks at four records at most, so a struct behind three reference or array levels is found and
  // one behind four is not. A negative type skips the loop.
  for (int depth = 0; depth < 4 && t >= 0; ++depth) {
    const TypeRecord& r = typeAt(t);
    if (r.kind == TypeKind::Struct) return t;
    if (r.kind != TypeKind::Reference && r.kind != TypeKind::Array) return kNoType;
    t = r.elem;
  }
  return kNoType;
}

}  // namespace

std::optional<Word> wordAt(std::string_view line, int64_t column) {
  std::vector<size_t> starts = characterStarts(line);
  size_t count = starts.size() - 1;
  auto i = static_cast<size_t>(column < 1 ? 0 : column - 1);
  // The character under the cursor goes first: in `x+y`, column 2 means `+`, not the `x` before
  // it.
  if (i < count && classOf(line, starts[i]) != CharClass::Space) return runAround(line, starts, i);
  // The cursor just after a word still means that word.
  if (i > 0 && i - 1 < count && classOf(line, starts[i - 1]) != CharClass::Space)
    return runAround(line, starts, i - 1);
  return std::nullopt;
}

// Never looks to the left: column 2 of `abc` gives `bc`. Callers therefore pass a column where a
// token begins.
std::optional<Word> wordStartingAt(std::string_view line, int64_t column) {
  std::vector<size_t> starts = characterStarts(line);
  auto i = static_cast<size_t>(column < 1 ? 0 : column - 1);
  if (i >= starts.size() - 1 || classOf(line, starts[i]) == CharClass::Space) return std::nullopt;
  CharClass c = classOf(line, starts[i]);
  size_t last = i + 1;
  while (last < starts.size() - 1 && classOf(line, starts[last]) == c) ++last;
  return makeWord(line, starts, i, last);
}

const std::string& pathOfFile(int64_t fileIndex) {
  // Static because the function returns a reference, which must outlive the call when the index is
  // out of range.
  static const std::string none;
  const std::vector<std::string>& paths = sourceFilePaths();
  if (fileIndex < 0 || fileIndex >= static_cast<int64_t>(paths.size())) return none;
  return paths[static_cast<size_t>(fileIndex)];
}

std::string_view sourceLine(int64_t fileIndex, int64_t line) {
  return sourceLineOf(pathOfFile(fileIndex), line);
}

std::vector<NodeId> declarationsOf(int64_t fileIndex) {
  std::vector<NodeId> out;
  for (NodeId decl : programDecls)
    if (node(decl).fileIndex == fileIndex) out.push_back(decl);
  return out;
}

Place namePlace(NodeId decl) {
  const Node& d = node(decl);
  // Used when no search is made or the search fails, for example because the name stands on a
  // later line than the declaration's first token.
  Place fallback{d.fileIndex, d.line, d.column, d.text ? characterCount(d.text) : 1};
  if (d.text == nullptr || d.kind == NodeKind::Param || d.kind == NodeKind::NameEntry)
    return fallback;
  std::string_view line = sourceLine(d.fileIndex, d.line);
  std::string_view name = d.text;
  // The search works in bytes and the node's column counts characters, so it is converted here and
  // back again in the returned place.
  size_t from = byteOffset(line, d.column);
  // A function's name is the last word before "]": parameters come before it.
  size_t limit = line.size();
  if (d.kind == NodeKind::FuncDecl) {
    size_t close = line.find(']', from);
    if (close != std::string_view::npos) limit = close;
  }
  size_t found = std::string_view::npos;
  for (size_t at = line.find(name, from); at != std::string_view::npos && at < limit;
       at = line.find(name, at + 1)) {
    // For the name `n` in `int n = 3`, the match inside `int` is skipped and the one at column 5
    // is taken. Only the left side is checked, since a particle may be attached on the right, as
    // in `이름은`.
    if (at > 0 && classOf(line, at - 1) == CharClass::Word) continue;  // inside another word
    found = at;
    // Other declarations stop at the first match, so a repeat of the name in an initializer is not
    // taken. A function goes on, and its last match before the limit wins.
    if (d.kind != NodeKind::FuncDecl) break;
  }
  if (found == std::string_view::npos) return fallback;
  return Place{d.fileIndex, d.line, characterCount(line.substr(0, found)) + 1,
               characterCount(name)};
}

NodeId nodeAt(int64_t fileIndex, int64_t line, int64_t column) {
  std::string_view text = sourceLine(fileIndex, line);
  std::optional<Word> word = wordAt(text, column);
  if (!word) return kNoNode;
  // The word's first column, not the cursor's, is compared with node columns, so any position
  // inside a word finds the same node.
  int64_t at = word->column;
  // `p->x` puts its Member node at the arrow: the field's name is the word after it.
  size_t wordByte = byteOffset(text, at);
  // In `p->x` the word `x` is at column 4, so the Member node is expected at column 2. The byte
  // test can subtract 2 from the column because both arrow characters are ASCII.
  int64_t arrowAt = wordByte >= 2 && text.substr(wordByte - 2, 2) == "->" ? at - 2 : -1;

  // The name of a declaration (function header, variable, struct, field).
  std::vector<NodeId> declarations;
  fieldItemsOnLine(fileIndex, line, declarations);
  NodeId best = kNoNode, literal = kNoNode;
  int64_t count = nodeCount();
  for (NodeId id{0}; id < count; ++id) {
    const Node& n = node(id);
    if (n.fileIndex != fileIndex || n.line != line) continue;
    if (isDeclarationKind(n.kind)) declarations.push_back(id);
    if (n.column == at && kindRank(n.kind) >= 0 && better(id, best)) best = id;
    // Fills `best` only while it is empty. A node at the word's own column with a lower rank, such
    // as a Name, can still replace it later in the scan.
    if (n.column == arrowAt && n.kind == NodeKind::Member && best == kNoNode) best = id;
    // A cursor inside a string or number: the literal that starts before it.
    if (isLiteral(n.kind) && n.text && n.column < at &&
        n.column + characterCount(n.text) > column &&
        (literal == kNoNode || node(literal).column < n.column || better(id, literal)))
      literal = id;
  }
  // Declarations are tested before `best`, so on a declared name the declaration wins over an
  // expression or type node that starts at the same column.
  for (NodeId d : declarations) {
    if (covers(namePlace(d), line, at)) return d;
  }
  if (best != kNoNode) return best;
  // Last resort, for a word inside a literal: one at column 3 with 5 characters of text answers
  // for cursors up to column 7, provided the word starts after column 3.
  return literal;
}

NodeId typeDeclaration(std::string_view name) {
  for (NodeId decl : programDecls) {
    const Node& d = node(decl);
    bool declaresType = d.kind == NodeKind::StructDecl || d.kind == NodeKind::EnumDecl ||
                        d.kind == NodeKind::AliasDecl;
    if (declaresType && d.text && name == d.text) return decl;
  }
  return kNoNode;
}

NodeId fieldDeclaration(TypeId typeId, std::string_view name) {
  TypeId s = structBehind(typeId);
  if (s == kNoType) return kNoNode;
  const TypeRecord& r = typeAt(s);
  // An instance of a generic structure is looked up under the generic's name, because that is the
  // name its declaration carries.
  const char* typeName = r.genericName ? r.genericName : r.name;
  if (!typeName) return kNoNode;
  NodeId decl = typeDeclaration(typeName);
  // The name may also belong to an enumeration or alias, whose nodes have no field items to
  // search.
  if (decl == kNoNode || node(decl).kind != NodeKind::StructDecl) return kNoNode;
  const Node& d = node(decl);
  for (int64_t i = 0; i < d.listCount; ++i) {
    NodeId item = childAt(d.listStart, i);
    if (node(item).text && name == node(item).text) return item;
  }
  return kNoNode;
}

NodeId declarationOf(NodeId id) {
  if (id == kNoNode) return kNoNode;
  const Node& n = node(id);
  switch (n.kind) {
    case NodeKind::Name:
    case NodeKind::VerbCall:
    case NodeKind::GenericFuncRef:
      if (n.symbol < 0) return kNoNode;
      // A type name is looked up by its text among the program's declarations; other symbols carry
      // their declaring node.
      if (symbolAt(n.symbol).kind == SymbolKind::TypeName) return typeDeclaration(n.text);
      return symbolAt(n.symbol).declNode;
    // A call refers to whatever its callee refers to; a missing callee ends at the kNoNode test
    // above.
    case NodeKind::Call: return declarationOf(n.child1);
    case NodeKind::Member:
      // The field is searched in the checked type of the object on the left. If the checker left
      // no type there, structBehind finds no struct and the result is kNoNode.
      return n.child1 == kNoNode ? kNoNode : fieldDeclaration(node(n.child1).checkedType, n.text);
    case NodeKind::NamedType:
    case NodeKind::GenericType: return n.text ? typeDeclaration(n.text) : kNoNode;
    case NodeKind::FuncDecl:
    case NodeKind::VarDecl:
    case NodeKind::Param:
    case NodeKind::StructDecl:
    case NodeKind::EnumDecl:
    case NodeKind::AliasDecl:
    case NodeKind::Item: return id;
    default: return kNoNode;
  }
}

Place placeOfNode(NodeId id) {
  const Node& n = node(id);
  // These nodes are reported at their name, as nodeAt matches them, and not at their first token.
  if (isDeclarationKind(n.kind) || n.kind == NodeKind::Item) return namePlace(id);
  std::string_view line = sourceLine(n.fileIndex, n.line);
  std::optional<Word> word = wordStartingAt(line, n.column);
  if (n.kind == NodeKind::Member && word && word->text == "->") {
    // Skips the two arrow characters: for `p->x` with the node at column 2, the place is column 4,
    // length 1. If white space follows the arrow, no word starts there and the arrow itself is the
    // place.
    std::optional<Word> field = wordStartingAt(line, n.column + 2);  // the name after the arrow
    if (field) return Place{n.fileIndex, n.line, field->column, field->length};
  }
  return Place{n.fileIndex, n.line, n.column, word ? word->length : 1};
}

const char* functionNameOf(SymbolId f) {
  const Symbol& s = symbolAt(f);
  // The text of the declaration node is preferred; the symbol's own name serves when there is no
  // function declaration with a text behind it.
  if (s.declNode != kNoNode && node(s.declNode).kind == NodeKind::FuncDecl && node(s.declNode).text)
    return node(s.declNode).text;
  return s.name;
}

}  // namespace sop::lsp
