// The call-index records and positions are formatted by hand for speed; they must come out
// byte for byte as the printf formats with their bounded buffers would make them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "check_harness.h"
#include "checker/call_index.h"

namespace sop::test {
namespace {

std::string printed(size_t buffer, const char* format, const std::string& a, const std::string& b) {
  std::string out(buffer, '\0');
  int n = std::snprintf(out.data(), buffer, format, a.c_str(), b.c_str());
  out.resize(std::min(static_cast<size_t>(n), buffer - 1));
  return out;
}

TEST(CallIndex, RecordsAreCutWhereTheirBufferEnds) {
  for (size_t length : {0, 10, 490, 500, 501, 502, 503, 600}) {
    std::string name(length, 'x');
    name += "하기";  // a cut may fall inside a character, as with vsnprintf
    resetCallIndex();
    recordCall(kNoNode, "정의 %s %s", "t.sop:1:1", name.c_str());
    ASSERT_EQ(callIndex().lines.size(), 1u);
    EXPECT_EQ(callIndex().lines[0], printed(512, "정의 %s %s", "t.sop:1:1", name)) << length;
  }
  resetCallIndex();
  const char* volatile missing = nullptr;  // what a caller might pass by mistake
  recordRisk("위험 %s %s(%s)", "t.sop:2:3", "f", missing);
  ASSERT_EQ(riskList().lines.size(), 1u);
  EXPECT_STREQ(riskList().lines[0], "위험 t.sop:2:3 f((null))");
  // A format with another conversion still goes through printf.
  resetCallIndex();
  recordCall(kNoNode, "호출 %s %d", "a", 42);
  EXPECT_STREQ(callIndex().lines[0], "호출 a 42");
}

TEST(CallIndex, PositionsNameTheFileWithoutItsFolders) {
  for (const std::string& path :
       {std::string("폴더/t.sop"), std::string("a\\b\\c.sop"), std::string("t.sop"),
        std::string(40, 'd') + "/" + std::string(70, 'f') + ".sop",
        std::string(58, 'g') + ".sop"}) {
    resetCompilerState();
    startLexer(path, "\n\n   [함수]는 { }\n");
    runLexer();
    currentPath = path;
    NodeId file = parseFile();
    NodeId decl = childAt(node(file).list2Start, 0);
    std::string name = path.substr(
        path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    std::string want(64, '\0');
    int n = std::snprintf(want.data(), 64, "%s:%lld:%lld", name.c_str(), 3LL, 4LL);
    want.resize(std::min(n, 63));
    EXPECT_EQ(positionText(decl), want) << path;
  }
}

}  // namespace
}  // namespace sop::test
