// What the editor's requests ask of a checked program: the node under the cursor and the
// declaration a node refers to. They read the syntax tree with the checker's annotations
// (docs/syntax-tree.md) and the symbol and type tables, as the last check left them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/symbols.h"
#include "parser/node.h"

namespace sop::lsp {

// A span of characters on one line of a file, in compiler positions.
struct Place {
  int64_t fileIndex = -1;
  int64_t line = 0;
  int64_t column = 0;
  int64_t length = 0;  // in characters
  bool operator==(const Place&) const = default;
};

// The word (a run of letters, digits and '_', or of other printing characters) at or just
// before `column` of `line`: its first column and length, or none on white space.
struct Word {
  int64_t column;
  int64_t length;
  std::string text;
};
std::optional<Word> wordAt(std::string_view line, int64_t column);
// The word that starts exactly at `column`.
std::optional<Word> wordStartingAt(std::string_view line, int64_t column);

// The path of a parsed file, and the text of line `line` of a node's file.
const std::string& pathOfFile(int64_t fileIndex);
std::string_view sourceLine(int64_t fileIndex, int64_t line);

// The most telling node under the cursor in a file: a name, member, verb, literal, parameter
// or type at the word there, else an operator or other expression node; -1 for none.
NodeId nodeAt(int64_t fileIndex, int64_t line, int64_t column);

// The top-level declarations of one file, in source order.
std::vector<NodeId> declarationsOf(int64_t fileIndex);

// Where a declaration's name is written: the word equal to its name from its position on.
Place namePlace(NodeId decl);
// The declaration node that `n` refers to (a symbol's declaration, a field's item, a type's
// declaration), or `n` itself when it declares something; -1 for none.
NodeId declarationOf(NodeId n);
// Where `n` itself is written, as a place the size of its word.
Place placeOfNode(NodeId n);

// The declaration of a type by name (structure, union, enumeration or alias); -1 for none.
NodeId typeDeclaration(std::string_view name);
// The declaring node of the field `name` of the struct behind type `t` (through references).
NodeId fieldDeclaration(TypeId typeId, std::string_view name);

// The function symbol's declaration as written (the generic's for an instance's clone).
const char* functionNameOf(SymbolId f);

}  // namespace sop::lsp
