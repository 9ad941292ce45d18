// Slices: a 16-byte value of data pointer (offset 0) and length (offset 8). Indexing and
// slicing check their bounds at run time and call the runtime's error routines, which end
// the program; the unsigned comparisons also catch negative values.
#include "ir/lower.h"

namespace sop {

namespace {
TypeId elementOf(TypeId t) { return typeAt(t).elem; }

void callRuntimeError(const char* routine, const std::vector<Temp>& args) {
  emitCall(kNoTemp, routine, kNoTemp, false, kNoType, args);
}
}  // namespace

SliceParts sliceParts(Temp address, TypeId sliceType) {
  Temp data = emitLoad(referenceTo(elementOf(sliceType)), address);
  Temp lengthAddress = emitOffset(referenceTo(kInteger), address, 8);
  return {data, emitLoad(kInteger, lengthAddress)};
}

Temp makeSlice(Temp data, Temp length, TypeId sliceType) {
  Temp r = variableAddress(newHiddenLocal(sliceType, "조각"));
  emitStore(r, data, referenceTo(elementOf(sliceType)));
  Temp lengthAddress = emitOffset(referenceTo(kInteger), r, 8);
  emitStore(lengthAddress, length, kInteger);
  return r;
}

void emitIndexCheck(Temp index, Temp length) {
  const char* ok = newLabel("범위");
  const char* bad = newLabel("범위밖");
  Temp inside = emitCompare(IrOperation::Ult, index, length, kInteger);
  emitBranch(inside, ok, bad);
  emitLabel(bad);
  callRuntimeError("__솝_범위오류", {index, length});
  emitJump(ok);
  emitLabel(ok);
}

Temp sliceElementAddress(NodeId id) {
  const Node& n = node(id);
  SliceParts s = sliceParts(lowerExpr(n.child1), node(n.child1).checkedType);
  Temp index = widen64(lowerExpr(n.child2));
  emitIndexCheck(index, s.length);
  TypeId element = n.checkedType;
  return emitElementAddress(referenceTo(element), s.data, index, typeSize(element));
}

Temp lowerSliceExpr(NodeId id) {
  const Node& n = node(id);
  TypeId baseType = node(n.child1).checkedType;
  TypeId element = elementOf(n.checkedType);
  Temp data;
  Temp length = kNoTemp;
  if (isKind(baseType, TypeKind::Array)) {
    data = lowerExpr(n.child1);
    length = emitConst(kInteger, typeAt(baseType).length);
  } else if (isKind(baseType, TypeKind::Slice)) {
    SliceParts s = sliceParts(lowerExpr(n.child1), baseType);
    data = s.data;
    length = s.length;
  } else {
    data = lowerExpr(n.child1);  // a reference: no length to check against
  }
  Temp lo = n.child2 >= 0 ? lowerExpr(n.child2) : emitConst(kInteger, 0);
  Temp hi = n.child3 >= 0 ? lowerExpr(n.child3) : length;
  const char* ok = newLabel("조각");
  const char* bad = newLabel("조각밖");
  Temp ordered = emitCompare(IrOperation::Ule, lo, hi, kInteger);
  if (length == kNoTemp) {
    // Made before the branch, so that the error call after `bad` finds it defined.
    length = emitConst(kInteger, -1);
    emitBranch(ordered, ok, bad);
  } else {
    const char* mid = newLabel("조각중");
    emitBranch(ordered, mid, bad);
    emitLabel(mid);
    Temp inside = emitCompare(IrOperation::Ule, hi, length, kInteger);
    emitBranch(inside, ok, bad);
  }
  emitLabel(bad);
  callRuntimeError("__솝_조각오류", {lo, hi, length});
  emitJump(ok);
  emitLabel(ok);
  Temp start = emitElementAddress(referenceTo(element), data, lo, typeSize(element));
  Temp count = emitBinary(kInteger, IrOperation::Sub, hi, lo);
  return makeSlice(start, count, n.checkedType);
}

}  // namespace sop
