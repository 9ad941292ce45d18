// The verifier finds each kind of fault it is meant to catch, and accepts sound IR.
#include <gtest/gtest.h>

#include <functional>

#include "checker/symbols.h"
#include "checker/types.h"
#include "ir/ir.h"
#include "platform/fresh_start.h"

namespace sop {
namespace {

struct FaultCase {
  const char* what;
  std::function<void()> build;  // fills the current function, without the final 반환
  const char* expectedPart;     // a part of the fault text; "" for sound IR
  // Cleared only by the cases that test the ending itself.
  bool endWithReturn = true;
};

// The parameter is an index into faultCases(), so a case added to that list is run and named
// without further changes.
class IrVerify : public ::testing::TestWithParam<int> {};

// Also called while the tests are being registered, before any reset. The tables may therefore be
// touched only inside the `build` lambdas, which run once the function is open.
std::vector<FaultCase> faultCases() {
  return {
      {"sound",
       [] {
         // r is written only on the 참 path but read after 끝, where both paths meet. The verifier
         // accepts this: a definition earlier in the instruction list is enough, even if a branch
         // can skip it.
         Temp a = emitConst(kInteger, 1);
         Temp r = newTemp(kInteger);
         const char* yes = newLabel("참");
         const char* end = newLabel("끝");
         emitBranch(a, yes, end);
         emitLabel(yes);
         emitCopy(r, a);
         emitLabel(end);
         emitCall(kNoTemp, "g", kNoTemp, false, kNoType, {a, r});
       },
       ""},
      {"use before definition",
       [] {
         // The temp does get a definition, but after its use, so the order alone is at fault.
         Temp later = newTemp(kInteger);
         emitNegate(kInteger, later);
         emitCopy(later, emitConst(kInteger, 0));
       },
       "정의 전에"},
      {"temp out of range", [] { emitNegate(kInteger, Temp{7}); }, "없습니다"},
      {"undefined argument",
       [] {
         Temp a = newTemp(kInteger);
         emitCall(kNoTemp, "g", kNoTemp, false, kNoType, {a});
       },
       "인자의 임시값"},
      {"label defined twice",
       [] {
         // Written out by hand, since newLabel would number the two differently.
         emitLabel(".f.끝1");
         emitLabel(".f.끝1");
       },
       "두 번"},
      {"jump to a missing label", [] { emitJump(".f.없음1"); }, "정의되지 않은 라벨"},
      {"branch to a missing label",
       [] {
         Temp a = emitConst(kBool, 1);
         // Defines the first target, leaving the second as the only fault.
         emitLabel(".f.참1");
         emitBranch(a, ".f.참1", ".f.없음2");
       },
       "분기"},
      {"no final return", [] { emitConst(kInteger, 1); }, "반환으로 끝나지", false},
      {"final return with a value", [] { emitReturn(emitConst(kInteger, 1)); }, "반환으로 끝나지",
       false},
      {"result on an instruction without one",
       [] {
         Temp a = emitConst(kInteger, 1);
         emitStore(a, a, kInteger);
         // emitStore gives no way to set a result, so it is forced onto the finished instruction.
         currentFunction().instrs.back().dest = a;
       },
       "결과가 없는 명령"},
      {"address of a variable that is not a local",
       [] {
         // The symbol exists but is never added to the function's `locals`.
         SymbolId stray = newSymbol(SymbolKind::Variable, "떠돌이", kInteger);
         emitLocalAddress(referenceTo(kInteger), stray);
       },
       "지역 목록에 없습니다"},
      {"call beyond the argument pool",
       [] {
         emitCall(kNoTemp, "g", kNoTemp, false, kNoType, {});
         // The call is emitted without arguments and then pointed at entry 100 of a pool that has
         // none.
         currentFunction().instrs.back().argStart = 100;
         currentFunction().instrs.back().argCount = 1;
       },
       "인자 목록 밖"},
  };
}

TEST_P(IrVerify, Case) {
  resetCompilerState();
  FaultCase c = faultCases()[GetParam()];
  beginFunction(newSymbol(SymbolKind::Function, "f", functionType({}, kNoType, false)), "f");
  c.build();
  if (c.endWithReturn) emitReturn(kNoTemp);
  endFunction();
  std::string fault = verifyModule();
  // Sound IR needs its own check: find("") succeeds in every text, so the test below would accept
  // any fault.
  if (c.expectedPart[0] == 0)
    EXPECT_EQ(fault, "") << c.what;
  else
    EXPECT_NE(fault.find(c.expectedPart), std::string::npos) << c.what << ": " << fault;
}

INSTANTIATE_TEST_SUITE_P(Faults, IrVerify,
                         ::testing::Range(0, static_cast<int>(faultCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = faultCases()[info.param].what;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so `what` must hold nothing else but spaces and be unique.
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// Labels are unique in the whole program, not only in their function.
TEST(IrVerifyModule, SameLabelInTwoFunctions) {
  resetCompilerState();
  for (const char* name : {"f", "g"}) {
    beginFunction(newSymbol(SymbolKind::Function, name, functionType({}, kNoType, false)), name);
    emitLabel(".공통.끝1");
    emitReturn(kNoTemp);
    endFunction();
  }
  EXPECT_NE(verifyModule().find("두 번"), std::string::npos);
  // The second function passes on its own; only the check across the module sees the repeated
  // label.
  EXPECT_EQ(verifyFunction(irModule().functions[1]), "");
}

}  // namespace
}  // namespace sop
