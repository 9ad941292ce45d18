// ByteBuf: growth, little-endian appends, padding, range-checked reads and patches, files.
#include "bytes/byte_buf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "lexer/diagnostics.h"
#include "platform/platform.h"

namespace sop {
namespace {

// Takes the bytes by length, not up to the first zero, so zero padding and binary data take part
// in each comparison.
std::string bytesOf(const ByteBuf& buf) {
  return std::string(reinterpret_cast<const char*>(buf.data), static_cast<size_t>(buf.length));
}

TEST(ByteBuf, CapacityDoublesFrom64) {
  ByteBuf one = newByteBuf();
  EXPECT_EQ(one.capacity, 64);
  EXPECT_EQ(one.length, 0);
  // 64 bytes fill the first block exactly. Only the 65th append below may double it.
  for (int i = 0; i < 64; i++) putU8(one, i);
  EXPECT_EQ(one.capacity, 64);
  putU8(one, 64);
  EXPECT_EQ(one.capacity, 128);
  // Reading 0 to 64 back shows that growth kept the old contents.
  for (int i = 0; i < 65; i++) EXPECT_EQ(getU8(one, i), i);

  ByteBuf big = newByteBuf();
  // One call may need several doublings: 64, 128, 256, 512, then 1024, the first that holds 1000.
  putZeros(big, 1000);
  EXPECT_EQ(big.capacity, 1024);
  EXPECT_EQ(big.length, 1000);
  reserve(big, 24);  // 1024 still fits
  EXPECT_EQ(big.capacity, 1024);
  // The argument counts bytes beyond the length: 1000 + 25 = 1025 is one more than fits.
  reserve(big, 25);
  EXPECT_EQ(big.capacity, 2048);
}

TEST(ByteBuf, LittleEndianAppends) {
  ByteBuf buf = newByteBuf();
  putU32(buf, 0x12345678);
  putU16(buf, 0xABCDEF);  // only the low 16 bits
  putU8(buf, 0x1FF);
  putU64(buf, 0x0102030405060708ull);
  // The explicit count is 4 + 2 + 1 + 8 = 15 bytes.
  EXPECT_EQ(bytesOf(buf), std::string("\x78\x56\x34\x12\xEF\xCD\xFF"
                                      "\x08\x07\x06\x05\x04\x03\x02\x01",
                                      15));
  putBytes(buf, "ab", 2);
  // A zero count appends nothing, so the length below is 15 + 2 = 17 and 'b' is last.
  putBytes(buf, "zz", 0);
  EXPECT_EQ(buf.length, 17);
  EXPECT_EQ(getU8(buf, 16), 'b');
}

TEST(ByteBuf, PaddingAndFixedNames) {
  ByteBuf buf = newByteBuf();
  putPadded(buf, ".rdata", 8);
  // The count 8 is needed, since without it the expected string would end at the first zero.
  EXPECT_EQ(bytesOf(buf), std::string(".rdata\0\0", 8));
  putPadded(buf, ".verylongname", 8);  // cut to the field
  EXPECT_EQ(buf.length, 16);
  EXPECT_EQ(bytesOf(buf).substr(8), ".verylon");
  // The argument is a target length, not a number of bytes to add: 10 is already passed, while 20
  // adds four zeros to 16.
  padTo(buf, 10);
  padTo(buf, 4);  // shorter than the buffer: nothing
  EXPECT_EQ(buf.length, 16);
  padTo(buf, 20);
  EXPECT_EQ(bytesOf(buf).substr(16), std::string(4, '\0'));
}

TEST(ByteBuf, PatchesOverwriteInPlace) {
  ByteBuf buf = newByteBuf();
  putZeros(buf, 12);
  // 8 + 4 equals the length 12, the highest position a four-byte patch may have.
  patchU32(buf, 8, 0xDDCCBBAA);  // the last four bytes: allowed
  patchU64(buf, 0, 0x8877665544332211ull);
  EXPECT_EQ(bytesOf(buf), std::string("\x11\x22\x33\x44\x55\x66\x77\x88\xAA\xBB\xCC\xDD", 12));
  EXPECT_EQ(buf.length, 12);
}

// A range error prints its line on standard output and ends the run with exit code 1.
void expectRangeError(const std::function<void()>& body, const std::string& line) {
  std::string out, err;
  captureOutput(&out, &err);
  try {
    body();
    // This records a failure without leaving the function, so the capture is still ended below.
    ADD_FAILURE() << "no range error: " << line;
  } catch (const FatalExit& exit) {
    EXPECT_EQ(exit.exitCode, 1);
    // The message has already gone to the captured output, so the exception carries no text.
    EXPECT_EQ(exit.text, "");
  }
  // The capture was given the addresses of two locals, so it has to end before they go out of
  // scope.
  captureOutput(nullptr, nullptr);
  EXPECT_EQ(out, line);
  EXPECT_EQ(err, "");
}

TEST(ByteBuf, RangeErrors) {
  ByteBuf buf = newByteBuf();
  putZeros(buf, 8);
  // 5 + 4 = 9 is one past the length 8, so even a patch that starts inside the buffer is refused.
  expectRangeError([&] { patchU32(buf, 5, 1); },
                   "오류: 바이트열 위치 5(폭 4)이(가) 길이 8 를 넘습니다\n");
  expectRangeError([&] { patchU64(buf, 1, 1); },
                   "오류: 바이트열 위치 1(폭 8)이(가) 길이 8 를 넘습니다\n");
  expectRangeError([&] { getU8(buf, 8); },
                   "오류: 바이트열 위치 8(폭 1)이(가) 길이 8 를 넘습니다\n");
  expectRangeError([&] { patchU32(buf, -1, 1); },
                   "오류: 바이트열 위치 -1(폭 4)이(가) 길이 8 를 넘습니다\n");
  ByteBuf empty = newByteBuf();
  // The check goes by the length: an empty buffer has no readable byte, whatever its capacity.
  expectRangeError([&] { getU8(empty, 0); },
                   "오류: 바이트열 위치 0(폭 1)이(가) 길이 0 를 넘습니다\n");
  EXPECT_EQ(bytesOf(buf), std::string(8, '\0'));  // failed patches wrote nothing
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ByteBuf, WriteToFile) {
  // The process id keeps test processes that run at once from writing the same file.
  std::string path = testing::TempDir() + std::to_string(getpid()) + "_byte_buf_out.bin";
  ByteBuf empty = newByteBuf();
  // The temporary stream closes at the end of this statement, so the old text is in the file
  // before it is overwritten.
  std::ofstream(path) << "old contents";
  ASSERT_TRUE(writeToFile(empty, path));
  EXPECT_EQ(readFile(path), "");  // created or truncated, empty

  ByteBuf buf = newByteBuf();
  // Values above 255 keep their low byte (256 becomes 0), so the file holds every byte value, zero
  // and line ends among them.
  for (int i = 0; i < 300; i++) putU8(buf, i);
  ASSERT_TRUE(writeToFile(buf, path));
  EXPECT_EQ(readFile(path), bytesOf(buf));

  // Missing folders are not created, and the failure comes back as false instead of ending the
  // run.
  EXPECT_FALSE(writeToFile(buf, testing::TempDir() + "no/such/dir/x.bin"));
  std::remove(path.c_str());
}

TEST(ByteBuf, MovedBuffersOwnTheirBytes) {
  ByteBuf a = newByteBuf();
  putU32(a, 7);
  ByteBuf b = std::move(a);
  EXPECT_EQ(b.length, 4);
  putU8(a, 1);  // a moved-from buffer grows from scratch
  EXPECT_EQ(a.length, 1);
  EXPECT_EQ(a.capacity, 64);
  // Still 7 after the write to a, so the two buffers share no storage.
  EXPECT_EQ(getU8(b, 0), 7);
}

}  // namespace
}  // namespace sop
