// Frame layout, prologue and epilogue, parameters and calls, decoded by llvm-objdump.
#include "isel_fixture.h"

namespace sop::testing {
namespace {

class Frame : public CodegenTest {};

TEST_F(Frame, EmptyFunctionHasOnlyTheOutgoingArea) {
  int64_t f = begin("빈", {});
  end();
  EXPECT_EQ(generate(f),
            "push rbp\n"
            "mov rbp, rsp\n"
            "sub rsp, 32\n"
            "mov eax, 0\n"
            "mov rsp, rbp\n"
            "pop rbp\n"
            "ret\n");
  EXPECT_EQ(codegenState.frameSize, 32);
}

}  // namespace
}  // namespace sop::testing
