// Whole programs built from hand-made IR, written as executables and run under Wine.
#include "isel_fixture.h"

namespace sop::testing {
namespace {

class Run : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!haveTool("wine")) GTEST_SKIP() << "wine is not installed";
  }
};

TEST_F(Run, ExitCodeIsTheResultOfTheEntry) {
  beginProgram();
  emitReturn(emitConst(kInteger, 42));
  end();
  RunResult r = buildAndRun();
  EXPECT_EQ(r.exitCode, 42) << r.output;
  if (getenv("SOP_DUMP")) printf("%s", disassemble(0, codeLength()).c_str());
}

}  // namespace
}  // namespace sop::testing
