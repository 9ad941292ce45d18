// Conversions, written ones and those the checker inserted: wrapping a value into a result,
// an array into a slice, and the scalar conversions by the kinds and widths of both types.
#include <cstring>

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

const char* extendName(const TypeRecord& source) { return source.isSigned ? "sext" : "zext"; }

// The conversion name for a scalar value of type `s` (arrays already taken as references)
// to `d`; "copy" when no bits change.
const char* conversionName(TypeId s, TypeId d, bool sourceIsArray) {
  const TypeRecord& from = typeAt(s);
  const TypeRecord& to = typeAt(d);
  bool bothRefs = from.kind == TypeKind::Reference && to.kind == TypeKind::Reference;
  bool funcAndRef = (from.kind == TypeKind::Function && to.kind == TypeKind::Reference) ||
                    (from.kind == TypeKind::Reference && to.kind == TypeKind::Function);
  bool arrayToRef = sourceIsArray && to.kind == TypeKind::Reference;
  if (typesEqual(s, d) || bothRefs || funcAndRef || arrayToRef) return "copy";
  if (from.kind == TypeKind::Integer && to.kind == TypeKind::Integer) {
    if (to.bits > from.bits) return extendName(from);
    if (to.bits < from.bits) return "trunc";
    return "copy";
  }
  if (from.kind == TypeKind::Integer && to.kind == TypeKind::Float)
    return from.isSigned ? "sitofp" : "uitofp";
  if (from.kind == TypeKind::Float && to.kind == TypeKind::Integer) return "fptosi";
  if (from.kind == TypeKind::Float && to.kind == TypeKind::Float)
    return to.bits > from.bits ? "fpext" : "fptrunc";
  // Reference or function values to integers and back.
  if (from.kind == TypeKind::Reference && to.kind == TypeKind::Integer && to.bits < 64)
    return "trunc";
  if (from.kind == TypeKind::Reference || from.bits == 64) return "copy";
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
  const char* name = conversionName(decayed, target, sourceIsArray);
  if (std::strcmp(name, "copy") == 0) {
    Temp r = newTemp(target);
    emitCopy(r, value);
    return r;
  }
  // Integer to float goes through a 64-bit integer.
  if (isKind(decayed, TypeKind::Integer) && isKind(target, TypeKind::Float)) value = widen64(value);
  return emitConvert(target, name, value);
}

}  // namespace sop
