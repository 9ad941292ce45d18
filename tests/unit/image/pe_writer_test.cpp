// The PE writer: section layout, `.rdata` import tables, header fields and fixups, checked
// in-process; then a small image run through llvm-readobj and Wine.
#include "image/pe_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "codegen/encoder.h"
#include "image/imports.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"
#include "test_tools.h"

namespace sop {
namespace {

// Starts at the highest byte and shifts down: bytes 34 12 with width 2 give 0x12, then 0x1234.
// There is no range check, so callers must stay inside the buffer.
uint64_t readLittleEndian(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; i--) v = v << 8 | p[i];
  return v;
}
uint64_t u16(const ByteBuf& b, int64_t at) { return readLittleEndian(b.data + at, 2); }
uint64_t u32(const ByteBuf& b, int64_t at) { return readLittleEndian(b.data + at, 4); }
uint64_t u64(const ByteBuf& b, int64_t at) { return readLittleEndian(b.data + at, 8); }
std::string text(const ByteBuf& b, int64_t at, int64_t n) {
  return std::string(reinterpret_cast<const char*>(b.data + at), static_cast<size_t>(n));
}

void resetAll() { resetCompilerState(); }

TEST(PeLayout, SectionAddressesAndFileOffsets) {
  ImageLayout image = layoutImage(0x5E281, 0x4A09, 0x1AF38, 0, 0x400);
  EXPECT_EQ(image.textRaw, 0x5E400);
  EXPECT_EQ(image.rdataRva, 0x60000);
  EXPECT_EQ(image.rdataFileOffset, 0x5E800);
  EXPECT_EQ(image.rdataRaw, 0x4C00);
  EXPECT_EQ(image.dataRva, 0x65000);
  EXPECT_EQ(image.dataFileOffset, 0x63400);
  EXPECT_EQ(image.dataRaw, 0x1B000);
  EXPECT_EQ(image.sizeOfImage, 0x80000);
  EXPECT_EQ(image.fileSize, 0x7E400);

  // Exact multiples stay where they are.
  image = layoutImage(0x1000, 0x200, 0x10, 0, 0x400);
  EXPECT_EQ(image.textRaw, 0x1000);
  EXPECT_EQ(image.rdataRva, 0x2000);
  EXPECT_EQ(image.dataRva, 0x3000);
  EXPECT_EQ(image.sizeOfImage, 0x4000);
  EXPECT_EQ(image.fileSize, 0x400 + 0x1000 + 0x200 + 0x200);

  // The zero tail of .data is in memory only: it grows the section and the image, not the
  // file.
  image = layoutImage(0x1000, 0x200, 0x10, 0x3A9800, 0x400);
  EXPECT_EQ(image.dataLength, 0x3A9810);
  EXPECT_EQ(image.dataFileLength, 0x10);
  EXPECT_EQ(image.dataRaw, 0x200);
  EXPECT_EQ(image.sizeOfImage, 0x3000 + 0x3AA000);
  EXPECT_EQ(image.fileSize, 0x400 + 0x1000 + 0x200 + 0x200);
  image = layoutImage(0x1000, 0x200, 0, 0x18, 0x400);  // nothing of .data in the file at all
  EXPECT_EQ(image.dataRaw, 0);
  EXPECT_EQ(image.sizeOfImage, 0x4000);
  EXPECT_EQ(image.fileSize, 0x400 + 0x1000 + 0x200);

  // Smaller headers move the file offsets, never the addresses.
  image = layoutImage(0x5E281, 0x4A09, 0x1AF38, 0, 0x200);
  EXPECT_EQ(image.rdataRva, 0x60000);
  EXPECT_EQ(image.dataRva, 0x65000);
  EXPECT_EQ(image.rdataFileOffset, 0x5E600);
  EXPECT_EQ(image.dataFileOffset, 0x63200);
  EXPECT_EQ(image.fileSize, 0x7E200);
}

// The headers end where the section headers do, rounded up to the file alignment: four
// sections fit below 0x200 (0x148 + 4 * 40 = 0x1E8), a fifth does not.
TEST(PeLayout, HeadersHaveRoomForEverySection) {
  EXPECT_EQ(headersSizeFor(3), 0x200);
  EXPECT_EQ(headersSizeFor(4), 0x200);
  EXPECT_EQ(headersSizeFor(5), 0x400);
  EXPECT_EQ(headersSizeFor(17), 0x400);
  EXPECT_EQ(headersSizeFor(18), 0x600);
}

TEST(PeRdata, TwoDllsWith28And1Imports) {
  resetAll();
  for (int i = 0; i < 28; i++) addImport(kernel32Imports[i]);
  addImport("CommandLineToArgvW");
  std::string literal(0x45AA, 'a');  // 0x45AB bytes with its NUL
  std::vector<std::string_view> strings = {literal};
  const int64_t rdataRva = 0x60000;
  RdataLayout layout;
  ByteBuf rdata = buildRdata(strings, rdataRva, layout);

  EXPECT_EQ(layout.importDirOffset, 0x45B0);
  EXPECT_EQ(layout.importDirSize, 60);
  EXPECT_EQ(layout.lookupOffset, 0x45F0);
  EXPECT_EQ(layout.lookupOffset + layout.dllTableOffsets[1], 0x46D8);
  EXPECT_EQ(layout.iatOffset, 0x46E8);
  EXPECT_EQ(layout.iatOffset + layout.dllTableOffsets[1], 0x47D0);
  EXPECT_EQ(layout.hintOffset - layout.iatOffset, 0xF8);
  EXPECT_EQ(layout.hintOffset, 0x47E0);
  EXPECT_EQ(layout.importSlots[0], 0x46E8);
  EXPECT_EQ(layout.importSlots[27], 0x46E8 + 27 * 8);
  EXPECT_EQ(layout.importSlots[28], 0x47D0);

  // Literals, padding, then the directory: two entries and the zero entry.
  EXPECT_EQ(text(rdata, 0, 3), "aaa");
  EXPECT_EQ(rdata.data[0x45AA], 0);
  for (int64_t d = 0; d < 2; d++) {
    int64_t entry = layout.importDirOffset + 20 * d;
    EXPECT_EQ(u32(rdata, entry), rdataRva + layout.lookupOffset + layout.dllTableOffsets[d]);
    EXPECT_EQ(u32(rdata, entry + 4), 0u);
    EXPECT_EQ(u32(rdata, entry + 8), 0u);
    int64_t nameAt = layout.hintOffset + layout.dllNameOffsets[d];
    EXPECT_EQ(u32(rdata, entry + 12), rdataRva + nameAt);
    EXPECT_EQ(text(rdata, nameAt, 13),
              d == 0 ? std::string("kernel32.dll\0", 13) : std::string("shell32.dll\0", 12) + '\0');
    EXPECT_EQ(u32(rdata, entry + 16), rdataRva + layout.iatOffset + layout.dllTableOffsets[d]);
  }
  for (int64_t i = 0; i < 20; i++) EXPECT_EQ(rdata.data[layout.importDirOffset + 40 + i], 0);

  // Lookup and address tables agree, point at "hint 0, name, NUL", and end in a zero entry.
  for (int64_t i = 0; i < 29; i++) {
    int64_t slot = layout.importSlots[i];
    int64_t lookup = slot - layout.iatOffset + layout.lookupOffset;
    EXPECT_EQ(u64(rdata, slot), u64(rdata, lookup));
    int64_t hint = static_cast<int64_t>(u64(rdata, slot)) - rdataRva;
    EXPECT_EQ(hint, layout.hintOffset + layout.hintNameOffsets[i]);
    EXPECT_EQ(u16(rdata, hint), 0u);
    const char* name = importCatalogue.importNames[i];
    EXPECT_EQ(text(rdata, hint + 2, std::strlen(name) + 1), std::string(name) + '\0');
  }
  EXPECT_EQ(u64(rdata, layout.importSlots[27] + 8), 0u);
  EXPECT_EQ(u64(rdata, layout.importSlots[28] + 8), 0u);
  // The DLL names end .rdata with no padding.
  EXPECT_EQ(rdata.length, layout.hintOffset + layout.dllNameOffsets[1] + 12);
}

TEST(PeRdata, HintNameEntriesEndEven) {
  resetAll();
  addImport("GetTickCount64");  // 14 characters: 2 + 14 + 1 + 1
  addImport("LocalFree");       // 9 characters: 2 + 9 + 1
  addImport("Sleep");
  RdataLayout layout;
  ByteBuf rdata = buildRdata({}, 0x2000, layout);
  EXPECT_EQ(layout.importDirOffset, 0);  // no literals
  EXPECT_EQ(layout.hintNameOffsets[0], 0);
  EXPECT_EQ(layout.hintNameOffsets[1], 18);
  EXPECT_EQ(layout.hintNameOffsets[2], 30);
  // DLL names follow the hint entries, and their offsets also count from hintOffset. Sleep needs 2
  // + 5 + 1 = 8 bytes, already even, so no padding is added.
  EXPECT_EQ(layout.dllNameOffsets[0], 30 + 8);
}

TEST(PeRdata, LiteralsKeepZeroBytesAndGetOneNul) {
  resetAll();
  std::vector<std::string_view> strings = {std::string_view("a\0b", 3), "", "한"};
  RdataLayout layout;
  ByteBuf rdata = buildRdata(strings, 0x2000, layout);
  EXPECT_EQ(layout.stringOffsets, (std::vector<int64_t>{0, 4, 5}));
  EXPECT_EQ(text(rdata, 0, 9), std::string("a\0b\0\0\xED\x95\x9C\0", 9));
  EXPECT_EQ(layout.importDirOffset, 16);
  EXPECT_EQ(layout.importDirSize, 20);  // no DLLs: only the zero entry

  // Only the literals marked as used take room, in their order; the others have no offset.
  const char used[] = {0, 1, 0};
  rdata = buildRdata(strings, 0x2000, layout, used);
  EXPECT_EQ(layout.stringOffsets, (std::vector<int64_t>{-1, 0, -1}));
  EXPECT_EQ(rdata.data[0], 0);
  EXPECT_EQ(layout.importDirOffset, 16);
  const char none[] = {0, 0, 0};
  rdata = buildRdata(strings, 0x2000, layout, none);
  EXPECT_EQ(layout.importDirOffset, 0);
}

// A program that exercises every kind of fixup the writer resolves: it loads a global (20),
// the first byte of literal 1 (10), the first byte of literal 0 through an absolute address
// in .data (7), calls a function through its hot-swap slot (5), jumps over a trap and exits
// with the sum, 42, through the import address table.
const std::vector<std::string_view> kStrings = {"\x07 seven", "\x0a"};

// Leaves the settings alone so that a caller can choose the subsystem first. Only label references
// are resolved here; the recorded fixups wait for buildImage, which knows where the sections lie.
void buildTestProgram() {
  resetEncoder();
  resetImports();
  resetImageData();
  addStartStubImports();

  putU64(dataBuf, 20);
  globalOffsets["g"] = 0;
  // Recorded while dataBuf is 8 bytes long, so position 8 is the zero field appended next. The
  // slot at 16 works the same way, which makes .data 24 bytes.
  dataFixups.push_back(Fixup{8, FixupString, nullptr, 0});
  putU64(dataBuf, 0);
  globalOffsets["p"] = 8;
  dataFixups.push_back(Fixup{16, FixupSwapEntry, "다섯", 0});
  putU64(dataBuf, 0);
  swapSlotOffsets["다섯"] = 16;

  defineLabel(entryLabel);
  // 32 bytes of shadow space for callees, plus 8 that bring the stack back to a multiple of 16
  // after the pushed return address.
  subRspImm(40);
  loadRip(rax, FixupGlobal, "g", 0);
  leaRip(rdx, FixupString, nullptr, 1);
  // Loads 8 bits without sign extension, so only the literal's first byte, 10, reaches the sum.
  loadMem(rdx, rdx, 0, 8, false);
  aluRegReg("add", rax, rdx);
  loadRip(rcx, FixupGlobal, "p", 0);
  loadMem(rcx, rcx, 0, 8, false);
  aluRegReg("add", rax, rcx);
  // The call returns its result in rax, so the sum so far, 20 + 10 + 7 = 37, is kept at rsp+32,
  // just above the shadow space that the callee may overwrite.
  storeMem(rsp, 32, rax, 64);
  callSwapSlot("다섯");
  loadMem(rcx, rsp, 32, 64, true);
  // 37 + 5 = 42 is formed in rcx, where ExitProcess takes its first argument.
  aluRegReg("add", rcx, rax);
  jmpLabel(".skip");
  emitByte(0x0F);  // ud2: reached only if the jump is wrong
  emitByte(0x0B);
  defineLabel(".skip");
  // ExitProcess does not return, so control never runs on into the function defined next.
  callImport("ExitProcess");
  defineLabel("다섯");
  movRegImm(rax, 5, false);
  ret();
  // Must follow the definition of ".skip", because the jump to it goes forward.
  resolveLabelFixups();
}

TEST(PeImage, HeaderFields) {
  resetSettings();
  buildTestProgram();
  int64_t code = codeLength();
  ByteBuf file = newByteBuf();
  buildImage(kStrings, file);

  EXPECT_EQ(text(file, 0, 2), "MZ");
  EXPECT_EQ(u32(file, 0x3C), 0x40u);
  EXPECT_EQ(text(file, 0x40, 4), std::string("PE\0\0", 4));
  // COFF header.
  EXPECT_EQ(u16(file, 0x44), 0x8664u);
  EXPECT_EQ(u16(file, 0x46), 3u);
  EXPECT_EQ(u32(file, 0x48), 0u);  // time stamp
  EXPECT_EQ(u32(file, 0x4C), 0u);
  EXPECT_EQ(u32(file, 0x50), 0u);
  EXPECT_EQ(u16(file, 0x54), 240u);
  EXPECT_EQ(u16(file, 0x56), 0x23u);
  // Optional header.
  const int64_t o = 0x58;
  EXPECT_EQ(u16(file, o), 0x20Bu);
  EXPECT_EQ(file.data[o + 2], 14);
  EXPECT_EQ(file.data[o + 3], 0);
  EXPECT_EQ(u32(file, o + 4), static_cast<uint64_t>(code));
  int64_t rdataLength = u32(file, o + 8);
  EXPECT_EQ(u32(file, o + 12), 24u);  // the .data length
  EXPECT_EQ(u32(file, o + 16), 0x1000u);
  EXPECT_EQ(u32(file, o + 20), 0x1000u);
  EXPECT_EQ(u64(file, o + 24), 0x140000000u);
  EXPECT_EQ(u32(file, o + 32), 0x1000u);
  EXPECT_EQ(u32(file, o + 36), 0x200u);
  EXPECT_EQ(u16(file, o + 40), 6u);
  EXPECT_EQ(u16(file, o + 42), 0u);
  EXPECT_EQ(u32(file, o + 44), 0u);  // image version
  EXPECT_EQ(u16(file, o + 48), 6u);
  EXPECT_EQ(u16(file, o + 50), 0u);
  EXPECT_EQ(u32(file, o + 52), 0u);
  EXPECT_EQ(u32(file, o + 56), 0x4000u);  // three one-page sections after the headers
  EXPECT_EQ(u32(file, o + 60), 0x200u);   // three section headers end at 0x1C0
  EXPECT_EQ(u32(file, o + 64), 0u);       // checksum
  EXPECT_EQ(u16(file, o + 68), 3u);
  EXPECT_EQ(u16(file, o + 70), 0x8100u);
  EXPECT_EQ(u64(file, o + 72), 0x100000u);
  EXPECT_EQ(u64(file, o + 80), 0x1000u);
  EXPECT_EQ(u64(file, o + 88), 0x100000u);
  EXPECT_EQ(u64(file, o + 96), 0x1000u);
  EXPECT_EQ(u32(file, o + 104), 0u);
  EXPECT_EQ(u32(file, o + 108), 16u);
  for (int64_t d = 0; d < 16; d++) {
    uint64_t rva = u32(file, o + 112 + 8 * d), size = u32(file, o + 116 + 8 * d);
    if (d == 1) {
      EXPECT_EQ(rva, 0x2010u);  // after the literals ("\x07 seven\0\x0a\0" padded to 16)
      EXPECT_EQ(size, 40u);
    } else if (d == 12) {
      // kernel32 with the 7 imports of the start stub: 7*8 + 8 bytes.
      EXPECT_EQ(size, 64u);
      EXPECT_EQ(rva, 0x2010u + 40 + 64);
    } else {
      EXPECT_EQ(rva, 0u) << d;
      EXPECT_EQ(size, 0u) << d;
    }
  }
  // Section headers.
  struct Section {
    const char* name;
    uint64_t length, rva, raw, offset, characteristics;
  };
  const Section sections[] = {
      {".text", static_cast<uint64_t>(code), 0x1000, 0x200, 0x200, 0x60000020},
      {".rdata", static_cast<uint64_t>(rdataLength), 0x2000, 0x200, 0x400, 0x40000040},
      {".data", 24, 0x3000, 0x200, 0x600, 0xC0000040},
  };
  for (int i = 0; i < 3; i++) {
    int64_t h = 0x148 + 40 * i;
    EXPECT_EQ(text(file, h, 8),
              std::string(sections[i].name) + std::string(8 - std::strlen(sections[i].name), '\0'));
    EXPECT_EQ(u32(file, h + 8), sections[i].length) << i;
    EXPECT_EQ(u32(file, h + 12), sections[i].rva) << i;
    EXPECT_EQ(u32(file, h + 16), sections[i].raw) << i;
    EXPECT_EQ(u32(file, h + 20), sections[i].offset) << i;
    for (int z = 24; z < 36; z++) EXPECT_EQ(file.data[h + z], 0) << i;
    EXPECT_EQ(u32(file, h + 36), sections[i].characteristics) << i;
  }
  for (int64_t i = 0x148 + 120; i < 0x200; i++) ASSERT_EQ(file.data[i], 0) << i;
  EXPECT_EQ(file.length, 0x800);
  // The sections' bytes as built.
  EXPECT_EQ(text(file, 0x200, code), text(codeBuf, 0, code));
  EXPECT_EQ(text(file, 0x400, 8), std::string("\x07 seven\0", 8));
}

TEST(PeImage, FixupsResolveToTheirTargets) {
  resetSettings();
  buildTestProgram();
  ByteBuf file = newByteBuf();
  buildImage(kStrings, file);
  const int64_t rdataRva = 0x2000, dataRva = 0x3000;
  RdataLayout rdata;
  buildRdata(kStrings, rdataRva, rdata);
  // Each RIP-relative field holds target - (address of the next byte).
  auto targetOf = [](const Fixup& f) {
    return static_cast<int64_t>(static_cast<int32_t>(u32(codeBuf, f.position))) + 0x1000 +
           f.position + 4;
  };
  ASSERT_EQ(codeFixups.size(), 5u);
  EXPECT_EQ(targetOf(codeFixups[0]), dataRva + 0);  // g
  EXPECT_EQ(targetOf(codeFixups[1]), rdataRva + rdata.stringOffsets[1]);
  EXPECT_EQ(targetOf(codeFixups[2]), dataRva + 8);   // p
  EXPECT_EQ(targetOf(codeFixups[3]), dataRva + 16);  // slot of 다섯
  EXPECT_EQ(targetOf(codeFixups[4]), rdataRva + rdata.importSlots[importIndex("ExitProcess")]);
  // .data holds absolute addresses.
  EXPECT_EQ(u64(dataBuf, 0), 20u);
  EXPECT_EQ(u64(dataBuf, 8), 0x140000000u + rdataRva + rdata.stringOffsets[0]);
  EXPECT_EQ(u64(dataBuf, 16), 0x140000000u + 0x1000 + labelOffset("다섯"));
}

TEST(PeImage, EmptyDataGetsSixteenBytesAndWindowSubsystem) {
  resetAll();
  peSubsystem = 2;
  addStartStubImports();
  defineLabel(entryLabel);
  movRegImm(rcx, 0, false);
  callImport("ExitProcess");
  ByteBuf file = newByteBuf();
  buildImage({}, file);
  EXPECT_EQ(u16(file, 0x58 + 68), 2u);
  EXPECT_EQ(u32(file, 0x58 + 12), 16u);
  // The third section header starts 80 bytes after the first, and its virtual size is 8 bytes in.
  EXPECT_EQ(u32(file, 0x148 + 80 + 8), 16u);  // .data virtual size
  // The filler goes into dataBuf itself, not just into the file.
  EXPECT_EQ(dataBuf.length, 16);
  // Puts the default subsystem back for tests that build an image without resetting the settings.
  resetSettings();
}

// Here the message travels in the exception, unlike the range errors of the byte buffer, which are
// printed before the throw.
void expectFatal(const std::function<void()>& body, int code, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "no fatal exit, expected: " << message;
  } catch (const FatalExit& exit) {
    EXPECT_EQ(exit.exitCode, code);
    EXPECT_EQ(exit.text, message);
  }
}

TEST(PeImage, UnresolvableFixupsAreInternalErrors) {
  struct Case {
    std::function<void()> emit;
    const char* message;
  };
  const Case cases[] = {
      {[] { callImport("MessageBoxW"); }, "내부 오류: 임포트 없음: MessageBoxW\n"},
      {[] { leaRip(rax, FixupGlobal, "없는전역", 0); }, "내부 오류: 전역 변수 없음: 없는전역\n"},
      {[] { callSwapSlot("f"); }, "내부 오류: 교체 칸 없음: f\n"},
      {[] { leaRip(rax, FixupString, nullptr, 2); }, "내부 오류: 문자열 없음: 2\n"},
      {[] {
         dataFixups.push_back(Fixup{0, FixupSwapEntry, "없는함수", 0});
       },
       "내부 오류: 함수 라벨 없음: 없는함수\n"},
  };
  for (const Case& c : cases) {
    resetAll();
    addStartStubImports();
    putU64(dataBuf, 0);
    defineLabel(entryLabel);
    c.emit();
    ByteBuf file = newByteBuf();
    expectFatal([&] { buildImage(kStrings, file); }, 2, c.message);
  }
  resetAll();
  ret();  // no entry label
  ByteBuf file = newByteBuf();
  expectFatal([&] { buildImage({}, file); }, 2, "내부 오류: 라벨 없음: __솝_시작\n");
}

TEST(PeImage, WriteImageReportsUnwritablePath) {
  resetSettings();
  buildTestProgram();
  resetIr();
  // writeImage reads literals from the module, so the table must be filled before the call.
  // Without them the program's string fixups would fail first, as internal errors.
  irModule().stringTable.assign(kStrings.begin(), kStrings.end());
  EXPECT_FALSE(writeImage(testing::TempDir() + "no/such/dir/a.exe"));
  resetIr();
}

// ---- The image on disk, read by llvm-readobj and run by Wine ----

// Runs a shell command; its output, and its exit status or -1.
int runCommand(const std::string& command, std::string& output) {
  int status = -1;
  output += tools::runCommand(command, &status);
  return status;
}

// Written by writeImage, which takes the literals from the module's string table.
std::string writeTestImage(const char* fileName) {
  // The settings are left as the caller set them, and the caller removes the file.
  buildTestProgram();
  resetIr();
  irModule().stringTable.assign(kStrings.begin(), kStrings.end());
  // The process id keeps parallel runs of this test from sharing files.
  std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + fileName;
  EXPECT_TRUE(writeImage(path));
  resetIr();
  return path;
}

TEST(PeImageOnDisk, LlvmReadobjReadsHeadersSectionsAndImports) {
  SOP_REQUIRE_TOOL(tools::llvmReadobj, "llvm-readobj");
  std::string readobj = tools::llvmReadobj;
  resetSettings();
  std::string path = writeTestImage("readobj_test.exe");
  std::string out;
  ASSERT_EQ(
      runCommand(readobj + " --file-headers --sections --coff-imports " + path + " 2>&1", out), 0)
      << out;
  const char* expected[] = {
      "Format: COFF-x86-64",
      "Machine: IMAGE_FILE_MACHINE_AMD64 (0x8664)",
      "SectionCount: 3",
      "TimeDateStamp: 1970-01-01 00:00:00 (0x0)",
      "IMAGE_FILE_EXECUTABLE_IMAGE (0x2)",
      "IMAGE_FILE_LARGE_ADDRESS_AWARE (0x20)",
      "IMAGE_FILE_RELOCS_STRIPPED (0x1)",
      "Magic: 0x20B",
      "AddressOfEntryPoint: 0x1000",
      "ImageBase: 0x140000000",
      "SizeOfImage: 16384",
      "SizeOfHeaders: 512",
      "Subsystem: IMAGE_SUBSYSTEM_WINDOWS_CUI (0x3)",
      "IMAGE_DLL_CHARACTERISTICS_NX_COMPAT (0x100)",
      "IMAGE_DLL_CHARACTERISTICS_TERMINAL_SERVER_AWARE (0x8000)",
      "ImportTableRVA: 0x2010",
      "ImportTableSize: 0x28",
      "IATRVA: 0x2078",
      "ImportLookupTableRVA: 0x2038",
      "ImportAddressTableRVA: 0x2078",
      "IATSize: 0x40",
      "Name: .text (2E 74 65 78 74 00 00 00)",
      "Name: .rdata (2E 72 64 61 74 61 00 00)",
      "Name: .data (2E 64 61 74 61 00 00 00)",
      "Name: kernel32.dll",
      "Symbol: ExitProcess (0)",
      "Symbol: HeapAlloc (0)",
      "Symbol: GetConsoleOutputCP (0)",
  };
  for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line;
  EXPECT_EQ(out.find("shell32.dll"), std::string::npos);
  EXPECT_EQ(out.find("IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE"), std::string::npos);
  std::remove(path.c_str());
}

TEST(PeImageOnDisk, WindowSubsystemHeader) {
  SOP_REQUIRE_TOOL(tools::llvmReadobj, "llvm-readobj");
  std::string readobj = tools::llvmReadobj;
  peSubsystem = 2;
  std::string path = writeTestImage("window_test.exe");
  resetSettings();
  std::string out;
  ASSERT_EQ(runCommand(readobj + " --file-headers " + path + " 2>&1", out), 0) << out;
  EXPECT_NE(out.find("Subsystem: IMAGE_SUBSYSTEM_WINDOWS_GUI (0x2)"), std::string::npos) << out;
  std::remove(path.c_str());
}

TEST(PeImageOnDisk, RunsUnderWineAndExitsWith42) {
  SOP_REQUIRE_TOOL(tools::wine, "wine");
  resetSettings();
  std::string path = writeTestImage("wine_test.exe");
  int status = -1;
  std::string out = tools::runUnderWine(path, &status);
  EXPECT_EQ(status, 42) << out;
  std::remove(path.c_str());
}

// Hand-assembled: GetStdHandle(-11), WriteFile of literal 1 (its length in bytes, the count
// written into a stack slot, no OVERLAPPED), ExitProcess(42). Literal 0 comes first (and
// .data refers to it, so it takes room) so that the string fixup must find an offset other
// than 0.
TEST(PeImageOnDisk, WritesALiteralThroughWriteFile) {
  SOP_REQUIRE_TOOL(tools::wine, "wine");
  resetAll();
  const std::string message = "안녕, PE 세계!\n";
  const std::vector<std::string_view> strings = {"앞 문자열", message};
  addStartStubImports();
  addImport("GetStdHandle");
  addImport("WriteFile");
  dataFixups.push_back(Fixup{0, FixupString, nullptr, 0});  // literal 0 is used too
  putU64(dataBuf, 0);
  defineLabel(entryLabel);
  subRspImm(56);  // shadow space, the fifth argument at rsp+32, the count at rsp+40
  movRegImm(rcx, -11, false);
  callImport("GetStdHandle");
  movRegReg(rcx, rax);
  leaRip(rdx, FixupString, nullptr, 1);
  movRegImm(r8, static_cast<int64_t>(message.size()), false);
  leaMem(r9, rsp, 40);
  storeImm(rsp, 32, 0, 64);
  callImport("WriteFile");
  movRegImm(rcx, 42, false);
  callImport("ExitProcess");
  resolveLabelFixups();
  resetIr();
  irModule().stringTable.assign(strings.begin(), strings.end());
  std::string path = testing::TempDir() + std::to_string(getpid()) + "_writefile_test.exe";
  ASSERT_TRUE(writeImage(path));
  resetIr();
  int status = -1;
  std::string out = tools::runUnderWine(path, &status, false);
  EXPECT_EQ(status, 42);
  EXPECT_EQ(out, message);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace sop
