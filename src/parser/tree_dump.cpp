/*
 * Turns a syntax tree into indented text, driven by a table that says which fields each node kind
 * uses and how to label them. dumpTree starts a Dumper at the root; it writes one line per node,
 * then recurses into the child slots and the two list runs, appending to a single string that is
 * moved out at the end. Rows are found by position, so the table must follow the numbering of the
 * node kinds, which is checked at compile time. A child slot without a label is skipped even if it
 * is set.
 */
#include "parser/tree_dump.h"

#include <string_view>

namespace sop {

namespace {
// What each node kind keeps where, as the dump labels it. Null means the field is not used
// by the kind; `intLabel` fields are printed even when 0, flags only when set.
struct KindLayout {
  // Read only by the compile-time order check; lookups go by the row's position.
  NodeKind kind;
  // Labels for child1 to child4 in that order. A kind that names fewer leaves the rest null.
  const char* child[4] = {};
  const char* list = nullptr;
  const char* list2 = nullptr;
  const char* text2 = nullptr;
  const char* text3 = nullptr;
  const char* intLabel = nullptr;
  const char* flag1 = nullptr;
  const char* flag2 = nullptr;
  // If uses 2, so the else-ifs come out between `then` and `else`, as in the source. FuncDecl uses
  // 0 to put the parameters before the return type and body. The default 4 puts the runs after all
  // the slots.
  int listAfter = 4;  // the child slots printed before the runs
};

// The row at index i describes the kind numbered i + 1. A new kind needs its row at the matching
// place, along with new bounds in layoutsInKindOrder and layoutOf.
constexpr KindLayout kLayouts[] = {
    {.kind = NodeKind::SourceFile, .list = "include", .list2 = "decl"},
    {.kind = NodeKind::VarDecl, .child = {"type", "init"}, .flag1 = "정적", .flag2 = "상수"},
    {.kind = NodeKind::FuncDecl,
     .child = {"returns", "body"},
     .list = "param",
     .list2 = "typeParam",
     .text2 = "import",
     .text3 = "dll",
     .flag1 = "...",
     .listAfter = 0},
    {.kind = NodeKind::Param, .child = {"type"}, .text2 = "role"},
    {.kind = NodeKind::StructDecl, .list = "field", .list2 = "typeParam", .flag1 = "합침"},
    {.kind = NodeKind::EnumDecl, .list = "value"},
    {.kind = NodeKind::AliasDecl, .child = {"type"}},
    {.kind = NodeKind::Block, .list = "stmt"},
    {.kind = NodeKind::ExprStmt, .child = {"expr"}},
    {.kind = NodeKind::Assign, .child = {"target", "value"}},
    {.kind = NodeKind::IncDec, .child = {"target"}, .intLabel = "step"},
    {.kind = NodeKind::If, .child = {"cond", "then", "else"}, .list = "elseIf", .listAfter = 2},
    {.kind = NodeKind::While, .child = {"cond", "body"}},
    {.kind = NodeKind::For, .child = {"init", "cond", "step", "body"}},
    {.kind = NodeKind::DoWhile, .child = {"body", "cond"}},
    {.kind = NodeKind::Switch, .child = {"subject", "default"}, .list = "case", .listAfter = 1},
    {.kind = NodeKind::Return, .child = {"value"}},
    {.kind = NodeKind::Break},
    {.kind = NodeKind::Continue},
    {.kind = NodeKind::IntLit, .intLabel = "value", .flag1 = "wide"},
    {.kind = NodeKind::RealLit},
    {.kind = NodeKind::CharLit, .intLabel = "code"},
    {.kind = NodeKind::StringLit, .list = "part"},
    {.kind = NodeKind::BoolLit, .intLabel = "value"},
    {.kind = NodeKind::NullLit},
    {.kind = NodeKind::Name},
    {.kind = NodeKind::Index, .child = {"base", "index"}},
    {.kind = NodeKind::Member, .child = {"base"}, .flag1 = "->"},
    {.kind = NodeKind::Call, .child = {"callee"}, .list = "arg", .flag1 = "roles"},
    {.kind = NodeKind::VerbCall, .list = "arg"},
    {.kind = NodeKind::Unary, .child = {"operand"}},
    {.kind = NodeKind::Binary, .child = {"left", "right"}},
    {.kind = NodeKind::Conditional, .child = {"cond", "then", "else"}},
    {.kind = NodeKind::Cast, .child = {"operand", "type"}},
    {.kind = NodeKind::SizeOf, .child = {"type"}},
    {.kind = NodeKind::BuiltinType, .flag1 = "부호없는"},
    {.kind = NodeKind::NamedType},
    {.kind = NodeKind::RefType, .child = {"of"}},
    {.kind = NodeKind::ArrayType, .child = {"of"}, .intLabel = "count"},
    {.kind = NodeKind::FuncType, .child = {"returns"}, .list = "param", .listAfter = 0},
    {.kind = NodeKind::Item, .child = {"item", "block"}},
    {.kind = NodeKind::NameEntry},
    {.kind = NodeKind::Include},
    {.kind = NodeKind::SliceType, .child = {"of"}},
    {.kind = NodeKind::Slice, .child = {"base", "from", "to"}},
    {.kind = NodeKind::ResultType, .child = {"of"}},
    {.kind = NodeKind::Try, .child = {"operand"}},
    {.kind = NodeKind::GenericType, .list = "arg"},
    {.kind = NodeKind::GenericFuncRef, .list = "arg"},
    {.kind = NodeKind::Swap, .child = {"first", "second"}},
};

// Counting starts at 1, as kind 0 has no row. A swapped, repeated or skipped row fails inside the
// loop. Rows missing from the end fail the last test: fifty matches leave expected at 51.
constexpr bool layoutsInKindOrder() {
  int64_t expected = 1;
  for (const KindLayout& layout : kLayouts) {
    if (static_cast<int64_t>(layout.kind) != expected++) return false;
  }
  return expected == 51;
}
static_assert(layoutsInKindOrder(), "one layout per node kind, in kind order");

// Kind 1 maps to index 0 and kind 50 to index 49. Any other value gives null, which dump reports
// instead of reading outside the table.
const KindLayout* layoutOf(NodeKind kind) {
  auto value = static_cast<int64_t>(kind);
  return value >= 1 && value <= 50 ? &kLayouts[value - 1] : nullptr;
}

// Slots run from 0 to 3; whatever is not 0, 1 or 2 yields child4.
NodeId childField(const Node& n, int slot) {
  switch (slot) {
    case 0: return n.child1;
    case 1: return n.child2;
    case 2: return n.child3;
    default: return n.child4;
  }
}

// Holds the growing output for one dump, so that the recursion needs no string joining at each
// level.
class Dumper {
 public:
  explicit Dumper(DumpOptions options) : options_(options) {}

  void dump(NodeId id, const char* label, int depth) {
    out_.append(static_cast<size_t>(depth) * 2, ' ');
    if (label) out_.append(label).append(": ");
    // Missing child slots are filtered out before the recursion, so this shows up for a bad root,
    // a bad list entry or an id beyond the node count.
    if (id < 0 || id >= nodeCount()) {
      out_.append("<none>\n");
      return;
    }
    const Node& n = node(id);
    const KindLayout* layout = layoutOf(n.kind);
    out_.append(nodeKindName(n.kind));
    // Without a layout the meaning of the fields is unknown, so neither they nor the children are
    // followed.
    if (!layout) {
      out_.append(" <bad kind>\n");
      return;
    }
    header(n, *layout);
    out_.push_back('\n');
    for (int slot = 0; slot < 4; ++slot) {
      // The runs go in just before the slot numbered listAfter. Switch has 1, which gives subject,
      // then the cases, then default.
      if (slot == layout->listAfter) runs(n, *layout, depth + 1);
      NodeId child = childField(n, slot);
      // An absent optional child leaves no line at all: a return without a value is just its
      // header.
      if (layout->child[slot] && child >= 0) dump(child, layout->child[slot], depth + 1);
    }
    // 4 never equals a slot in the loop, so these runs are still to be written; each layout writes
    // them exactly once.
    if (layout->listAfter >= 4) runs(n, *layout, depth + 1);
  }

  // Moves the text out, so it has to be the last call on a Dumper.
  std::string take() { return std::move(out_); }

 private:
  void header(const Node& n, const KindLayout& layout) {
    // The text goes out as stored, without escaping, so a string literal's own quotes appear
    // inside the ones added here.
    if (n.text) out_.append(" \"").append(n.text).append("\"");
    if (layout.text2 && n.text2) out_.append(" ").append(layout.text2).append("=").append(n.text2);
    if (layout.text3 && n.text3) out_.append(" ").append(layout.text3).append("=").append(n.text3);
    // Zero has to be printed: a BoolLit carries no text, and `value=0` is all that tells 거짓 from
    // 참.
    if (layout.intLabel) {
      out_.append(" ").append(layout.intLabel).append("=").append(std::to_string(n.intValue));
    }
    if (layout.flag1 && n.flag1) out_.append(" ").append(layout.flag1);
    if (layout.flag2 && n.flag2) out_.append(" ").append(layout.flag2);
    if (options_.positions) {
      out_.append(" @").append(std::to_string(n.line)).append(":").append(std::to_string(n.column));
    }
  }

  void runs(const Node& n, const KindLayout& layout, int depth) {
    run(n.listStart, n.listCount, layout.list, depth);
    run(n.list2Start, n.list2Count, layout.list2, depth);
  }

  void run(int64_t start, int64_t count, const char* label, int depth) {
    // An entry in a run that the layout does not name is still shown, under `?`, so unexpected
    // list contents stay visible. With a count of 0 the null label does not matter.
    for (int64_t i = 0; i < count; ++i) dump(childAt(start, i), label ? label : "?", depth);
  }

  DumpOptions options_;
  std::string out_;
};
}  // namespace

std::string dumpTree(NodeId root, DumpOptions options) {
  Dumper dumper(options);
  dumper.dump(root, nullptr, 0);
  return dumper.take();
}

}  // namespace sop
