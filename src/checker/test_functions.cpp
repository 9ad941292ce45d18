// Tests: with --시험 every function whose name begins with 시험_ is a test that the generated
// runner calls without arguments, so its shape is checked at its declaration; the runner,
// not 시작하기, is what the start stub calls.
#include <cstring>

#include "checker/checker.h"
#include "checker/checking.h"
#include "platform/settings.h"

namespace sop {

const char* const kTestRunnerName = "__솝_시험시작";

bool isTestFunctionName(const char* name) {
  static constexpr char kPrefix[] = "시험_";
  return name && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0;
}

void checkTestShape(NodeId decl, size_t paramCount, TypeId ret) {
  const Node& n = node(decl);
  if (!testMode || !isTestFunctionName(n.text)) return;
  if (n.list2Count > 0) {
    errorAtNode(decl,
                "시험 함수 '%s'은(는) 제네릭입니다 — 시험은 매개변수 없이 '공허 결과'를 돌려주거나 "
                "아무것도 돌려주지 않습니다",
                n.text);
  }
  if (n.child2 == kNoNode) {
    errorAtNode(decl,
                "시험 함수 '%s'은(는) 외부 함수입니다 — 시험은 매개변수 없이 '공허 결과'를 "
                "돌려주거나 아무것도 돌려주지 않습니다",
                n.text);
  }
  if (paramCount > 0) {
    errorAtNode(decl,
                "시험 함수 '%s'에 매개변수가 있습니다 — 시험은 매개변수 없이 '공허 결과'를 "
                "돌려주거나 아무것도 돌려주지 않습니다",
                n.text);
  }
  bool voidResult = ret != kNoType && isResult(ret) && typeAt(ret).elem == kNoType;
  if (ret != kNoType && !voidResult) {
    errorAtNode(decl,
                "시험 함수 '%s'이(가) '%s'을(를) 돌려줍니다 — 시험은 매개변수 없이 '공허 결과'를 "
                "돌려주거나 아무것도 돌려주지 않습니다",
                n.text, typeName(ret).c_str());
  }
}

const char* entryFunctionName() { return testMode ? kTestRunnerName : "시작하기"; }

}  // namespace sop
