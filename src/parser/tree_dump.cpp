#include "parser/tree_dump.h"

#include <string_view>

namespace sop {

namespace {
// What each node kind keeps where, as the dump labels it. Null means the field is not used
// by the kind; `intLabel` fields are printed even when 0, flags only when set.
struct KindLayout {
  NodeKind kind;
  const char* child[4] = {};
  const char* list = nullptr;
  const char* list2 = nullptr;
  const char* text2 = nullptr;
  const char* text3 = nullptr;
  const char* intLabel = nullptr;
  const char* flag1 = nullptr;
  const char* flag2 = nullptr;
  int listAfter = 4;  // the child slots printed before the runs
};

constexpr KindLayout kLayouts[] = {
    {NodeKind::SourceFile, {}, "include", "decl"},
    {NodeKind::VarDecl, {"type", "init"}, nullptr, nullptr, nullptr, nullptr, nullptr, "정적", "상수"},
    {NodeKind::FuncDecl, {"returns", "body"}, "param", "typeParam", "import", "dll", nullptr, "...", nullptr, 0},
    {NodeKind::Param, {"type"}, nullptr, nullptr, "role"},
    {NodeKind::StructDecl, {}, "field", "typeParam", nullptr, nullptr, nullptr, "합침"},
    {NodeKind::EnumDecl, {}, "value"},
    {NodeKind::AliasDecl, {"type"}},
    {NodeKind::Block, {}, "stmt"},
    {NodeKind::ExprStmt, {"expr"}},
    {NodeKind::Assign, {"target", "value"}},
    {NodeKind::IncDec, {"target"}, nullptr, nullptr, nullptr, nullptr, "step"},
    {NodeKind::If, {"cond", "then", "else"}, "elseIf", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2},
    {NodeKind::While, {"cond", "body"}},
    {NodeKind::For, {"init", "cond", "step", "body"}},
    {NodeKind::DoWhile, {"body", "cond"}},
    {NodeKind::Switch, {"subject", "default"}, "case", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1},
    {NodeKind::Return, {"value"}},
    {NodeKind::Break, {}},
    {NodeKind::Continue, {}},
    {NodeKind::IntLit, {}, nullptr, nullptr, nullptr, nullptr, "value", "wide"},
    {NodeKind::RealLit, {}},
    {NodeKind::CharLit, {}, nullptr, nullptr, nullptr, nullptr, "code"},
    {NodeKind::StringLit, {}, "part"},
    {NodeKind::BoolLit, {}, nullptr, nullptr, nullptr, nullptr, "value"},
    {NodeKind::NullLit, {}},
    {NodeKind::Name, {}},
    {NodeKind::Index, {"base", "index"}},
    {NodeKind::Member, {"base"}, nullptr, nullptr, nullptr, nullptr, nullptr, "->"},
    {NodeKind::Call, {"callee"}, "arg", nullptr, nullptr, nullptr, nullptr, "roles"},
    {NodeKind::VerbCall, {}, "arg"},
    {NodeKind::Unary, {"operand"}},
    {NodeKind::Binary, {"left", "right"}},
    {NodeKind::Conditional, {"cond", "then", "else"}},
    {NodeKind::Cast, {"operand", "type"}},
    {NodeKind::SizeOf, {"type"}},
    {NodeKind::BuiltinType, {}, nullptr, nullptr, nullptr, nullptr, nullptr, "부호없는"},
    {NodeKind::NamedType, {}},
    {NodeKind::RefType, {"of"}},
    {NodeKind::ArrayType, {"of"}, nullptr, nullptr, nullptr, nullptr, "count"},
    {NodeKind::FuncType, {"returns"}, "param", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {NodeKind::Item, {"item", "block"}},
    {NodeKind::NameEntry, {}},
    {NodeKind::Include, {}},
    {NodeKind::SliceType, {"of"}},
    {NodeKind::Slice, {"base", "from", "to"}},
    {NodeKind::ResultType, {"of"}},
    {NodeKind::Try, {"operand"}},
    {NodeKind::GenericType, {}, "arg"},
    {NodeKind::GenericFuncRef, {}, "arg"},
    {NodeKind::Swap, {"first", "second"}},
};

constexpr bool layoutsInKindOrder() {
  int64_t expected = 1;
  for (const KindLayout& layout : kLayouts) {
    if (static_cast<int64_t>(layout.kind) != expected++) return false;
  }
  return expected == 51;
}
static_assert(layoutsInKindOrder(), "one layout per node kind, in kind order");

const KindLayout* layoutOf(NodeKind kind) {
  auto value = static_cast<int64_t>(kind);
  return value >= 1 && value <= 50 ? &kLayouts[value - 1] : nullptr;
}

NodeId childField(const Node& n, int slot) {
  switch (slot) {
    case 0: return n.child1;
    case 1: return n.child2;
    case 2: return n.child3;
    default: return n.child4;
  }
}

class Dumper {
 public:
  explicit Dumper(DumpOptions options) : options_(options) {}

  void dump(NodeId id, const char* label, int depth) {
    out_.append(static_cast<size_t>(depth) * 2, ' ');
    if (label) out_.append(label).append(": ");
    if (id < 0 || id >= nodeCount()) {
      out_.append("<none>\n");
      return;
    }
    const Node& n = node(id);
    const KindLayout* layout = layoutOf(n.kind);
    out_.append(nodeKindName(n.kind));
    if (!layout) {
      out_.append(" <bad kind>\n");
      return;
    }
    header(n, *layout);
    out_.push_back('\n');
    for (int slot = 0; slot < 4; ++slot) {
      if (slot == layout->listAfter) runs(n, *layout, depth + 1);
      NodeId child = childField(n, slot);
      if (layout->child[slot] && child >= 0) dump(child, layout->child[slot], depth + 1);
    }
    if (layout->listAfter >= 4) runs(n, *layout, depth + 1);
  }

  std::string take() { return std::move(out_); }

 private:
  void header(const Node& n, const KindLayout& layout) {
    if (n.text) out_.append(" \"").append(n.text).append("\"");
    if (layout.text2 && n.text2) out_.append(" ").append(layout.text2).append("=").append(n.text2);
    if (layout.text3 && n.text3) out_.append(" ").append(layout.text3).append("=").append(n.text3);
    if (layout.intLabel) out_.append(" ").append(layout.intLabel).append("=").append(std::to_string(n.intValue));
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
