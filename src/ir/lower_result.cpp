// Result values: the error code (정수) at offset 0 and, unless the type is 공허 결과, the value
// at offset 8; code 0 means success. 오류(...), 시도 and 혹은 are lowered here.
#include "ir/lower.h"

namespace sop {

namespace {
struct CodeTest {
  Temp code;     // the result's error code
  Temp success;  // 참거짓: the code is 0
};

CodeTest testErrorCode(Temp result) {
  Temp code = emitLoad(kInteger, result);
  Temp zero = emitConst(kInteger, 0);
  return {code, emitCompare(IrOperation::Eq, code, zero, kInteger)};
}
}  // namespace

Temp callerResultAddress() {
  const IrFunction& f = currentFunction();
  Temp slot = variableAddress(f.resultLocal);
  return emitLoad(symbolAt(f.resultLocal).type, slot);
}

// 오류(code): only the error code is written; the value field stays as it is.
Temp lowerErrorConstruction(NodeId id) {
  const Node& n = node(id);
  Temp r = variableAddress(newHiddenLocal(n.checkedType, "결과"));
  emitStore(r, lowerExpr(childAt(n.list2Start, 0)), kInteger);
  return r;
}

// 시도 x: on an error the code goes to the caller's result and the function returns.
Temp lowerTry(NodeId id) {
  const Node& n = node(id);
  Temp q = lowerExpr(n.child1);
  CodeTest test = testErrorCode(q);
  const char* ok = newLabel("성공");
  const char* fail = newLabel("실패");
  emitBranch(test.success, ok, fail);
  emitLabel(fail);
  emitStore(callerResultAddress(), test.code, kInteger);
  emitReturn(kNoTemp);
  emitLabel(ok);
  TypeId valueType = typeAt(node(n.child1).checkedType).elem;
  if (valueType < 0) return kNoTemp;  // 공허 결과
  Temp value = emitOffset(referenceTo(valueType), q, 8);
  if (isMemoryResident(valueType)) return value;
  return emitLoad(valueType, value);
}

// r 혹은 y: the value of r when it holds no error, else y, which is evaluated only then.
Temp lowerOrElse(NodeId id) {
  const Node& n = node(id);
  Temp q = lowerExpr(n.child1);
  Temp success = testErrorCode(q).success;
  const char* valueLabel = newLabel("혹은값");
  const char* defaultLabel = newLabel("혹은기본");
  const char* endLabel = newLabel("혹은끝");
  TypeId valueType = typeAt(node(n.child1).checkedType).elem;
  Temp field = emitOffset(referenceTo(valueType), q, 8);
  if (isAggregate(valueType)) {
    Temp r = variableAddress(newHiddenLocal(valueType, "혹은"));
    emitBranch(success, valueLabel, defaultLabel);
    emitLabel(valueLabel);
    emitCopyMemory(r, field, typeSize(valueType));
    emitJump(endLabel);
    emitLabel(defaultLabel);
    emitCopyMemory(r, lowerExpr(n.child2), typeSize(valueType));
    emitLabel(endLabel);
    return r;
  }
  Temp r = newTemp(valueType);
  emitBranch(success, valueLabel, defaultLabel);
  emitLabel(valueLabel);
  emitCopy(r, emitLoad(valueType, field));
  emitJump(endLabel);
  emitLabel(defaultLabel);
  emitCopy(r, lowerExpr(n.child2));
  emitLabel(endLabel);
  return r;
}

}  // namespace sop
