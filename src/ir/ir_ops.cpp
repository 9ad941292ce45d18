#include "ir/ir.h"

#include "lexer/diagnostics.h"

namespace sop {

namespace {
constexpr IrOpInfo kOpInfo[kIrOpCount + 1] = {
    {"", IrResult::None, IrRead::None, IrRead::None, ""},  // 0 is not an opcode
#define SOP_IR_INFO(member, value, result, readsA, readsB, operands) \
  {#member, IrResult::result, IrRead::readsA, IrRead::readsB, operands},
    SOP_IR_OPS(SOP_IR_INFO)
#undef SOP_IR_INFO
};

// The table is indexed by value, so the X-macro rows must be in value order.
constexpr bool rowsInValueOrder() {
  int64_t expected = 1;
#define SOP_IR_CHECK(member, value, result, readsA, readsB, operands) \
  if (value != expected++) return false;
  SOP_IR_OPS(SOP_IR_CHECK)
#undef SOP_IR_CHECK
  return expected == kIrOpCount + 1;
}
static_assert(rowsInValueOrder(), "SOP_IR_OPS rows must be numbered 1..25 in order");
}  // namespace

const IrOpInfo& irOpInfo(IrOp op) {
  int64_t value = static_cast<int64_t>(op);
  if (value < 1 || value > kIrOpCount)
    internalError("IR 연산 번호가 잘못되었습니다: %lld", static_cast<long long>(value));
  return kOpInfo[value];
}

namespace {
constexpr const char* kOperationNames[] = {"",
#define SOP_IR_OPERATION_NAME(member, word) word,
                                           SOP_IR_OPERATIONS(SOP_IR_OPERATION_NAME)
#undef SOP_IR_OPERATION_NAME
};
}  // namespace

const char* irOperationName(IrOperation operation) {
  return kOperationNames[static_cast<uint8_t>(operation)];
}

bool isFloatOperation(IrOperation operation) {
  return (operation >= IrOperation::Fadd && operation <= IrOperation::Fshr) ||
         (operation >= IrOperation::Feq && operation <= IrOperation::Fge);
}

bool isIntegerDivision(IrOperation operation) {
  return operation >= IrOperation::Sdiv && operation <= IrOperation::Urem;
}

bool isIntegerShift(IrOperation operation) {
  return operation >= IrOperation::Shl && operation <= IrOperation::Ashr;
}

}  // namespace sop
