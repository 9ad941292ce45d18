// The node pool and child runs, file indices and diagnostics at nodes, and whole files
// (the standard library among them) parsed in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "parse_test_util.h"

namespace sop {
namespace {

TEST(SyntaxTree, EmptyFileHasEmptyRuns) {
  initParser();
  NodeId file = test::parseSource("  (* 주석만 *)\n");
  const Node& n = node(file);
  EXPECT_EQ(n.kind, NodeKind::SourceFile);
  EXPECT_EQ(n.listCount, 0);
  EXPECT_EQ(n.list2Count, 0);
  EXPECT_EQ(n.line, 2);  // the end-of-file token is its first token
  EXPECT_EQ(n.column, 1);
  EXPECT_EQ(n.fileIndex, 0);
}

// The inner block is parsed while the outer one is still collecting statements, so its children
// must not land in the middle of the outer run.
TEST(SyntaxTree, NestedRunsDoNotInterleave) {
  initParser();
  NodeId file = test::parseSource("[f]는 { a를 쓰다. { b를 쓰다. c를 쓰다. } d를 쓰다. }");
  const Node& f = node(file);
  // list2Start leads to the file's declarations, and child2 of the function is its body block.
  const Node& outer = node(node(childAt(f.list2Start, 0)).child2);
  ASSERT_EQ(outer.listCount, 3);
  const Node& inner = node(childAt(outer.listStart, 1));
  ASSERT_EQ(inner.kind, NodeKind::Block);
  ASSERT_EQ(inner.listCount, 2);
  // Runs are half-open and may touch: an outer run at 2 with count 3 covers 2 to 4, so an inner
  // run of two may start at 0 or at 5.
  bool apart = inner.listStart + inner.listCount <= outer.listStart ||
               outer.listStart + outer.listCount <= inner.listStart;
  EXPECT_TRUE(apart);
  // Source order within each run.
  auto firstArg = [](NodeId statement) {
    // A statement's child1 is the call, and child1 of the call's first argument is the name whose
    // text is compared.
    const Node& call = node(node(statement).child1);
    return std::string(node(node(childAt(call.listStart, 0)).child1).text);
  };
  EXPECT_EQ(firstArg(childAt(outer.listStart, 0)), "a");
  EXPECT_EQ(firstArg(childAt(outer.listStart, 2)), "d");
  EXPECT_EQ(firstArg(childAt(inner.listStart, 0)), "b");
  EXPECT_EQ(firstArg(childAt(inner.listStart, 1)), "c");
}

// No initParser runs between the three parses, so type names and file indices carry over from one
// to the next.
TEST(SyntaxTree, FilesGetIndicesAndKeepTypeNames) {
  initParser();
  NodeId first = test::parseSource("묶음 점은 정수 x.\n정수 a.", "a.sop");
  NodeId second = test::parseSource("점 b.", "b.sop");  // 점 is a type from the first file
  NodeId again = test::parseSource("정수 c.", "a.sop");
  EXPECT_EQ(node(childAt(node(first).list2Start, 1)).fileIndex, 0);
  EXPECT_EQ(node(childAt(node(second).list2Start, 0)).fileIndex, 1);
  EXPECT_EQ(node(childAt(node(again).list2Start, 0)).fileIndex, 0);
  // Three parses but two paths: a.sop gets its old index 0 back instead of a new entry.
  ASSERT_EQ(sourceFilePaths().size(), 2u);
  EXPECT_EQ(sourceFilePaths()[1], "b.sop");
  EXPECT_EQ(node(node(childAt(node(second).list2Start, 0)).child1).kind, NodeKind::NamedType);
}

TEST(SyntaxTree, ErrorAtNodeNamesTheNodesFile) {
  initParser();
  NodeId first = test::parseSource("정수 a.", "lib/a.sop");
  // Parsing a second file makes main.sop the latest one, so the expected lib/a.sop below can only
  // come from the node itself.
  test::parseSource("\n\n   정수 b.", "main.sop");
  NodeId decl = childAt(node(first).list2Start, 0);
  try {
    errorAtNode(decl, "'%s' 오류 %d", "a", 7);
    FAIL();
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.text, "lib/a.sop:1:1: 오류: 'a' 오류 7\n");
    EXPECT_EQ(fatal.exitCode, 1);
  }
  try {
    // Without a node there is no position, so the message falls back to the file parsed last, at
    // 0:0.
    errorAtNode(kNoNode, "없음");
    FAIL();
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.text, "main.sop:0:0: 오류: 없음\n");
  }
  try {
    // The node count is one past the last valid id. The lookup must end with exit code 2, unlike
    // the 1 of a source error.
    node(NodeId{nodeCount()});
    FAIL();
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.exitCode, 2);
  }
}

TEST(SyntaxTree, NodeKindNames) {
  EXPECT_STREQ(nodeKindName(NodeKind::SourceFile), "SourceFile");
  EXPECT_STREQ(nodeKindName(NodeKind::Swap), "Swap");
  EXPECT_STREQ(nodeKindName(static_cast<NodeKind>(51)), "?");
}

TEST(SyntaxTree, InitParserForgetsEverything) {
  initParser();
  test::parseSource("묶음 점은 정수 x.\n[T 값을 보이다(T)]는 { }");
  // Shows that the name was registered, so its absence after the second initParser proves the
  // reset.
  EXPECT_TRUE(isTypeName("점"));
  initParser();
  EXPECT_EQ(nodeCount(), 0);
  EXPECT_FALSE(isTypeName("점"));
  EXPECT_FALSE(isGenericFunction("보이다"));
  EXPECT_TRUE(sourceFilePaths().empty());
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, so
// the caller checks that it exists first.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SyntaxTree, StandardLibraryParses) {
  auto path = std::filesystem::path(__FILE__).parent_path() / "../../../표준/기본.sop";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  std::string source = readFile(path);
  initParser();
  // Stays in place unless a FatalExit replaces it, so a failing comparison prints the parser's own
  // diagnostic.
  std::string error = "no error";
  try {
    test::parseSource(source, "표준/기본.sop");
  } catch (const FatalExit& fatal) {
    error = fatal.text;
  }
  EXPECT_EQ(error, "no error");
}

TEST(SyntaxTree, ProgramWithEveryConstructParses) {
  // 점 is declared before `점 p.` because a type name must be known by then. Variables such as a and
  // b in the last function have no declaration: only syntax is tested here.
  const char* program = R"(포함 "표준/기본.sop"
외부 "kernel32.dll" "GetTickCount" [틱수]는 -> 정수.
묶음 점은 정수 x, 정수 y.
합침 값은 정수 i, 실수 r.
묶음 상자(T)는 T 값.
나열 색은 { 빨강, 파랑, }
별칭 번호는 정수.
상수 정수 최대 = 0x10.
[T 값을 보여주다(T)]는 { }
[정수 a와 정수 b를 더하다]는 -> 정수 { 반환 a + b. }
[문자열 형식 ... 출력하다]는 { }
[시작하기]는 -> 정수 {
  점 p.
  정수[4] 배열.
  정수[] 조각 = 배열[1:3].
  정적 정수 n = -1.
  p의 x = 3.
  p의 x를 증가하다.
  a와 b를 더하고 결과를 출력하다.
  값이 0보다 크면 { 탈출. } 아니면 값이 0보다 작으면 { 계속. } 아니면 { }
  i < 10 동안 { i += 1. }
  반복 (정수 i = 0 : i < 10 : i += 1) { }
  반복 (정수 i는 1부터 n까지) { "{i}번"을 출력하다. }
  반복하기 { } (참) 동안.
  갈래 (n) { 경우 1: { } 기본: { } }
  교체(a, b).
  보여주다(정수)(3).
  x = (a와 b를 더하다) + 크기(점) + (n로 실수 > 1.5 ? 1 : 0).
  반환 0.
}
)";
  EXPECT_EQ(test::errorOf(program), "no error");
}

}  // namespace
}  // namespace sop
