#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/platform_host.h"
#include "platform/temp_dir.h"

namespace sop {
namespace {

using testing::TempDir;

// Since 131 is odd, every 256 bytes in a row hold each byte value once, zero and line ends
// included. The bytes start 7, 138, 13, so text-mode translation or stopping at a zero would show.
std::string patternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return bytes;
}

// Sizes around the 4096-byte first buffer and its doublings, and one beyond the output buffer.
TEST(FileBytes, RoundTripKeepsEveryByte) {
  TempDir dir;
  for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8192u, 3u * 4096u + 5u, (1u << 20) + 7u}) {
    std::string bytes = patternBytes(size);
    std::string path = dir / ("size" + std::to_string(size) + ".bin");
    ASSERT_TRUE(writeFileBytes(path, bytes.data(), bytes.size())) << size;
    std::optional<std::string> back = readFileBytes(path);
    ASSERT_TRUE(back.has_value()) << size;
    EXPECT_EQ(back->size(), size);
    // Comparing inside EXPECT_TRUE prints only the size on a mismatch, not a megabyte of data.
    EXPECT_TRUE(*back == bytes) << size;
    EXPECT_TRUE(canOpenForReading(path));
  }
}

TEST(FileBytes, MissingFilesAndFoldersCannotBeRead) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.sop");
  // The folder needs its own case because on Linux a folder can be opened for reading and only the
  // read itself fails.
  for (const std::string& path : {dir / "missing.sop", dir / "folder.sop", std::string()}) {
    EXPECT_FALSE(readFileBytes(path).has_value()) << path;
    EXPECT_FALSE(canOpenForReading(path)) << path;
  }
}

TEST(FileBytes, WritingTruncatesAndFailsWhereNoFileCanBe) {
  TempDir dir;
  std::string path = dir.write("out.exe", std::string(10000, 'x'));
  // Without truncation the file would still hold 9998 of the old x bytes after MZ.
  ASSERT_TRUE(writeFileBytes(path, "MZ", 2));
  EXPECT_EQ(readFileBytes(path), std::optional<std::string>("MZ"));

  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(writeFileBytes(dir / "folder", "MZ", 2));
  EXPECT_FALSE(writeFileBytes(dir / "no/such/dir/out.exe", "MZ", 2));
}

// The size limit is inclusive, and only regular files are read: a FIFO without a writer
// neither hangs the open nor is read.
TEST(RegularFile, LimitAndKind) {
  TempDir dir;
  std::string path = dir.write("ten.sop", std::string(10, 'x'));
  FileContents atLimit = readRegularFile(path, 10);
  EXPECT_EQ(atLimit.outcome, ReadOutcome::Read);
  EXPECT_EQ(atLimit.bytes, std::string(10, 'x'));
  FileContents overLimit = readRegularFile(path, 9);
  EXPECT_EQ(overLimit.outcome, ReadOutcome::TooLarge);
  EXPECT_TRUE(overLimit.bytes.empty());

  std::string fifo = dir / "pipe.sop";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(canOpenForReading(fifo));
  EXPECT_EQ(readRegularFile(fifo, 100).outcome, ReadOutcome::NotRegular);
  EXPECT_EQ(readRegularFile("/dev/zero", 100).outcome, ReadOutcome::NotRegular);
  EXPECT_EQ(readRegularFile(dir / "missing.sop", 100).outcome, ReadOutcome::CannotOpen);
  EXPECT_EQ(readRegularFile(dir.path(), 100).outcome, ReadOutcome::CannotOpen);
}

// Every name of one file has its identity; another file with the same bytes does not.
TEST(RegularFile, IdentityFollowsTheFileNotTheName) {
  TempDir dir;
  std::string path = dir.write("a.sop", "x");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_hard_link(path, dir / "hard.sop");
  std::filesystem::create_symlink(path, dir / "link.sop");
  std::optional<FileIdentity> identity = fileIdentity(path);
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(readRegularFile(path, 10).identity, *identity);
  for (const std::string& name : {dir / "sub/../a.sop", dir / "hard.sop", dir / "link.sop"})
    EXPECT_EQ(fileIdentity(name), identity) << name;
  EXPECT_NE(fileIdentity(dir.write("b.sop", "x")), identity);
  EXPECT_FALSE(fileIdentity(dir / "missing.sop").has_value());
}

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The limit is 8192 UTF-16 units: a Hangul syllable is one unit, a four-byte character two.
TEST(Environment, UnsetEmptyAndTooLongCountAsAbsent) {
  const char* name = "SOP_PLATFORM_TEST_VARIABLE";
  unsetenv(name);
  EXPECT_FALSE(environmentVariable(name).has_value());

  struct Case {
    std::string value;
    bool present;
  };
  // The longest value accepted is 8191 units. 4095 emoji make 8190, and one more letter still
  // fits, while 4096 emoji make 8192 and count as absent.
  const Case cases[] = {
      {"", false},
      {"x", true},
      {repeat("a", 8191), true},
      {repeat("a", 8192), false},
      {repeat("가", 8191), true},
      {repeat("가", 8192), false},
      {repeat("😀", 4095) + "a", true},
      {repeat("😀", 4096), false},
  };
  for (const Case& c : cases) {
    // The last argument lets each case replace the value left by the one before.
    setenv(name, c.value.c_str(), 1);
    std::optional<std::string> got = environmentVariable(name);
    EXPECT_EQ(got.has_value(), c.present) << c.value.size() << " bytes";
    if (c.present && got) {
      EXPECT_EQ(*got, c.value);
    }
  }
  unsetenv(name);
}

TEST(Environment, Utf16Length) {
  struct Case {
    const char* text;
    size_t units;
  };
  const Case cases[] = {
      {"", 0}, {"abc", 3}, {"가", 1}, {"값은 ", 3}, {"é", 1}, {"😀", 2}, {"a😀가", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
}

TEST(ExecutablePath, NamesThisTestProgram) {
  std::optional<std::string> self = executablePath();
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->front(), '/');
  // This is the file name of the built test program, so renaming it means changing this line.
  EXPECT_EQ(std::filesystem::path(*self).filename(), "unit_platform");
  EXPECT_TRUE(canOpenForReading(*self));
}

TEST(ProgramArguments, KeepsEveryArgumentInOrder) {
  // The array has no null pointer at its end, so the arguments must be taken by count. The empty
  // last one must be kept.
  char a0[] = "sopc", a1[] = "예제.sop", a2[] = "-o", a3[] = "";
  char* argv[] = {a0, a1, a2, a3};
  EXPECT_EQ(programArguments(4, argv), (std::vector<std::string>{"sopc", "예제.sop", "-o", ""}));
}

// Both streams into one file: the order in the file is the order of the calls, because a
// write to standard error first flushes what standard output holds.
TEST(Streams, StandardErrorComesAfterEarlierStandardOutput) {
  TempDir dir;
  std::string path = dir / "both.txt";
  // Text already held by stdio has to leave before the descriptors move, or it would end up in the
  // test's file.
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(1), savedErr = dup(2);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Both descriptors share one open file and so one write position, which keeps either stream from
  // overwriting the other.
  dup2(fileno(file), 1);
  dup2(fileno(file), 2);

  std::string big(300000, 'B');  // larger than the output buffer
  writeOut("a", 1);
  writeErr("b", 1);
  writeOut("c", 1);
  writeOut(big);
  writeOut("d", 1);
  writeErr("e", 1);
  writeOut("f", 1);
  // No write to standard error follows "f", so this flush is what brings it out. It must run while
  // descriptor 1 still points to the file.
  platformShutdown();  // the final flush

  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::fclose(file);
  EXPECT_EQ(readFileBytes(path), std::optional<std::string>("abc" + big + "def"));
}

TEST(Streams, CaptureCollectsBothStreamsUntilCleared) {
  std::string out, err;
  captureOutput(&out, &err);
  writeOut("결과\n");
  writeErr("오류\n");
  writeOut("더\n");
  // Null pointers end the capture. Until then both strings must stay alive, because output is
  // appended to them.
  captureOutput(nullptr, nullptr);
  EXPECT_EQ(out, "결과\n더\n");
  EXPECT_EQ(err, "오류\n");
}

}  // namespace
}  // namespace sop

namespace sop {
namespace {

// The quoted forms that CommandLineToArgvW reads back as the original argument.
TEST(WindowsCommandLine, QuotesWhatTheParserWouldSplitOrChange) {
  struct Case {
    const char* arg;
    const char* quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"한글", "한글"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"new\nline", "\"new\nline\""},
      {"q\"q", "\"q\\\"q\""},
      {"\"", "\"\\\"\""},
      {"c:\\dir\\", "c:\\dir\\"},              // no space: backslashes stay as they are
      {"c:\\my dir\\", "\"c:\\my dir\\\\\""},  // before the closing quote they double
      {"a\\\"b", "\"a\\\\\\\"b\""},            // one backslash and a quote: 3 + quote
      {"a\\\\b c", "\"a\\\\b c\""},            // backslashes not before a quote stay
      {"\\\\server\\share x", "\"\\\\server\\share x\""},
      {"한 글\\", "\"한 글\\\\\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteWindowsArgument(c.arg), c.quoted) << c.arg;
}

}  // namespace
}  // namespace sop
