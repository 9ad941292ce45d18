// Implicit conversions: where a value of one type is put where another is wanted.
#pragma once
#include "checker/types.h"
#include "parser/node.h"

namespace sop {

// checkFlags bits recorded on expression nodes.
constexpr int64_t kReferenceArithmetic = 1;  // reference ± integer, the reference on the left
constexpr int64_t kReferenceDifference = 2;  // reference − reference, result 정수
constexpr int64_t kImplicitConversion = 4;   // a Cast made by coerce
constexpr int64_t kInterpolatedFormat = 8;   // a StringLit rewritten into a format text
constexpr int64_t kVariadicAccess = 16;      // 가변인자(i)
constexpr int64_t kErrorConstruction = 32;   // 오류(코드)
constexpr int64_t kArgumentsChecked = 64;    // the call's arguments were checked already

// Returns the expression to use in place of the checked `expr`: itself, or a conversion
// node to `t`. Errors start with `context` and are reported at `errorNode`.
NodeId coerce(NodeId expr, TypeId t, NodeId errorNode, const char* context);
// A conversion node to `t` around a checked expression, without any test.
NodeId makeConversion(NodeId expr, TypeId t);
// Rejects an 8- or 16-bit computation that is widened to `t` after it may have overflowed.
void checkWidening(NodeId expr, TypeId t);

}  // namespace sop
