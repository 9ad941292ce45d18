// Which computations the loop rewrites move out of a loop, on functions built by hand: a
// counted loop over parameter p0 whose body adds `p1 <op> c` (or `c <op> p1`) to a local.
#include <cstring>

#include "codegen/loop_passes.h"
#include "isel_fixture.h"

namespace sop::testing {
namespace {

enum class Entry { Label, AlsoIntoBody };

struct LoopCase {
  const char* op;
  int64_t constant;
  bool constantFirst;  // c <op> p1: the divisor is the parameter
  bool withCall;       // the body also calls a function
  Entry entry;
  bool moves;
};

class LoopPasses : public CodegenTest {
 protected:
  // i = 0; .머리: i < p0 ? .몸 : .끝; .몸: 합 += p1 <op> c; i += 1; 점프 .머리; .끝:
  const IrFunction& build(const LoopCase& c) {
    int64_t f = begin("반복함수", {kInteger, kInteger});
    SymbolId i = local("i", kInteger), sum = local("합", kInteger);
    storeLocal(i, emitConst(kInteger, 0));
    storeLocal(sum, emitConst(kInteger, 0));
    if (c.entry == Entry::AlsoIntoBody) {
      emitBranch(param(1), ".몸", ".다음");
      emitLabel(".다음");
    }
    emitLabel(".머리");
    emitBranch(emitCompare(IrOperation::Lt, loadLocal(i), param(0), kInteger), ".몸", ".끝");
    emitLabel(".몸");
    Temp p1 = param(1), k = emitConst(kInteger, c.constant);
    Temp v = c.constantFirst ? emitBinary(kInteger, operationNamed(c.op), k, p1)
                             : emitBinary(kInteger, operationNamed(c.op), p1, k);
    storeLocal(sum, emitBinary(kInteger, IrOperation::Add, loadLocal(sum), v));
    if (c.withCall) emitCall(kNoTemp, "바깥", kNoTemp, false, kNoType, {});
    storeLocal(i, emitBinary(kInteger, IrOperation::Add, loadLocal(i), emitConst(kInteger, 1)));
    emitJump(".머리");
    emitLabel(".끝");
    end();
    return irModule().functions[f];
  }

  static int64_t find(const IrFunction& fn, IrOp op, const char* name) {
    for (int64_t k = 0; k < static_cast<int64_t>(fn.instrs.size()); k++) {
      const IrInstr& in = fn.instrs[k];
      const char* word = in.op == IrOp::이항 ? irOperationName(in.operation) : in.name;
      if (in.op == op && word && std::strcmp(word, name) == 0) return k;
    }
    return -1;
  }

  IrFunction copy_;
};

// Arithmetic that cannot fault moves; a division moves only by a constant other than 0 and -1;
// nothing moves out of a loop that calls, nor out of one that control can enter elsewhere
// than at its label.
TEST_F(LoopPasses, MovesOnlyWhatCannotFaultOutOfLoopsEnteredAtTheirLabel) {
  const LoopCase cases[] = {
      {"mul", 3, false, false, Entry::Label, true},
      {"xor", 5, false, false, Entry::Label, true},
      {"sdiv", 3, false, false, Entry::Label, true},
      {"srem", 7, false, false, Entry::Label, true},
      {"udiv", 10, false, false, Entry::Label, true},
      {"sdiv", 0, false, false, Entry::Label, false},
      {"sdiv", -1, false, false, Entry::Label, false},
      {"srem", -1, false, false, Entry::Label, false},
      {"sdiv", 3, true, false, Entry::Label, false},
      {"mul", 3, false, true, Entry::Label, false},
      {"mul", 3, false, false, Entry::AlsoIntoBody, false},
  };
  for (const LoopCase& c : cases) {
    SetUp();
    const IrFunction& lowered = build(c);
    const IrFunction& fn = improveFunction(lowered, copy_);
    int64_t head = find(fn, IrOp::라벨, ".머리");
    int64_t at = find(fn, IrOp::이항, c.op);
    ASSERT_GE(head, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(at < head, c.moves) << c.op << " " << c.constant << (c.constantFirst ? " first" : "")
                                  << (c.withCall ? " with a call" : "")
                                  << (c.entry == Entry::AlsoIntoBody ? " entered in its body" : "");
    // The lowered function itself is never changed.
    EXPECT_GT(find(lowered, IrOp::이항, c.op), find(lowered, IrOp::라벨, ".머리"));
  }
}

}  // namespace
}  // namespace sop::testing
