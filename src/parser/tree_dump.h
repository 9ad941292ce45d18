// A readable text form of a syntax tree, for tests and for looking at what the parser built.
//
// One node per line, children indented by two spaces under their parent and labelled with
// the field they stand in:
//   VarDecl "값" 상수 @3:5
//     type: BuiltinType "정수" @3:8
//     init: IntLit "3" value=3 @3:15
#pragma once
#include <string>

#include "parser/node.h"

namespace sop {

struct DumpOptions {
  bool positions = false;  // append "@line:column" to every node
};

std::string dumpTree(NodeId root, DumpOptions options = {});

}  // namespace sop
