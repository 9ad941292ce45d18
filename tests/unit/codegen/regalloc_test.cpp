// Operand folding, promotable locals, liveness and linear scan, on IR built by hand. Every
// allocation is also checked by the verifier: no register is shared by overlapping intervals.
#include "isel_fixture.h"

namespace sop::testing {
namespace {

class Regalloc : public CodegenTest {
 protected:
  // A call result: a value that nothing can fold.
  Temp fresh() {
    Temp t = newTemp(kInteger);
    emitCall(t, "GetTickCount64", kNoTemp, true, kNoType, {});
    return t;
  }
  // A call that uses v and nothing else (call arguments are never handed over in rax).
  void use(Temp v) { emitCall(kNoTemp, "Sleep", kNoTemp, true, kNoType, {v}); }

  void expectVerified() { EXPECT_EQ(verifyAllocation(), ""); }
};

// Which constants become immediates of their one user.
TEST_F(Regalloc, ImmediateFoldingRules) {
  enum Shape { Binary, BinaryA, Compare, Element, Store, Return, TwoUses, Wide };
  struct Case {
    const char* what;
    Shape shape;
    const char* name;
    int64_t value;
    bool folds;
  };
  const Case cases[] = {
      {"x + 5", Binary, "add", 5, true},
      {"5 + x: operand a", BinaryA, "add", 5, false},
      {"2^31 does not fit", Binary, "add", 2147483648ll, false},
      {"-2^31 fits", Binary, "sub", -2147483648ll, true},
      {"mul", Binary, "mul", -3, true},
      {"x / 3: multiply-high", Binary, "sdiv", 3, true},
      {"x % 3 unsigned", Binary, "urem", 3, true},
      {"x / 0 keeps the divide instruction", Binary, "udiv", 0, false},
      {"64-bit x / -1 keeps idiv, which faults on the minimum", Binary, "sdiv", -1, false},
      {"64-bit x % -1 likewise", Binary, "srem", -1, false},
      {"x / -2^63", Binary, "sdiv", INT64_MIN, true},
      {"shift by 63", Binary, "shl", 63, true},
      {"shift by 64", Binary, "ashr", 64, false},
      {"shift by -1", Binary, "lshr", -1, false},
      {"compare", Compare, "lt", 7, true},
      {"compare 2^31", Compare, "eq", 2147483648ll, false},
      {"index 5 of 8-byte elements", Element, nullptr, 5, true},
      {"index times size beyond 32 bits", Element, nullptr, 1ll << 29, false},
      {"stored value", Store, nullptr, -1, true},
      {"returned value beyond 32 bits", Return, nullptr, 1ll << 40, true},
      {"used twice", TwoUses, "add", 5, false},
      {"wide literal", Wide, nullptr, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t f = begin(saveText(std::string("접기 ") + c.what), {kInteger}, kInteger);
    Temp x = param(0);
    Temp k = kNoTemp;
    switch (c.shape) {
      case Binary:
        k = emitConst(kInteger, c.value);
        emitReturn(emitBinary(kInteger, operationNamed(c.name), x, k));
        break;
      case BinaryA:
        k = emitConst(kInteger, c.value);
        emitReturn(emitBinary(kInteger, operationNamed(c.name), k, x));
        break;
      case Compare:
        k = emitConst(kInteger, c.value);
        emitReturn(emitConvert(kInteger, IrOperation::Zext,
                               emitCompare(operationNamed(c.name), x, k, kInteger)));
        break;
      case Element: {
        SymbolId g = variable("g", arrayOf(kInteger, 4), StorageClass::Global);
        Temp base = emitGlobalAddress(referenceTo(kInteger), g);
        k = emitConst(kInteger, c.value);
        emitReturn(
            emitBinary(kInteger, IrOperation::Add, x,
                       emitLoad(kInteger, emitElementAddress(referenceTo(kInteger), base, k, 8))));
        break;
      }
      case Store: {
        SymbolId l = local("l", kInteger);
        Temp a = emitLocalAddress(referenceTo(kInteger), l);
        k = emitConst(kInteger, c.value);
        emitStore(a, k, kInteger);
        use(a);  // keeps the local in memory
        break;
      }
      case Return:
        k = emitConst(kInteger, c.value);
        emitReturn(k);
        break;
      case TwoUses:
        k = emitConst(kInteger, c.value);
        emitReturn(emitBinary(kInteger, operationNamed(c.name),
                              emitBinary(kInteger, operationNamed(c.name), x, k), k));
        break;
      case Wide:
        k = emitConst(kUnsignedInteger, c.value, true);
        emitReturn(emitBinary(kUnsignedInteger, IrOperation::Add, x, k));
        break;
    }
    end();
    compile(f);
    EXPECT_EQ(tempFacts(k).immFolded, c.folds);
    if (c.folds) {
      EXPECT_EQ(tempFacts(k).immValue, c.value);
    }
    expectVerified();
  }
}

TEST_F(Regalloc, FoldedImmediateIsEncodedInItsUser) {
  int64_t f = begin("더하기", {kInteger}, kInteger);
  emitReturn(emitBinary(kInteger, IrOperation::Add, param(0), emitConst(kInteger, 5)));
  end();
  std::string code = generate(f);
  EXPECT_NE(code.find("mov r10, rcx\nlea rax, [r10 + 5]\n"), std::string::npos) << code;

  int64_t g = begin("빼기", {kInteger}, kInteger);
  Temp five = emitConst(kInteger, 5);
  emitReturn(emitBinary(kInteger, IrOperation::Sub, five, param(0)));
  end();
  code = generate(g);
  // The constant is operand a: it is made by its own instruction. The parameter is read in its
  // register, without a copy.
  EXPECT_NE(code.find("mov r11d, 5\nmov rax, r11\nsub rax, r10\n"), std::string::npos) << code;
}

// Which locals may live in a register.
TEST_F(Regalloc, PromotableLocals) {
  // A plain local written and read through folded addresses.
  int64_t f = begin("보통", {}, kInteger);
  SymbolId plain = local("x", kInteger);
  storeLocal(plain, fresh());
  use(loadLocal(plain));
  end();
  compile(f);
  EXPECT_TRUE(localFacts(plain).promotable);
  EXPECT_GE(localFacts(plain).localIntReg, 0);

  // Its address passed to a call escapes.
  int64_t g = begin("탈출", {}, kInteger);
  SymbolId escaped = local("x", kInteger);
  storeLocal(escaped, fresh());
  use(emitLocalAddress(referenceTo(kInteger), escaped));
  end();
  compile(g);
  EXPECT_FALSE(localFacts(escaped).promotable);
  EXPECT_EQ(localFacts(escaped).localIntReg, -1);

  // Read once as 중간정수 through a pointer of another type.
  int64_t h = begin("다른타입", {}, kMidInteger);
  SymbolId punned = local("x", kInteger);
  storeLocal(punned, fresh());
  emitReturn(emitLoad(kMidInteger, emitLocalAddress(referenceTo(kMidInteger), punned)));
  end();
  compile(h);
  EXPECT_FALSE(localFacts(punned).promotable);

  // 긴정수 and 정수 are the same type: still promotable.
  int64_t k = begin("같은타입", {}, kInteger);
  SymbolId same = local("x", kInteger);
  storeLocal(same, fresh());
  emitReturn(emitLoad(kLongInteger, emitLocalAddress(referenceTo(kLongInteger), same)));
  end();
  compile(k);
  EXPECT_TRUE(localFacts(same).promotable);

  // A parameter of a variadic function stays in its home slot.
  int64_t v = begin("가변", {kInteger}, kInteger, true);
  use(param(0));
  use(param(0));
  end();
  compile(v);
  EXPECT_FALSE(localFacts(params_[0]).promotable);

  // A struct local never lives in a register.
  TypeId pair = newStruct("쌍", false);
  layoutStruct(pair, {addField("a", kInteger), addField("b", kInteger)});
  int64_t s = begin("묶음", {}, kInteger);
  SymbolId st = local("s", pair);
  use(emitLocalAddress(referenceTo(pair), st));
  end();
  compile(s);
  EXPECT_FALSE(localFacts(st).promotable);
}

// Eight integer values alive across a call at once and seven callee-saved registers: of
// equal weights, the interval that ends last is spilled, and the new value takes its register
// only if it ends earlier.
TEST_F(Regalloc, SpillsTheIntervalThatEndsLast) {
  for (bool newEndsFirst : {true, false}) {
    SCOPED_TRACE(newEndsFirst ? "new value ends first" : "new value ends last");
    int64_t f = begin(newEndsFirst ? "여덟1" : "여덟2", {});
    std::vector<Temp> v;
    for (int i = 0; i < 8; i++) v.push_back(fresh());
    fresh();  // a call inside every interval: only the callee-saved registers will do
    if (newEndsFirst) {
      for (int i = 7; i >= 0; i--) use(v[i]);  // v7 ends first, v0 last
    } else {
      for (int i = 0; i < 8; i++) use(v[i]);  // v7 ends last
    }
    end();
    compile(f);
    for (int i = 0; i < 7; i++) {
      bool spilled = newEndsFirst && i == 0;
      EXPECT_EQ(tempFacts(v[i]).tempIntReg, spilled ? -1 : intRegs[i]) << "v" << i;
    }
    EXPECT_EQ(tempFacts(v[7]).tempIntReg, newEndsFirst ? rbx : -1);
    EXPECT_EQ(codegenState.savedIntCount, 7);
    expectVerified();
  }
}

// One value's last use is instruction k, which defines the next: the instruction reads its
// operands before it writes its result, so the register is handed over.
TEST_F(Regalloc, LastUseHandsItsRegisterToTheResult) {
  int64_t f = begin("맞닿음", {});
  Temp a = fresh();
  Temp b = newTemp(kInteger);
  emitCall(b, "GetTickCount64", kNoTemp, true, kNoType, {a});  // a's last use, b's start
  use(b);
  end();
  compile(f);
  ASSERT_GE(tempFacts(a).tempIntReg, 0);
  ASSERT_GE(tempFacts(b).tempIntReg, 0);
  EXPECT_EQ(tempFacts(a).tempIntReg, tempFacts(b).tempIntReg);
  expectVerified();
}

// A value defined before a loop and used after it is live through the whole loop, back edge
// included, and keeps its register there.
TEST_F(Regalloc, LivenessCoversLoops) {
  int64_t f = begin("루프", {kInteger});
  Temp before = fresh();
  Temp i = emitConst(kInteger, 0);
  const char* head = newLabel("머리");
  const char* body = newLabel("몸");
  const char* done = newLabel("끝");
  emitLabel(head);
  int64_t headIndex = static_cast<int64_t>(currentFunction().instrs.size()) - 1;
  emitBranch(emitCompare(IrOperation::Lt, i, param(0), kInteger), body, done);
  emitLabel(body);
  std::vector<Temp> inside;
  for (int k = 0; k < 4; k++) inside.push_back(fresh());
  for (Temp t : inside) use(t);
  emitCopy(i, emitBinary(kInteger, IrOperation::Add, i, emitConst(kInteger, 1)));
  emitJump(head);
  int64_t jumpIndex = static_cast<int64_t>(currentFunction().instrs.size()) - 1;
  emitLabel(done);
  use(before);
  end();
  compile(f);
  const Candidate& c = codegenState.candidates[tempFacts(before).candIndex];
  EXPECT_LT(c.start, headIndex);
  EXPECT_GT(c.end, jumpIndex);
  // The loop counter, written twice, is live around the back edge too.
  const Candidate& counter = codegenState.candidates[tempFacts(i).candIndex];
  EXPECT_LE(counter.start, headIndex);
  EXPECT_GE(counter.end, jumpIndex);
  EXPECT_GE(tempFacts(before).tempIntReg, 0);
  expectVerified();
}

TEST_F(Regalloc, NothingAllocatedSavesNothing) {
  // Values handed over in rax and folded constants need no allocatable register.
  int64_t f = begin("없음", {}, kInteger);
  emitReturn(emitBinary(kInteger, IrOperation::Add, fresh(), emitConst(kInteger, 1)));
  end();
  std::string code = generate(f);
  EXPECT_EQ(codegenState.savedIntCount, 0);
  EXPECT_EQ(codegenState.savedXmmCount, 0);
  EXPECT_EQ(code.find("push rbx"), std::string::npos) << code;
  EXPECT_EQ(code.find("movups"), std::string::npos) << code;
}

// Floats live across calls are allocated on their own, over xmm6 to xmm15, and the registers
// used are saved and restored around the body.
TEST_F(Regalloc, FloatClassUsesTheXmmRegisters) {
  int64_t f = begin("실수들", {});
  std::vector<Temp> v;
  for (int i = 0; i < 11; i++) {
    Temp t = newTemp(kReal);
    emitCall(t, "실수원천", kNoTemp, false, kNoType, {});
    v.push_back(t);
  }
  emitCall(kNoTemp, "사이", kNoTemp, false, kNoType, {});  // every value lives across a call
  for (int i = 10; i >= 0; i--) emitCall(kNoTemp, "실수받기", kNoTemp, false, kNoType, {v[i]});
  end();
  std::string code = generate(f);
  EXPECT_EQ(codegenState.savedXmmCount, 10);
  EXPECT_EQ(codegenState.savedIntCount, 0);
  EXPECT_EQ(tempFacts(v[0]).tempXmmReg, -1);  // ends last: spilled for v10
  EXPECT_EQ(tempFacts(v[10]).tempXmmReg, xmm6);
  EXPECT_NE(code.find("movups xmmword ptr [rbp - 16], xmm6\n"), std::string::npos) << code;
  EXPECT_NE(code.find("movups xmm15, xmmword ptr [rbp - 160]\n"), std::string::npos) << code;
  expectVerified();
}

// The verifier itself reports a shared register.
TEST_F(Regalloc, VerifierReportsOverlap) {
  int64_t f = begin("검사", {});
  Temp a = fresh();
  Temp b = fresh();
  use(a);
  use(b);
  end();
  compile(f);
  expectVerified();
  codegenState.candidates[tempFacts(b).candIndex].regIndex =
      codegenState.candidates[tempFacts(a).candIndex].regIndex;
  EXPECT_NE(verifyAllocation().find("겹치는 구간"), std::string::npos);
}

// A larger function with branches, a loop, promoted locals and many values: the verifier
// finds no register shared by overlapping intervals.
TEST_F(Regalloc, VerifierAcceptsBusyFunction) {
  int64_t f = begin("바쁨", {kInteger, kInteger, kReal});
  std::vector<SymbolId> locals;
  for (int k = 0; k < 10; k++) {
    locals.push_back(local(saveText("v" + std::to_string(k)), k % 3 == 0 ? kReal : kInteger));
    if (k % 3 == 0)
      storeLocal(locals.back(), param(2));
    else
      storeLocal(locals.back(),
                 emitBinary(kInteger, IrOperation::Add, param(k % 2), emitConst(kInteger, k)));
  }
  const char* head = newLabel("머리");
  const char* body = newLabel("몸");
  const char* done = newLabel("끝");
  emitLabel(head);
  emitBranch(emitCompare(IrOperation::Lt, loadLocal(locals[1]), param(0), kInteger), body, done);
  emitLabel(body);
  for (int k = 1; k < 10; k++) {
    if (k % 3 == 0) {
      storeLocal(locals[k],
                 emitBinary(kReal, IrOperation::Fmul, loadLocal(locals[k]), loadLocal(locals[0])));
    } else {
      Temp x = loadLocal(locals[k]);
      Temp y = loadLocal(locals[k % 3 == 1 ? k + 1 : k - 1]);
      storeLocal(locals[k], emitBinary(kInteger, IrOperation::Xor, x, y));
    }
    use(fresh());
  }
  emitJump(head);
  emitLabel(done);
  for (SymbolId l : locals)
    if (!isFloat(symbolAt(l).type)) use(loadLocal(l));
  end();
  compile(f);
  EXPECT_GT(codegenState.savedIntCount, 0);
  EXPECT_GT(codegenState.savedXmmCount, 0);
  expectVerified();
}

}  // namespace
}  // namespace sop::testing

namespace sop::testing {
namespace {

class CallerSaved : public CodegenTest {};

// Values that no call clobbers take the caller-saved registers and nothing is pushed; a value
// alive across a call takes a callee-saved one; r9 and xmm2/xmm3, which carry arguments, hold
// nothing that a call reads or that arrives as a parameter.
TEST_F(CallerSaved, RegistersByCalls) {
  // Parameters 0 and 3 (r10 and their own r9); 1 and 2 (xmm4 and their own xmm2).
  int64_t f = begin("호출없음", {kInteger, kReal, kReal, kInteger}, kInteger);
  Temp sum = emitBinary(kInteger, IrOperation::Add, param(0), param(3));
  Temp product = emitBinary(kReal, IrOperation::Fmul, param(1), param(2));
  emitReturn(emitBinary(kInteger, IrOperation::Add, sum,
                        emitConvert(kInteger, IrOperation::Fptosi, product)));
  end();
  compile(f);
  EXPECT_EQ(codegenState.savedIntCount, 0);
  EXPECT_EQ(codegenState.savedXmmCount, 0);
  EXPECT_EQ(localFacts(params_[0]).localIntReg, r10);
  EXPECT_EQ(localFacts(params_[1]).localXmmReg, xmm4);
  EXPECT_EQ(localFacts(params_[2]).localXmmReg, xmm2);
  EXPECT_EQ(localFacts(params_[3]).localIntReg, r9);
  EXPECT_EQ(verifyAllocation(), "");

  int64_t g = begin("호출사이", {}, kInteger);
  Temp across = newTemp(kInteger);
  emitCall(across, "GetTickCount64", kNoTemp, true, kNoType, {});
  Temp argument = newTemp(kInteger);
  emitCall(argument, "GetTickCount64", kNoTemp, true, kNoType, {});
  emitCall(kNoTemp, "Sleep", kNoTemp, true, kNoType, {argument});  // ends at the call
  emitReturn(emitBinary(kInteger, IrOperation::Add, across, emitConst(kInteger, 1)));
  end();
  compile(g);
  EXPECT_EQ(tempFacts(across).tempIntReg, rbx);
  EXPECT_EQ(tempFacts(argument).tempIntReg, r10);
  EXPECT_EQ(codegenState.savedIntCount, 1);
  EXPECT_EQ(verifyAllocation(), "");
}

}  // namespace
}  // namespace sop::testing
