// The PE32+ image writer, the last step of a compilation. It lays out `.rdata` (string
// literals, the import tables, the unwind records and the position table), fixes the section
// addresses, resolves the fixups that are left, and writes headers and sections into one
// buffer that goes to the file in one write. The image has a fixed base and no relocations.
// Its sections: .text, .rdata, .data, .pdata, and with debug information the DWARF ones;
// every section costs its padding to the file alignment, so there are no more than that.
//
// Inputs: codeBuf, labelTable and codeFixups (codegen/encoder.h), the import catalogue
// (image/imports.h), the module's string literals (irModule().stringTable), and the `.data`
// image below, which the code generator fills (globals, then the hot-swap table).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_buf.h"
#include "codegen/encoder.h"
#include "platform/round_up.h"

namespace sop {

// ---- The `.data` image: one place, made new by resetImageData. ----

extern ByteBuf dataBuf;
extern std::vector<Fixup> dataFixups;  // 64-bit fields in dataBuf: FixupString, FixupSwapEntry
extern OffsetTable globalOffsets;      // global variable name -> offset in dataBuf
extern OffsetTable swapSlotOffsets;    // function name -> offset of its hot-swap slot
// Bytes of .data after dataBuf that start as zero (the globals without an initial value).
// They are part of the section in memory but not in the file; the loader fills them.
extern int64_t dataZeroLength;

// The globals that nothing writes (see generateProgram), laid out like .data. They lie in
// .rdata behind the tables about the code.
extern ByteBuf readOnlyBuf;
extern std::vector<Fixup> readOnlyFixups;  // 64-bit fields: FixupString, FixupPositionTable
extern OffsetTable readOnlyOffsets;        // global name -> offset in readOnlyBuf

void resetImageData();

// The address of a global for .data at dataRva and readOnlyBuf at readOnlyRva, or -1 when it
// takes no room (an internal one that no emitted code names).
int64_t globalRva(const char* name, int64_t dataRva, int64_t readOnlyRva);

// ---- Fixed values ----

constexpr uint64_t imageBase = 0x140000000;
constexpr int64_t sectionAlignment = 0x1000;
constexpr int64_t fileAlignment = 0x200;
constexpr int64_t textRva = 0x1000;
// Code reaches data and imports through 32-bit signed displacements, so the whole image
// stays below 2 GB: every address in it is then within reach of every instruction.
constexpr int64_t maxImageSize = int64_t{1} << 31;
// The label of the process entry function; the entry point is its address.
constexpr const char* entryLabel = "__솝_시작";

// The headers (up to the end of the section headers) rounded up to the file alignment: 0x200
// for up to four sections, 0x400 for up to seventeen.
int64_t headersSizeFor(int64_t sectionCount);

// Addresses, raw sizes and file offsets of the three sections, from their lengths and the size
// of the headers before them. dataLength is the length of .data in memory; only its first
// dataFileLength bytes are in the file. The addresses do not depend on headersSize.
struct ImageLayout {
  int64_t codeLength, rdataLength, dataLength, dataFileLength;
  int64_t headersSize;
  int64_t textRaw, rdataRva, rdataRaw, dataRva, dataRaw;
  int64_t rdataFileOffset, dataFileOffset;
  int64_t sizeOfImage, fileSize;
};

ImageLayout layoutImage(int64_t codeLength, int64_t rdataLength, int64_t dataLength,
                        int64_t dataZeroLength, int64_t headersSize);

// A section after `.data`: the function table `.pdata` (its own section, which is where tools
// look for it; Windows finds it through the exception directory) and, with debug
// information, the DWARF sections. No instruction refers to them and placing them last moves
// no address of the first three sections.
struct ExtraSection {
  const char* name;
  ByteBuf bytes;
  uint32_t characteristics;
  int64_t rva = 0;
  int64_t raw = 0;
  int64_t fileOffset = 0;
};

// Gives each extra section its address and file offset behind `.data` and grows the size of
// the image and of the file by them.
void placeExtraSections(ImageLayout& image, std::vector<ExtraSection>& extras);

// Where everything in `.rdata` lies, as offsets from its start. buildRdata lays out the
// literals and the import tables; buildImage then appends the tables about the code: the
// unwind records (UNWIND_INFO, which `.pdata` names by address) and the position table
// (which the library finds through its global).
struct RdataLayout {
  std::vector<int64_t> stringOffsets;  // per string literal; -1 for one left out
  int64_t importDirOffset = 0;
  int64_t importDirSize = 0;  // 20 * (DLLs + 1)
  int64_t lookupOffset = 0;
  int64_t iatOffset = 0;
  int64_t hintOffset = 0;
  std::vector<int64_t> dllTableOffsets;  // per DLL: its table, relative to lookup / iat start
  std::vector<int64_t> importSlots;      // per import (importNames order): its IAT slot
  std::vector<int64_t> hintNameOffsets;  // per import: its hint/name entry
  std::vector<int64_t> dllNameOffsets;   // per DLL: its name
  int64_t unwindOffset = 0;              // the UNWIND_INFO records
  int64_t positionTableOffset = -1;      // -1: no position table
  int64_t readOnlyOffset = 0;            // readOnlyBuf
};

// Builds `.rdata` for a section at `rdataRva` (the tables hold RVAs). With `used` (one flag
// per string), only the flagged strings take room; the others get the offset -1.
ByteBuf buildRdata(std::span<const std::string_view> strings, int64_t rdataRva, RdataLayout& layout,
                   std::span<const char> used = {});

// Builds the whole file into `file`: resolves the remaining code and data fixups in place,
// pads an empty `.data` to 16 bytes, writes headers and sections.
void buildImage(std::span<const std::string_view> strings, ByteBuf& file);

// buildImage with the module's string literals, then one writeToFile; false when the file
// cannot be written.
bool writeImage(const std::string& path);

}  // namespace sop
