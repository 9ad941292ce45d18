// The lowering of the checked syntax tree into the IR, shared by lower_module.cpp,
// lower_expr.cpp, lower_call.cpp, lower_convert.cpp and lower_stmt.cpp. Only this stage
// includes it; the driver uses lowerModule from ir.h.
#pragma once
#include "checker/conversions.h"
#include "ir/ir.h"
#include "parser/node.h"

namespace sop {

// ---- Module and functions ----

void lowerFunction(SymbolId function);
// The module's externs, globals and entry symbol, with no function yet; and the end of its
// lowering, which gives back the scratch buffers.
void beginModule();
void endModule();
// Declares a Local variable "__<base><n>" of type T in the current function.
SymbolId newHiddenLocal(TypeId type, const char* base);
// The string-table index of a literal's text; a program beyond the table's size is reported
// at `node`.
int64_t internLiteral(std::string_view text, NodeId node);

// ---- Expressions ----

// The temp holding the expression's value (its address for arrays and aggregates), or -1
// for an expression without a value.
Temp lowerExpr(NodeId expr);
// A 참거짓 temp for an expression of any scalar type.
Temp lowerCondition(NodeId expr);
Temp lvalueAddress(NodeId expr);
Temp variableAddress(SymbolId variable);
// `t` itself when its type is a 64-bit integer, else a new 정수 by sext or zext.
Temp widen64(Temp t);
struct SliceParts {
  Temp data;
  Temp length;
};
SliceParts sliceParts(Temp address, TypeId sliceType);
Temp makeSlice(Temp data, Temp length, TypeId sliceType);
// The 이항 operation name for a source operator ("+", "<<", ...) on values of `type`.
IrOperation arithmeticName(const char* op, TypeId type);

Temp lowerCall(NodeId call);
Temp lowerCast(NodeId cast);
Temp lowerBinary(NodeId binary);
// s[i] on a slice, with its bounds check; the element's address.
Temp sliceElementAddress(NodeId index);
// x[lo:hi], with its bounds checks; the address of a new slice value.
Temp lowerSliceExpr(NodeId slice);
Temp lowerTry(NodeId expr);
Temp lowerErrorConstruction(NodeId call);
Temp lowerOrElse(NodeId binary);
// The address the caller passed in "__결과" (지역주소 of the parameter, then 적재).
Temp callerResultAddress();

// ---- The checked build (--검사) ----

// Appends `if !(index <u length) __솝_범위오류(index, length)`: also the check of slice indexing.
void emitIndexCheck(Temp index, Temp length);
// 이항 `name` of a and b; in the checked build, a signed 64-bit add, sub or mul that overflows
// is reported through __솝_정수넘침 instead of wrapping.
Temp emitArithmetic(TypeId type, IrOperation name, Temp a, Temp b);

// ---- Statements ----

void lowerBlock(NodeId block);
void lowerStatement(NodeId stmt);

// ---- Type facts the lowering asks often ----

// Arrays, structs, slices and results live in memory; their temps hold addresses.
inline bool isMemoryResident(TypeId t) {
  return typeAt(t).kind == TypeKind::Array || isAggregate(t);
}
// The type of the temp that holds a value of type T.
inline TypeId valueTempType(TypeId t) { return isMemoryResident(t) ? referenceTo(t) : t; }
inline bool isKind(TypeId t, TypeKind kind) { return t >= 0 && typeAt(t).kind == kind; }

}  // namespace sop
