// Which types an integer literal fits: the range check that reports, and the quiet test
// that picks the type in which a literal operand is checked.
#include "checker/types.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

// Both entry points share the same width tests: checkIntLiteral reports a value that does not fit,
// while literalFits returns kNoType so that the caller can check the literal without an expected
// type. At 8 bits the signed limit is 128, giving -128 to 127.
bool fitsSigned(int64_t value, int64_t bits) {
  if (bits >= 64) return true;
  int64_t limit = int64_t{1} << (bits - 1);
  return value >= -limit && value <= limit - 1;
}

// At 8 bits the maximum is 256 - 1 = 255. Width 64 is answered before the shift, since shifting a
// 64-bit value by 64 is undefined.
bool fitsUnsigned(int64_t value, int64_t bits) {
  if (value < 0) return false;
  return bits >= 64 || value <= (int64_t{1} << bits) - 1;
}

bool isUnsigned64(TypeId t) { return isInteger(t) && !typeSigned(t) && typeBits(t) == 64; }

}  // namespace

void checkIntLiteral(int64_t value, bool isWide, TypeId t, NodeId at) {
  if (isInteger(t)) {
    if (isWide) {
      // A wide literal fits no integer type but the unsigned 64-bit one, so `value` is not
      // consulted, and the message quotes the source text instead.
      if (isUnsigned64(t)) return;
      const char* written = node(at).text ? node(at).text : "";
      errorAtNode(at, "리터럴 %s이(가) '%s' 범위를 넘습니다", written, typeName(t).c_str());
    }
    bool fits = typeSigned(t) ? fitsSigned(value, typeBits(t)) : fitsUnsigned(value, typeBits(t));
    if (!fits) {
      errorAtNode(at, "리터럴 %s이(가) '%s' 범위를 넘습니다",
                  formatText("%lld", static_cast<long long>(value)).c_str(), typeName(t).c_str());
    }
    return;
  }
  if (isFloat(t)) return;
  if (isReference(t)) {
    if (value != 0 || isWide) errorAtNode(at, "참조에는 0(없음)만 넣을 수 있습니다");
    return;
  }
  errorAtNode(at, "정수를 '%s'에 넣을 수 없습니다", typeName(t).c_str());
}

TypeId literalFits(NodeId n, TypeId t) {
  if (t == kNoType || !isNumeric(t)) return kNoType;
  const Node& lit = node(n);
  // Operands other than integer literals get a numeric t back unchanged, as the type to expect.
  if (lit.kind != NodeKind::IntLit || isFloat(t)) return t;
  if (lit.flag1) return isUnsigned64(t) ? t : kNoType;
  bool fits = typeSigned(t) ? fitsSigned(lit.intValue, typeBits(t))
                            : fitsUnsigned(lit.intValue, typeBits(t));
  return fits ? t : kNoType;
}

}  // namespace sop
