/*
 * Checks how source files are located and loaded, first through the small path and file helpers
 * and then through whole in-process compiler runs with --check. The helper tests build a temporary
 * tree, call one function and compare its result. The compilation tests write sources beside a
 * private library root and run the compiler, then read the tables the run leaves behind, such as
 * loadedFiles and programDecls. Those tables, stdlibRoot, SOP_ROOT and the working directory are
 * process-wide, so the tests set what they depend on first and put the environment and directory
 * back afterwards.
 */
#include "driver/source_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "driver/pipeline.h"
#include "lexer/diagnostics.h"
#include "platform/platform.h"
#include "platform/temp_dir.h"

namespace sop {
namespace {

using testing::TempDir;

// The separator stays in the result, so directory + file name gives back the path and a bare name
// gives an empty prefix. With mixed separators the later one wins: "x/y\z" splits after the
// backslash, at "x/y\".
TEST(DirectoryOf, KeepsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
  };
  const Case cases[] = {
      {"a.sop", ""},
      {"d/a.sop", "d/"},
      {"d\\a.sop", "d\\"},
      {"x/y\\z", "x/y\\"},
      {"x\\y/z.sop", "x\\y/"},
      {"/a.sop", "/"},
      {"dir/", "dir/"},
      {"", ""},
      {"한글/예제.sop", "한글/"},
  };
  for (const Case& c : cases) EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
}

TEST(ReadWholeFile, ReturnsTheBytesUnchangedOrNone) {
  TempDir dir;
  // The length is explicit because of the embedded NUL: 3 + 3 + 3 = 9 bytes, where a plain C
  // string would stop after 7. The literal is split because the "a" would otherwise be read as
  // another hex digit of \xBF.
  std::string bytes(
      "\xEF\xBB\xBF"
      "a\r\nb\0c",
      9);
  std::string path = dir.write("bytes.sop", bytes);
  EXPECT_EQ(readWholeFile(path), std::optional<std::string>(bytes));
  // An empty file yields a present but empty string, which callers can tell apart from the nullopt
  // of a missing file.
  EXPECT_EQ(readWholeFile(dir.write("empty.sop", "")), std::optional<std::string>(""));
  EXPECT_EQ(readWholeFile(dir / "missing.sop"), std::nullopt);
  EXPECT_FALSE(fileExists(dir / "missing.sop"));
  EXPECT_FALSE(fileExists(dir.path()));
  EXPECT_TRUE(fileExists(path));
}

// Sets SOP_ROOT for one test and restores the state before it.
class RootVariable {
 public:
  explicit RootVariable(const std::string* value) {
    // The value is copied into saved_ before setenv or unsetenv runs, since either may invalidate
    // the pointer from getenv. A variable set to "" is saved as present, so it comes back empty
    // rather than unset.
    if (const char* old = std::getenv("SOP_ROOT")) saved_ = old;
    if (value)
      setenv("SOP_ROOT", value->c_str(), 1);
    else
      unsetenv("SOP_ROOT");
  }
  ~RootVariable() {
    if (saved_)
      setenv("SOP_ROOT", saved_->c_str(), 1);
    else
      unsetenv("SOP_ROOT");
  }

 private:
  std::optional<std::string> saved_;
};

bool libraryBesideThisProgram() {
  std::optional<std::string> self = executablePath();
  return self && fileExists(directoryOf(*self) + "표준/기본.sop");
}

TEST(FindStdlibRoot, TakesSopRootOnlyWhenItHoldsTheLibrary) {
  ASSERT_FALSE(libraryBesideThisProgram()) << "the fallback cases assume no library here";
  TempDir dir;
  dir.write("lib/표준/기본.sop", "");
  std::filesystem::create_directory(dir / "empty");
  struct Case {
    std::optional<std::string> value;
    std::string root;
  };
  // "/" is appended even after a separator.
  const Case cases[] = {
      {dir / "lib", dir / "lib/"}, {dir / "lib/", dir / "lib//"},
      {dir / "empty", ""},         {std::string(), ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // Scoped to the loop body, so the environment is restored before the next case. A null pointer
    // unsets the variable, which is a different case from setting it to "".
    RootVariable root(c.value ? &*c.value : nullptr);
    // A non-empty seed makes the "" cases meaningful: they fail if findStdlibRoot leaves the old
    // root in place.
    stdlibRoot = "stale/";
    findStdlibRoot();
    EXPECT_EQ(stdlibRoot, c.root) << c.value.value_or("(unset)");
  }
}

TEST(ResolveInclude, BesideTheFileFirstThenUnderTheLibraryRoot) {
  TempDir dir;
  std::string src = dir.path() + "/src/";
  std::string lib = dir.path() + "/lib/";
  dir.write("src/both.sop", "");
  dir.write("lib/both.sop", "");
  dir.write("lib/only-lib.sop", "");
  dir.write("src/sub/deep.sop", "");
  // A folder with a matching name must not satisfy an include, although the path exists.
  std::filesystem::create_directory(dir / "src/folder.sop");
  stdlibRoot = lib;
  EXPECT_EQ(resolveInclude("both.sop", src), src + "both.sop");
  EXPECT_EQ(resolveInclude("only-lib.sop", src), lib + "only-lib.sop");
  EXPECT_EQ(resolveInclude("sub/deep.sop", src), src + "sub/deep.sop");
  EXPECT_EQ(resolveInclude("nowhere.sop", src), std::nullopt);
  EXPECT_EQ(resolveInclude("folder.sop", src), std::nullopt);
  // The root is global, so later tests would otherwise search this test's folder.
  stdlibRoot.clear();
}

// A library root and a program in a temporary folder, compiled in-process with --check.
class Compilation : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_ / "root";
    // One declaration, and the entry function the checker looks for.
    dir_.write("root/표준/기본.sop", "[시작하기]는 {\n}\n");
    variable_.emplace(&root_);
  }

  // SOP_ROOT + "/" + the library's name.
  std::string library() const { return root_ + "/표준/기본.sop"; }

  std::string write(const std::string& name, const std::string& text) {
    return dir_.write(name, text);
  }

  // The file of each declaration in programDecls, by its path.
  std::vector<std::string> declarationFiles() {
    std::vector<std::string> files;
    // One entry per declaration, so a file with two declarations appears twice. The indices refer
    // to the tables of the latest run.
    for (NodeId decl : programDecls) files.push_back(sourceFilePaths()[node(decl).fileIndex]);
    return files;
  }

  FatalExit compileFailing(const std::string& path) {
    try {
      runCompiler({"sopc", path, "--check"});
    } catch (const FatalExit& fatal) {
      return fatal;
    }
    // A run that returns, even with a nonzero code, counts as a failure here, because errors are
    // expected as FatalExit. ASSERT macros cannot be used in a function that returns a value,
    // hence the placeholder result.
    ADD_FAILURE() << "the compilation of " << path << " succeeded";
    return FatalExit{0, ""};
  }

  TempDir dir_;
  std::string root_;
  // Declared last so it is destroyed first: SOP_ROOT is restored before the folder it names goes
  // away.
  std::optional<RootVariable> variable_;
};

TEST_F(Compilation, IncludedFilesComeBeforeTheirIncluders) {
  std::string main = write("main.sop", "포함 \"a.sop\"\n정수 본값 = 1.\n");
  std::string a = write("a.sop", "포함 \"sub/b.sop\"\n정수 가값 = 1.\n");
  std::string b = write("sub/b.sop", "정수 나값 = 1.\n정수 다값 = 2.\n");
  ASSERT_EQ(runCompiler({"sopc", main, "--check"}), 0);
  // A path is entered before its file is read, so the includer precedes what it includes.
  EXPECT_EQ(loadedFiles, (std::vector<std::string>{library(), main, a, b}));
  EXPECT_EQ(declarationFiles(), (std::vector<std::string>{library(), b, b, a, main}));
  // Loading nested files must end with the includer's path current again.
  EXPECT_EQ(currentPath, main);
}

// Both the self-include and the include back from other.sop meet a path already entered, so they
// add nothing. The three files are the library, main.sop and other.sop.
TEST_F(Compilation, CyclesLoadEachFileOnce) {
  std::string main = write("main.sop", "포함 \"main.sop\"\n포함 \"other.sop\"\n정수 본값 = 1.\n");
  std::string other = write("other.sop", "포함 \"main.sop\"\n정수 딴값 = 1.\n");
  ASSERT_EQ(runCompiler({"sopc", main, "--check"}), 0);
  EXPECT_EQ(loadedFiles.size(), 3u);
  EXPECT_EQ(declarationFiles(), (std::vector<std::string>{library(), other, main}));
}

// Paths are compared as strings: one file under two spellings is loaded twice, and its
// declarations then clash in the checker.
TEST_F(Compilation, OneFileUnderTwoPathsIsLoadedTwice) {
  std::string main = write("main.sop", "포함 \"lib.sop\"\n포함 \"sub/../lib.sop\"\n");
  std::string lib = write("lib.sop", "정수 값 = 1.\n");
  // Creates the sub folder, without which "sub/../lib.sop" could not be opened.
  write("sub/.keep", "");
  FatalExit fatal = compileFailing(main);
  EXPECT_EQ(fatal.exitCode, 1);
  EXPECT_NE(fatal.text.find("이미 선언되었습니다"), std::string::npos) << fatal.text;
  EXPECT_EQ(loadedFiles.size(), 4u);
  EXPECT_EQ(programDecls.size(), 3u);  // the library's and lib.sop's twice
}

// The table of loaded files grows: there is no fixed limit of 64 files.
TEST_F(Compilation, LongIncludeChainsLoadEveryFile) {
  constexpr int kFiles = 100;
  auto fileName = [](int i) { return std::string("f").append(std::to_string(i)).append(".sop"); };
  for (int i = 0; i < kFiles; ++i) {
    std::string text;
    if (i + 1 < kFiles) text.append("포함 \"").append(fileName(i + 1)).append("\"\n");
    text.append("정수 값").append(std::to_string(i)).append(" = 1.\n");
    write(fileName(i), text);
  }
  ASSERT_EQ(runCompiler({"sopc", dir_ / "f0.sop", "--check"}), 0);
  EXPECT_EQ(loadedFiles.size(), kFiles + 1u);
  // Stops the test before the indexing below can run past the end. Index 0 is the library, 1 the
  // innermost f99.sop and 100 the outermost f0.sop.
  ASSERT_EQ(programDecls.size(), kFiles + 1u);
  EXPECT_EQ(declarationFiles()[1], dir_ / fileName(kFiles - 1));
  EXPECT_EQ(declarationFiles()[kFiles], dir_ / "f0.sop");
}

TEST_F(Compilation, ARunStartsWithEmptyTables) {
  std::string main = write("main.sop", "정수 본값 = 1.\n");
  ASSERT_EQ(runCompiler({"sopc", main, "--check"}), 0);
  ASSERT_EQ(runCompiler({"sopc", main, "--check"}), 0);
  // The counts of a single run, the library plus main.sop, not the sum of two.
  EXPECT_EQ(loadedFiles.size(), 2u);
  EXPECT_EQ(programDecls.size(), 2u);
}

// A run that stopped half-way leaves its tables full (symbols, generic instances, calls,
// IR); the next run must not see any of them.
TEST_F(Compilation, ARunAfterAFailedOneGivesTheSameResultAsTheFirst) {
  std::string good = write("good.sop",
                           "묶음 점은 정수 x.\n[T a 같은값(T)]는 -> T { 반환 a. }\n"
                           "[정수 a와 정수 b를 더하기]는 -> 정수 { 반환 a + b. }\n"
                           "[쓰기해보기]는 { 정수 c = (1과 2를 더하다). 같은값(c). }\n");
  // Reuses the names 점 and 같은값 from good.sop with a different field, and calls the generic before
  // reaching the undeclared 없는것, so leftovers would collide with the next run.
  std::string bad = write("bad.sop",
                          "묶음 점은 정수 y.\n[T a 같은값(T)]는 -> T { 반환 a. }\n"
                          "[쓰기해보기]는 { 같은값(1). 정수 c = 없는것. }\n");
  auto calls = [&] {
    std::string out, err;
    captureOutput(&out, &err);
    int code = runCompiler({"sopc", good, "--dump-calls"});
    // Capture ends before out and err go out of scope.
    captureOutput(nullptr, nullptr);
    EXPECT_EQ(code, 0);
    return out;
  };
  std::string first = calls();
  // Guards the final comparison, which two empty dumps would also pass.
  EXPECT_NE(first.find("동사 더하 -> 더하기"), std::string::npos) << first;
  EXPECT_EQ(compileFailing(bad).exitCode, 1);
  EXPECT_EQ(calls(), first);
}

TEST_F(Compilation, FileErrorsNameThePathAndPosition) {
  std::string missing = dir_ / "missing.sop";
  FatalExit unreadable = compileFailing(missing);
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.text, missing + ":0:0: 오류: 파일을 열 수 없습니다\n");

  // Positions count from 1: the include follows one line and two spaces, giving 2:3.
  std::string main = write("inc.sop", "정수 값 = 1.\n  포함 \"없음.sop\"\n");
  FatalExit notFound = compileFailing(main);
  EXPECT_EQ(notFound.exitCode, 1);
  EXPECT_EQ(notFound.text, main + ":2:3: 오류: 포함할 파일을 찾을 수 없습니다: 없음.sop\n");

  // An include that names a missing file inside an included file names the included file.
  std::string outer = write("outer.sop", "포함 \"inner.sop\"\n");
  std::string inner = write("inner.sop", "\n\n포함 \"없음.sop\"\n");
  EXPECT_EQ(compileFailing(outer).text,
            inner + ":3:1: 오류: 포함할 파일을 찾을 수 없습니다: 없음.sop\n");
}

TEST_F(Compilation, AMissingLibraryIsReportedBeforeTheSourceFile) {
  ASSERT_FALSE(libraryBesideThisProgram());
  std::string elsewhere = dir_ / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  // Overrides the fixture's setting and is destroyed before it, so the values unwind in order.
  RootVariable noLibrary(&elsewhere);
  std::string cwd = std::filesystem::current_path();
  // With no root found, a library path would be relative to the current folder, so the run happens
  // in an empty one.
  std::filesystem::current_path(elsewhere);
  FatalExit fatal = compileFailing(dir_ / "missing.sop");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(fatal.exitCode, 1);
  EXPECT_EQ(fatal.text,
            "오류: 표준 라이브러리(표준/기본.sop)를 찾을 수 없습니다 — SOP_ROOT 를 설정하거나 "
            "sopc.exe 옆에 표준/ 을 두세요\n");
}

}  // namespace
}  // namespace sop
