// Lowering of expressions: literals, names, element and field access, unary operators, the
// conditional operator, 크기 and 교체, and the dispatch by node kind. Calls, conversions,
// operators, slices and the result machinery have files of their own.
#include <bit>
#include <cstring>
#include <string>

#include "checker/real_literal.h"
#include "ir/lower.h"
#include "lexer/diagnostics.h"
#include "lexer/escapes.h"

namespace sop {

namespace {

uint64_t doubleBits(double d) { return std::bit_cast<uint64_t>(d); }

uint64_t floatBits(float f) { return std::bit_cast<uint32_t>(f); }

bool is32BitFloat(TypeId t) { return typeAt(t).bits == 32; }

Temp lowerIntLit(const Node& n) {
  if (isKind(n.checkedType, TypeKind::Float)) {
    // An integer literal where a float is expected stands for its value as that float.
    bool wide = n.flag1 != 0;
    if (is32BitFloat(n.checkedType)) {
      float f = wide ? static_cast<float>(static_cast<uint64_t>(n.intValue))
                     : static_cast<float>(n.intValue);
      return emitFloatConst(n.checkedType, floatBits(f));
    }
    double d = wide ? static_cast<double>(static_cast<uint64_t>(n.intValue))
                    : static_cast<double>(n.intValue);
    return emitFloatConst(n.checkedType, doubleBits(d));
  }
  return emitConst(n.checkedType, n.intValue, n.flag1 != 0);
}

Temp lowerRealLit(const Node& n) {
  double d = realLiteralValue(n.text);
  if (is32BitFloat(n.checkedType))
    return emitFloatConst(n.checkedType, floatBits(static_cast<float>(d)));
  return emitFloatConst(n.checkedType, doubleBits(d));
}

Temp lowerStringLit(NodeId id) {
  const Node& n = node(id);
  if (n.checkFlags & kInterpolatedFormat) return emitString(internLiteral(n.text2, id));
  return emitString(internLiteral(decodeStringLiteral(n.text), id));
}

// A value in memory is represented by its address; any other value is loaded from it.
Temp valueAt(Temp address, TypeId type) {
  if (isMemoryResident(type)) return address;
  return emitLoad(type, address);
}

Temp lowerName(const Node& n) {
  const Symbol& sym = symbolAt(n.symbol);
  switch (sym.kind) {
    case SymbolKind::Constant: return emitConst(n.checkedType, sym.enumValue);
    case SymbolKind::Function:
      if (sym.isExternal) return emitFunctionAddress(n.checkedType, sym.importName, true);
      return emitFunctionAddress(n.checkedType, sym.name, false);
    default: return valueAt(variableAddress(n.symbol), sym.type);
  }
}

Temp lowerUnary(const Node& n) {
  if (std::strcmp(n.text, "&") == 0) return lvalueAddress(n.child1);
  Temp a = lowerExpr(n.child1);
  if (std::strcmp(n.text, "-") == 0) return emitNegate(n.checkedType, a);
  if (std::strcmp(n.text, "~") == 0) return emitComplement(n.checkedType, a);
  return emitLogicalNot(a, decay(node(n.child1).checkedType));
}

// c ? x : y writes one temp on both paths.
Temp lowerConditional(const Node& n) {
  Temp k = lowerCondition(n.child1);
  const char* yes = newLabel("참");
  const char* no = newLabel("거짓");
  const char* end = newLabel("끝");
  Temp r = newTemp(valueTempType(n.checkedType));
  emitBranch(k, yes, no);
  emitLabel(yes);
  emitCopy(r, lowerExpr(n.child2));
  emitJump(end);
  emitLabel(no);
  emitCopy(r, lowerExpr(n.child3));
  emitLabel(end);
  return r;
}

Temp lowerSwap(const Node& n) {
  emitSwap(n.text, lowerExpr(n.child2));
  return kNoTemp;
}

}  // namespace

Temp variableAddress(SymbolId variable) {
  const Symbol& sym = symbolAt(variable);
  TypeId type = sym.type;
  if (sym.storage == StorageClass::Param && isAggregate(type)) {
    // The slot of an aggregate parameter holds the address of the caller's copy.
    TypeId ref = referenceTo(type);
    return emitLoad(ref, emitLocalAddress(referenceTo(ref), variable));
  }
  if (sym.storage == StorageClass::Local || sym.storage == StorageClass::Param)
    return emitLocalAddress(referenceTo(type), variable);
  return emitGlobalAddress(referenceTo(type), variable);
}

Temp widen64(Temp t) {
  const TypeRecord& r = typeAt(tempType(t));
  if (r.kind == TypeKind::Integer && r.bits == 64) return t;
  return emitConvert(kInteger, r.isSigned ? IrOperation::Sext : IrOperation::Zext, t);
}

Temp lvalueAddress(NodeId id) {
  const Node& n = node(id);
  switch (n.kind) {
    case NodeKind::Cast:
      if (n.checkFlags & kImplicitConversion) return lvalueAddress(n.child1);
      break;
    case NodeKind::Name: return variableAddress(n.symbol);
    case NodeKind::Index: {
      // An assignment's target is reached without lowerExpr: its checks belong to the index.
      SourceNodeScope at(id);
      if (isKind(node(n.child1).checkedType, TypeKind::Slice)) return sliceElementAddress(id);
      Temp base = lowerExpr(n.child1);
      Temp index = widen64(lowerExpr(n.child2));
      // A fixed-size array knows its length; a reference does not.
      TypeId arrayType = node(n.child1).checkedType;
      if (irState.runtimeChecks && isKind(arrayType, TypeKind::Array))
        emitIndexCheck(index, emitConst(kInteger, typeAt(arrayType).length));
      return emitElementAddress(referenceTo(n.checkedType), base, index, typeSize(n.checkedType));
    }
    case NodeKind::Member: {
      Temp base = lowerExpr(n.child1);
      const FieldEntry& field = fieldAt(n.detail);
      return emitOffset(referenceTo(field.type), base, field.offset);
    }
    default: break;
  }
  // The checker admits no other target; an rvalue's temp is the best address there is.
  return lowerExpr(id);
}

Temp lowerCondition(NodeId id) {
  TypeId type = decay(node(id).checkedType);
  Temp value = lowerExpr(id);
  if (type == kBool) return value;
  Temp zero = emitConst(type, 0);
  return emitCompare(IrOperation::Ne, value, zero, type);
}

Temp lowerExpr(NodeId id) {
  const Node& n = node(id);
  SourceNodeScope at(id);
  switch (n.kind) {
    case NodeKind::IntLit: return lowerIntLit(n);
    case NodeKind::RealLit: return lowerRealLit(n);
    case NodeKind::CharLit:
    case NodeKind::BoolLit: return emitConst(n.checkedType, n.intValue);
    case NodeKind::NullLit: return emitConst(n.checkedType, 0);
    case NodeKind::StringLit: return lowerStringLit(id);
    case NodeKind::Name: return lowerName(n);
    case NodeKind::Index:
    case NodeKind::Member: return valueAt(lvalueAddress(id), n.checkedType);
    case NodeKind::Slice: return lowerSliceExpr(id);
    case NodeKind::GenericFuncRef:
      return emitFunctionAddress(n.checkedType, symbolAt(n.symbol).name, false);
    case NodeKind::Call:
    case NodeKind::VerbCall: return lowerCall(id);
    case NodeKind::Unary: return lowerUnary(n);
    case NodeKind::Binary: return lowerBinary(id);
    case NodeKind::Conditional: return lowerConditional(n);
    case NodeKind::Cast: return lowerCast(id);
    case NodeKind::Swap: return lowerSwap(n);
    case NodeKind::SizeOf: return emitConst(kInteger, typeSize(TypeId{n.detail}));
    case NodeKind::Try: return lowerTry(id);
    default:
      // The checker lets no other kind through; going on would leave a use without a value.
      internalError("IR로 옮길 수 없는 식입니다: %s", nodeKindName(n.kind));
  }
}

}  // namespace sop
