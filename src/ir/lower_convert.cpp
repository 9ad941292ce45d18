// Conversions, written ones and those the checker inserted: wrapping a value into a result,
// an array into a slice, and the scalar conversions by the kinds and widths of both types.
#include "ir/lower.h"

namespace sop {

namespace {

// A plain value becomes a successful result: error code 0, the value at offset 8.
Temp wrapInResult(Temp value, TypeId resultType) {
  TypeId valueType = typeAt(resultType).elem;
  Temp r = variableAddress(newHiddenLocal(resultType, "결과"));
  Temp zero = emitConst(kInteger, 0);
  emitStore(r, zero, kInteger);
  Temp field = emitOffset(referenceTo(valueType), r, 8);
  storeValue(field, value, valueType);
  return r;
}

IrOperation extendName(const TypeRecord& source) {
  return source.isSigned ? IrOperation::Sext : IrOperation::Zext;
}

// The conversion for a scalar value of type `s` (arrays already taken as references) to `d`;
// None when no bits change (a copy).
IrOperation conversionName(TypeId s, TypeId d, bool sourceIsArray) {
  const TypeRecord& from = typeAt(s);
  const TypeRecord& to = typeAt(d);
  bool bothRefs = from.kind == TypeKind::Reference && to.kind == TypeKind::Reference;
  bool funcAndRef = (from.kind == TypeKind::Function && to.kind == TypeKind::Reference) ||
                    (from.kind == TypeKind::Reference && to.kind == TypeKind::Function);
  bool arrayToRef = sourceIsArray && to.kind == TypeKind::Reference;
  if (typesEqual(s, d) || bothRefs || funcAndRef || arrayToRef) return IrOperation::None;
  if (from.kind == TypeKind::Integer && to.kind == TypeKind::Integer) {
    if (to.bits > from.bits) return extendName(from);
    if (to.bits < from.bits) return IrOperation::Trunc;
    return IrOperation::None;
  }
  if (from.kind == TypeKind::Integer && to.kind == TypeKind::Float)
    return from.isSigned ? IrOperation::Sitofp : IrOperation::Uitofp;
  if (from.kind == TypeKind::Float && to.kind == TypeKind::Integer) return IrOperation::Fptosi;
  if (from.kind == TypeKind::Float && to.kind == TypeKind::Float)
    return to.bits > from.bits ? IrOperation::Fpext : IrOperation::Fptrunc;
  // Reference or function values to integers and back.
  if (from.kind == TypeKind::Reference && to.kind == TypeKind::Integer && to.bits < 64)
    return IrOperation::Trunc;
  if (from.kind == TypeKind::Reference || from.bits == 64) return IrOperation::None;
  return extendName(from);
}

}  // namespace

Temp lowerCast(NodeId id) {
  const Node& n = node(id);
  TypeId target = n.checkedType;
  TypeId source = node(n.child1).checkedType;
  bool sourceIsArray = isKind(source, TypeKind::Array);
  if (isKind(target, TypeKind::Result) && !isKind(source, TypeKind::Result))
    return wrapInResult(lowerExpr(n.child1), target);
  if (sourceIsArray && isKind(target, TypeKind::Slice)) {
    Temp data = lowerExpr(n.child1);
    return makeSlice(data, emitConst(kInteger, typeAt(source).length), target);
  }
  Temp value = lowerExpr(n.child1);
  TypeId decayed = decay(source);
  IrOperation name = conversionName(decayed, target, sourceIsArray);
  if (name == IrOperation::None) {
    Temp r = newTemp(target);
    emitCopy(r, value);
    return r;
  }
  // Integer to float goes through a 64-bit integer.
  if (isKind(decayed, TypeKind::Integer) && isKind(target, TypeKind::Float)) value = widen64(value);
  return emitConvert(target, name, value);
}

}  // namespace sop
