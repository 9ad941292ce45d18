// Calls by name, through a function value, and verb sentences. Arguments arrive in parameter
// order (the checker's list); they are evaluated in the order in which they were written when
// role particles could have moved them. Aggregates travel as addresses of copies, and an
// aggregate result comes back through a buffer passed in front of the arguments.
#include <algorithm>

#include "ir/lower.h"

namespace sop {

namespace {

// The written position of an argument, found through the conversions the checker wrapped it in.
int64_t writtenPosition(NodeId arg) {
  NodeId n = arg;
  while (node(n).argPosition < 0 && node(n).kind == NodeKind::Cast &&
         (node(n).checkFlags & kImplicitConversion))
    n = node(n).child1;
  return node(n).argPosition;
}

bool argumentsMayBeReordered(const Node& call) {
  return call.kind == NodeKind::VerbCall || (call.kind == NodeKind::Call && call.flag1);
}

// Evaluates the arguments; result[i] is the value for parameter (or extra argument) i.
std::vector<Temp> evaluateArguments(const Node& call) {
  int64_t count = call.list2Count;
  std::vector<Temp> values(count, kNoTemp);
  std::vector<int64_t> order(count);
  for (int64_t i = 0; i < count; i++) order[i] = i;
  if (argumentsMayBeReordered(call)) {
    // An argument without a written position goes after all written ones; ties keep
    // parameter order.
    std::vector<int64_t> key(count);
    for (int64_t i = 0; i < count; i++) {
      int64_t position = writtenPosition(childAt(call.list2Start, i));
      key[i] = position >= 0 ? position : i + call.listCount;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int64_t x, int64_t y) { return key[x] < key[y]; });
  }
  for (int64_t i : order) values[i] = lowerExpr(childAt(call.list2Start, i));
  return values;
}

// Aggregate parameters receive the address of a copy of their argument.
void copyAggregateArguments(std::vector<Temp>& args, TypeId functionType) {
  const TypeRecord& f = typeAt(functionType);
  int64_t params = std::min<int64_t>(f.argCount, static_cast<int64_t>(args.size()));
  for (int64_t i = 0; i < params; i++) {
    TypeId param = paramTypeOf(functionType, i);
    if (!isAggregate(param)) continue;
    Temp copy = variableAddress(newHiddenLocal(param, "복사"));
    emitCopyMemory(copy, args[i], typeSize(param));
    args[i] = copy;
  }
}

}  // namespace

Temp lowerCall(NodeId id) {
  const Node& n = node(id);
  if (n.kind == NodeKind::Call && (n.checkFlags & kErrorConstruction))
    return lowerErrorConstruction(id);
  if (n.kind == NodeKind::Call && (n.checkFlags & kVariadicAccess))
    return emitVarArg(lowerExpr(childAt(n.list2Start, 0)));
  bool indirect = n.symbol < 0;
  TypeId functionType = indirect ? node(n.child1).checkedType : symbolAt(n.symbol).type;
  std::vector<Temp> args = evaluateArguments(n);
  copyAggregateArguments(args, functionType);
  TypeId returnType = typeAt(functionType).returnType;
  Temp buffer = kNoTemp;
  if (returnType >= 0 && isAggregate(returnType)) {
    buffer = variableAddress(newHiddenLocal(returnType, "반환"));
    args.insert(args.begin(), buffer);
  }
  Temp callee = kNoTemp;
  const char* name = nullptr;
  bool external = false;
  if (indirect) {
    callee = lowerExpr(n.child1);
  } else {
    const Symbol& sym = symbolAt(n.symbol);
    external = sym.isExternal != 0;
    name = external ? sym.importName : sym.name;
  }
  Temp result = kNoTemp;
  if (buffer == kNoTemp && returnType >= 0) result = newTemp(returnType);
  emitCall(result, name, callee, external, functionType, args);
  return buffer != kNoTemp ? buffer : result;
}

}  // namespace sop
