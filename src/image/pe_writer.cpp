// Layout first, then one buffer: every size and address is computed before the first header
// byte is written, and the file is filled front to back and written in one piece.
#include "image/pe_writer.h"

#include <cstring>
#include <string>

#include "image/dwarf.h"
#include "image/imports.h"
#include "image/position_table.h"
#include "image/unwind_tables.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"

namespace sop {

// Turns the finished code, the string literals and the global data into a complete PE32+ file held
// in one buffer. The variables here hold the data image, and the tables that map names to places
// in it, until buildImage reads them. buildImage first builds `.rdata` and its trailing tables,
// since their length decides where `.data` starts. It then computes the addresses, builds the
// sections that depend on them, patches the fixups and appends headers and sections in file order.
// The helpers that write to the file only append, so each one relies on the previous one having
// stopped at exactly the offset the layout names.
ByteBuf dataBuf;
std::vector<Fixup> dataFixups;
OffsetTable globalOffsets;
OffsetTable swapSlotOffsets;
int64_t dataZeroLength = 0;
ByteBuf readOnlyBuf;
std::vector<Fixup> readOnlyFixups;
OffsetTable readOnlyOffsets;

// The offset tables and fixup lists hold positions inside the two buffers, so all eight variables
// are replaced together. An entry left from an earlier image would resolve to a place in a buffer
// that no longer has that content.
void resetImageData() {
  dataBuf = newByteBuf();
  dataFixups.clear();
  globalOffsets = OffsetTable();
  swapSlotOffsets = OffsetTable();
  dataZeroLength = 0;
  readOnlyBuf = newByteBuf();
  readOnlyFixups.clear();
  readOnlyOffsets = OffsetTable();
}

// A name is looked up in the `.data` table first, so one present in both tables resolves to
// `.data`. A null name gives -1, like an unknown one, and the caller decides whether that is an
// error.
int64_t globalRva(const char* name, int64_t dataRva, int64_t readOnlyRva) {
  if (!name) return -1;
  if (auto entry = globalOffsets.find(name); entry != globalOffsets.end())
    return dataRva + entry->second;
  if (auto entry = readOnlyOffsets.find(name); entry != readOnlyOffsets.end())
    return readOnlyRva + entry->second;
  return -1;
}

// ---- Header records, in the order the format defines their fields ----

#define SOP_FIELD(type, name) type name;
// Expands to a run such as `+sizeof(uint16_t)+sizeof(uint16_t)`, which SOP_RECORD puts after a 0
// to get the sum of the field sizes.
#define SOP_FIELD_SIZE(type, name) +sizeof(type)
// Uses the parameter names `buf` and `record` of the putRecord that SOP_RECORD defines, so those
// names must stay in step. Fields go out one at a time in list order, which makes the order of
// each X list the byte order in the file.
#define SOP_PUT_FIELD(type, name) putLittleEndian(buf, record.name, sizeof(type));

// clang-format off
#define SOP_COFF_HEADER(X)                                                          \
  X(uint16_t, machine) X(uint16_t, numberOfSections) X(uint32_t, timeDateStamp)     \
  X(uint32_t, pointerToSymbolTable) X(uint32_t, numberOfSymbols)                   \
  X(uint16_t, sizeOfOptionalHeader) X(uint16_t, characteristics)
// clang-format on

// The optional header up to the data directories.
// clang-format off
#define SOP_OPTIONAL_HEADER(X)                                                      \
  X(uint16_t, magic) X(uint8_t, majorLinkerVersion) X(uint8_t, minorLinkerVersion)  \
  X(uint32_t, sizeOfCode) X(uint32_t, sizeOfInitializedData)                        \
  X(uint32_t, sizeOfUninitializedData) X(uint32_t, addressOfEntryPoint)            \
  X(uint32_t, baseOfCode) X(uint64_t, imageBase) X(uint32_t, sectionAlignment)      \
  X(uint32_t, fileAlignment) X(uint16_t, majorOsVersion) X(uint16_t, minorOsVersion) \
  X(uint16_t, majorImageVersion) X(uint16_t, minorImageVersion)                     \
  X(uint16_t, majorSubsystemVersion) X(uint16_t, minorSubsystemVersion)             \
  X(uint32_t, win32VersionValue) X(uint32_t, sizeOfImage) X(uint32_t, sizeOfHeaders) \
  X(uint32_t, checkSum) X(uint16_t, subsystem) X(uint16_t, dllCharacteristics)      \
  X(uint64_t, sizeOfStackReserve) X(uint64_t, sizeOfStackCommit)                    \
  X(uint64_t, sizeOfHeapReserve) X(uint64_t, sizeOfHeapCommit) X(uint32_t, loaderFlags) \
  X(uint32_t, numberOfRvaAndSizes)
// clang-format on

#define SOP_DATA_DIRECTORY(X) X(uint32_t, virtualAddress) X(uint32_t, size)

// A section header after its 8-byte name.
// clang-format off
#define SOP_SECTION_HEADER(X)                                                       \
  X(uint32_t, virtualSize) X(uint32_t, virtualAddress) X(uint32_t, sizeOfRawData)   \
  X(uint32_t, pointerToRawData) X(uint32_t, pointerToRelocations)                   \
  X(uint32_t, pointerToLinenumbers) X(uint16_t, numberOfRelocations)                \
  X(uint16_t, numberOfLinenumbers) X(uint32_t, characteristics)
// clang-format on

#define SOP_RECORD(Name, FIELDS, bytes)                                        \
  struct Name {                                                                \
    FIELDS(SOP_FIELD)                                                          \
  };                                                                           \
  static_assert(0 FIELDS(SOP_FIELD_SIZE) == bytes, #Name " has a fixed size"); \
  static_assert(sizeof(Name) == bytes, #Name " has no padding");               \
  [[maybe_unused]] void putRecord(ByteBuf& buf, const Name& record) { FIELDS(SOP_PUT_FIELD) }

namespace {
// Each use defines a struct, two compile-time size checks and a putRecord overload chosen by the
// struct type. For the COFF header the fields add up to 2+2+4+4+4+2+2 = 20. Adding or retyping a
// field so that the sum changes stops the build until the byte count is changed too.
SOP_RECORD(CoffHeader, SOP_COFF_HEADER, 20)
SOP_RECORD(OptionalHeaderFields, SOP_OPTIONAL_HEADER, 112)
SOP_RECORD(DataDirectory, SOP_DATA_DIRECTORY, 8)
SOP_RECORD(SectionHeaderFields, SOP_SECTION_HEADER, 32)

constexpr int64_t kDataDirectoryCount = 16;
// Positions in the data directory array, fixed by the PE format. putOptionalHeader compares its
// loop counter with them.
constexpr int64_t kImportDirectory = 1;
constexpr int64_t kExceptionDirectory = 3;
constexpr int64_t kIatDirectory = 12;
constexpr int64_t kOptionalHeaderSize = 112 + 8 * kDataDirectoryCount;
static_assert(kOptionalHeaderSize == 240);

// The DOS header is 64 bytes long and its last field, at 0x3C, holds this offset. The signature
// therefore follows that field directly.
constexpr int64_t kPeSignatureOffset = 0x40;  // no DOS stub
// The 4 is the PE signature and the 20 the COFF header, so the sum is 64 + 4 + 20 + 240 = 328 =
// 0x148.
constexpr int64_t kSectionHeadersOffset = kPeSignatureOffset + 4 + 20 + kOptionalHeaderSize;
static_assert(kSectionHeadersOffset == 0x148);

constexpr uint32_t kTextCharacteristics = 0x60000020;   // code, execute, read
constexpr uint32_t kRdataCharacteristics = 0x40000040;  // initialized data, read
constexpr uint32_t kDataCharacteristics = 0xC0000040;   // initialized data, read, write
constexpr uint32_t kDebugCharacteristics = 0x42000040;  // initialized data, discardable, read
constexpr int64_t kEmptyDataSize = 16;

// ---- Fixups left by the code generator ----

int64_t tableEntry(const OffsetTable& table, const char* name, const char* what) {
  // A null name is treated as a missing entry, so both cases end in the same internal error, with
  // `what` naming the kind of entry.
  auto entry = name ? table.find(name) : table.end();
  if (entry == table.end()) internalError("%s 없음: %s", what, name ? name : "");
  return entry->second;
}

// An index is valid only if buildRdata gave that literal room. The offset -1 marks a literal that
// usedStrings did not flag, so reaching it here means that the marking and the fixups disagree.
int64_t stringOffset(const RdataLayout& rdata, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(rdata.stringOffsets.size()) ||
      rdata.stringOffsets[index] < 0)
    internalError("문자열 없음: %lld", static_cast<long long>(index));
  return rdata.stringOffsets[index];
}

// The literals that the code or the globals refer to: those of functions that were not emitted
// take no room in the file.
std::vector<char> usedStrings(size_t count) {
  // With no strings at all the result is empty, which buildRdata reads as "no filter". That makes
  // no difference, as there is then nothing to leave out.
  std::vector<char> used(count, 0);
  // Indexes out of range are skipped here without a report. stringOffset reports them when the
  // fixup is resolved.
  auto mark = [&](const std::vector<Fixup>& fixups) {
    for (const Fixup& fixup : fixups)
      if (fixup.kind == FixupString && fixup.addend >= 0 &&
          fixup.addend < static_cast<int64_t>(count))
        used[static_cast<size_t>(fixup.addend)] = 1;
  };
  // All three lists have to be scanned, because each is later resolved through stringOffset. A
  // list left out here would lead to literals with the offset -1 and an internal error.
  mark(codeFixups);
  mark(dataFixups);
  mark(readOnlyFixups);
  return used;
}

// The RVA that a code fixup refers to.
int64_t codeTargetRva(const Fixup& fixup, const ImageLayout& image, const RdataLayout& rdata) {
  // Each kind accepted here leads to an address in `.rdata` or `.data`. Label and function fixups
  // do not reach this switch, because resolveCodeFixups skips them.
  switch (fixup.kind) {
    case FixupImport: {
      int64_t import = fixup.name ? importIndex(fixup.name) : -1;
      if (import < 0) internalError("임포트 없음: %s", fixup.name ? fixup.name : "");
      // The target is the import's slot in the address table, not the imported function. The
      // loader stores the function's address in that slot, so the code has to go through it.
      return image.rdataRva + rdata.importSlots[import];
    }
    case FixupString: return image.rdataRva + stringOffset(rdata, fixup.addend);
    case FixupConstant: return image.rdataRva + fixup.addend;  // the pool opens .rdata
    case FixupGlobal: {
      // Read-only globals lie inside `.rdata`, so their base is the section address plus the
      // offset that appendReadOnlyGlobals recorded.
      int64_t rva = globalRva(fixup.name, image.dataRva, image.rdataRva + rdata.readOnlyOffset);
      if (rva < 0) internalError("전역 변수 없음: %s", fixup.name ? fixup.name : "");
      return rva;
    }
    case FixupSwapSlot: return image.dataRva + tableEntry(swapSlotOffsets, fixup.name, "교체 칸");
    default: internalError("코드에 둘 수 없는 수정 종류: %lld", static_cast<long long>(fixup.kind));
  }
}

// RIP-relative fields: the target minus the address of the next byte.
void resolveCodeFixups(const ImageLayout& image, const RdataLayout& rdata) {
  for (const Fixup& fixup : codeFixups) {
    // Label and function fixups were patched when the last function had been emitted.
    if (fixup.kind == FixupLabel || fixup.kind == FixupFunction) continue;
    int64_t target = codeTargetRva(fixup, image, rdata);
    // The field is four bytes wide and counts from the byte after it. With the field at code
    // offset 0x10 and a target at 0x3000, the next byte is at 0x1000 + 0x10 + 4 = 0x1014 and the
    // stored value is 0x1FEC.
    patchU32(codeBuf, fixup.position,
             static_cast<uint64_t>(target - (textRva + fixup.position + 4)));
  }
}

// Absolute 64-bit addresses in `.data` or in the read-only globals. Without a position table
// its global stays 0.
void resolveDataFixups(const std::vector<Fixup>& fixups, ByteBuf& buf, const ImageLayout& image,
                       const RdataLayout& rdata, int64_t positionTableRva) {
  // Used for both data buffers; `buf` must be the one whose offsets the fixups hold.
  for (const Fixup& fixup : fixups) {
    int64_t rva;
    if (fixup.kind == FixupSwapEntry)
      rva = textRva + tableEntry(labelTable, fixup.name, "함수 라벨");
    else if (fixup.kind == FixupString)
      rva = image.rdataRva + stringOffset(rdata, fixup.addend);
    else if (fixup.kind == FixupPositionTable)
      rva = positionTableRva;
    else
      internalError("데이터에 둘 수 없는 수정 종류: %lld", static_cast<long long>(fixup.kind));
    // The image has no relocations, so the full address is stored: RVA 0x3010 becomes 0x140003010.
    // An RVA of 0 can stand for "no table" because the first section starts at textRva, above 0.
    patchU64(buf, fixup.position, rva ? imageBase + static_cast<uint64_t>(rva) : 0);
  }
}

// ---- Headers ----

void putCoffHeader(ByteBuf& file, int64_t sectionCount, int64_t stringTableOffset) {
  putRecord(file,
            CoffHeader{
                .machine = 0x8664,
                .numberOfSections = static_cast<uint16_t>(sectionCount),
                .timeDateStamp = 0,
                // No symbols; section names longer than eight bytes are in the string
                // table, which follows the (empty) symbol table.
                .pointerToSymbolTable = static_cast<uint32_t>(stringTableOffset),
                .numberOfSymbols = 0,
                .sizeOfOptionalHeader = kOptionalHeaderSize,
                .characteristics = 0x23,  // relocations stripped, executable, large address aware
            });
}

// `.pdata`, when there is one: the address and size the exception directory names.
struct ExceptionTable {
  int64_t rva = 0;
  int64_t size = 0;
};

// `image` must be the final layout, with the extra sections already placed, since sizeOfImage and
// sizeOfHeaders are copied from it.
void putOptionalHeader(ByteBuf& file, const ImageLayout& image, const RdataLayout& rdata,
                       int64_t entryOffset, ExceptionTable exceptions) {
  putRecord(file, OptionalHeaderFields{
                      .magic = 0x20B,
                      .majorLinkerVersion = 14,
                      .minorLinkerVersion = 0,
                      .sizeOfCode = static_cast<uint32_t>(image.codeLength),
                      .sizeOfInitializedData = static_cast<uint32_t>(image.rdataLength),
                      // `.data` is counted here although its header marks it initialized.
                      .sizeOfUninitializedData = static_cast<uint32_t>(image.dataLength),
                      .addressOfEntryPoint = static_cast<uint32_t>(textRva + entryOffset),
                      .baseOfCode = textRva,
                      .imageBase = imageBase,
                      .sectionAlignment = sectionAlignment,
                      .fileAlignment = fileAlignment,
                      .majorOsVersion = 6,
                      .minorOsVersion = 0,
                      .majorImageVersion = 0,
                      .minorImageVersion = 0,
                      .majorSubsystemVersion = 6,
                      .minorSubsystemVersion = 0,
                      .win32VersionValue = 0,
                      .sizeOfImage = static_cast<uint32_t>(image.sizeOfImage),
                      .sizeOfHeaders = static_cast<uint32_t>(image.headersSize),
                      .checkSum = 0,
                      .subsystem = static_cast<uint16_t>(peSubsystem),
                      .dllCharacteristics = 0x8100,  // NX compatible, terminal-server aware
                      .sizeOfStackReserve = 0x100000,
                      .sizeOfStackCommit = 0x1000,
                      .sizeOfHeapReserve = 0x100000,
                      .sizeOfHeapCommit = 0x1000,
                      .loaderFlags = 0,
                      .numberOfRvaAndSizes = kDataDirectoryCount,
                  });
  // All sixteen entries are written, as numberOfRvaAndSizes promises; those without a table stay
  // zero.
  for (int64_t i = 0; i < kDataDirectoryCount; i++) {
    DataDirectory directory{0, 0};
    if (i == kImportDirectory)
      directory = {static_cast<uint32_t>(image.rdataRva + rdata.importDirOffset),
                   static_cast<uint32_t>(rdata.importDirSize)};
    if (i == kExceptionDirectory && exceptions.size > 0)
      directory = {static_cast<uint32_t>(exceptions.rva), static_cast<uint32_t>(exceptions.size)};
    // The hint/name area starts right behind the address tables, so the difference of the two
    // offsets is their total size. One DLL with three imports gives 3 * 8 + 8 = 32 bytes, the
    // closing zero entry included.
    if (i == kIatDirectory)
      directory = {static_cast<uint32_t>(image.rdataRva + rdata.iatOffset),
                   static_cast<uint32_t>(rdata.hintOffset - rdata.iatOffset)};
    putRecord(file, directory);
  }
}

// Writes 40 bytes, 8 for the name and 32 for the fields. `length` is the exact size in memory and
// `rawSize` the rounded size in the file. For `.data` the first can be larger than the second, and
// the loader fills the difference with zeros.
void putSectionHeader(ByteBuf& file, const char* name, int64_t length, int64_t rva, int64_t rawSize,
                      int64_t fileOffset, uint32_t characteristics) {
  putPadded(file, name, 8);
  putRecord(file, SectionHeaderFields{
                      .virtualSize = static_cast<uint32_t>(length),
                      .virtualAddress = static_cast<uint32_t>(rva),
                      .sizeOfRawData = static_cast<uint32_t>(rawSize),
                      .pointerToRawData = static_cast<uint32_t>(fileOffset),
                      .pointerToRelocations = 0,
                      .pointerToLinenumbers = 0,
                      .numberOfRelocations = 0,
                      .numberOfLinenumbers = 0,
                      .characteristics = characteristics,
                  });
}

// Section names of more than eight bytes ("/" and the offset of the name in the string table),
// and the table itself: its size in four bytes, then the names.
struct LongNames {
  std::vector<std::string> fields;  // per extra section, its 8-byte name field
  ByteBuf table = newByteBuf();
};

// Keeps one field per extra section, in the same order, because putHeaders pairs them by index.
// When no name is longer than eight bytes the table stays empty, and then nothing is added to the
// file for it.
LongNames longNames(const std::vector<ExtraSection>& extras) {
  LongNames names;
  ByteBuf texts = newByteBuf();
  for (const ExtraSection& extra : extras) {
    size_t length = std::strlen(extra.name);
    if (length <= 8) {
      names.fields.push_back(extra.name);
      continue;
    }
    // Offsets count from the start of the table, whose size field takes the first 4 bytes. If the
    // first long name has 11 characters it gets "/4", and the next one gets "/16", since the first
    // took 12 bytes with its NUL.
    names.fields.push_back("/" + std::to_string(4 + texts.length));
    putBytes(texts, extra.name, static_cast<int64_t>(length) + 1);
  }
  if (texts.length > 0) {
    // The stored size includes the four bytes of the size field itself.
    putU32(names.table, static_cast<uint64_t>(4 + texts.length));
    putBytes(names.table, texts.data, texts.length);
  }
  return names;
}

// `file` must be empty on entry, because the padding targets are offsets from its start.
void putHeaders(ByteBuf& file, const ImageLayout& image, const RdataLayout& rdata,
                int64_t entryOffset, const std::vector<ExtraSection>& extras,
                const LongNames& names) {
  putBytes(file, "MZ", 2);
  padTo(file, 0x3C);
  putU32(file, kPeSignatureOffset);
  putBytes(file, "PE\0\0", 4);
  // The string table is appended behind the last section, so its offset is image.fileSize. The
  // section count has to equal the number of section headers written below: three fixed ones and
  // one per extra.
  putCoffHeader(file, 3 + static_cast<int64_t>(extras.size()),
                names.table.length > 0 ? image.fileSize : 0);
  // The size is the exact length of the table, not the rounded one, so that no padding is read as
  // function entries. Without a `.pdata` section both values stay 0 and the directory entry stays
  // empty.
  ExceptionTable exceptions;
  for (const ExtraSection& extra : extras)
    if (std::strcmp(extra.name, ".pdata") == 0) exceptions = {extra.rva, extra.bytes.length};
  putOptionalHeader(file, image, rdata, entryOffset, exceptions);
  putSectionHeader(file, ".text", image.codeLength, textRva, image.textRaw, image.headersSize,
                   kTextCharacteristics);
  putSectionHeader(file, ".rdata", image.rdataLength, image.rdataRva, image.rdataRaw,
                   image.rdataFileOffset, kRdataCharacteristics);
  putSectionHeader(file, ".data", image.dataLength, image.dataRva, image.dataRaw,
                   image.dataFileOffset, kDataCharacteristics);
  for (size_t k = 0; k < extras.size(); k++) {
    const ExtraSection& extra = extras[k];
    putSectionHeader(file, names.fields[k].c_str(), extra.bytes.length, extra.rva, extra.raw,
                     extra.fileOffset, extra.characteristics);
  }
  // The first section's bytes are appended next and must start at headersSize.
  padTo(file, image.headersSize);
}

// `file` must already end at `fileOffset`; the bytes are appended and not placed. Padding up to
// the end of the raw size brings the file to the offset of the next section.
void putSection(ByteBuf& file, const ByteBuf& section, int64_t fileOffset, int64_t rawSize) {
  putBytes(file, section.data, section.length);
  padTo(file, fileOffset + rawSize);
}

// The tables about the code, at the end of `.rdata` (at rdataRva): the UNWIND_INFO records
// and the position table. Returns `.pdata`, whose entries name the records by address.
ByteBuf appendCodeTables(ByteBuf& rdata, int64_t rdataRva, RdataLayout& layout) {
  padTo(rdata, roundUp(rdata.length, 4));  // UNWIND_INFO is 4-byte aligned
  layout.unwindOffset = rdata.length;
  // The records are built for the address they will have, so the padding comes before this call
  // and nothing may be inserted between it and the putBytes below.
  UnwindTables unwind = buildUnwindTables(rdataRva + rdata.length);
  putBytes(rdata, unwind.xdata.data, unwind.xdata.length);
  ByteBuf positions = buildPositionTable();
  // An empty table leaves positionTableOffset at -1, which buildImage turns into an RVA of 0.
  if (positions.length > 0) {
    padTo(rdata, roundUp(rdata.length, 8));
    layout.positionTableOffset = rdata.length;
    putBytes(rdata, positions.data, positions.length);
  }
  return std::move(unwind.pdata);
}

// The read-only globals at the end of `.rdata`, aligned as in `.data`.
void appendReadOnlyGlobals(ByteBuf& rdata, RdataLayout& layout) {
  padTo(rdata, roundUp(rdata.length, 16));
  layout.readOnlyOffset = rdata.length;
  // This copy mainly claims the room, since the fixups in readOnlyBuf are not resolved yet.
  // buildImage overwrites it with the patched bytes.
  putBytes(rdata, readOnlyBuf.data, readOnlyBuf.length);
}

// The sections after `.data`, in this order.
std::vector<ExtraSection> buildExtraSections(const ImageLayout& image, int64_t readOnlyRva,
                                             ByteBuf pdata) {
  // Only name, contents and characteristics are set here; placeExtraSections fills in the
  // addresses and file offsets. The vector's order is the order of the section headers and of the
  // bytes in the file.
  std::vector<ExtraSection> extras;
  if (pdata.length > 0)
    extras.push_back(ExtraSection{".pdata", std::move(pdata), kRdataCharacteristics});
  if (debugInfo)
    for (DebugSection& debug : buildDebugSections(image.dataRva, readOnlyRva))
      extras.push_back(ExtraSection{debug.name, std::move(debug.bytes), kDebugCharacteristics});
  // Every header must fit below the first section's address.
  if (kSectionHeadersOffset + 40 * (3 + static_cast<int64_t>(extras.size())) > textRva)
    internalError("구역이 너무 많습니다: %lld", static_cast<long long>(extras.size()));
  return extras;
}

}  // namespace

// Expects sizeOfImage to be section-aligned and fileSize file-aligned, as layoutImage leaves them.
// With sizeOfImage 0x5000 and fileSize 0x1A00, an extra of 0x250 bytes gets address 0x5000, raw
// size 0x400 and file offset 0x1A00. The image then grows to 0x6000 and the file to 0x1E00. It
// adds to the layout, so it runs once per layout.
void placeExtraSections(ImageLayout& image, std::vector<ExtraSection>& extras) {
  int64_t rva = image.sizeOfImage;
  for (ExtraSection& extra : extras) {
    extra.rva = rva;
    extra.raw = roundUp(extra.bytes.length, fileAlignment);
    extra.fileOffset = image.fileSize;
    image.fileSize += extra.raw;
    rva = roundUp(rva + extra.bytes.length, sectionAlignment);
    image.sizeOfImage = rva;
  }
}

// The 40 is the size of one section header as putSectionHeader writes it. Five sections need 328 +
// 200 = 528 bytes and so take 0x400.
int64_t headersSizeFor(int64_t sectionCount) {
  return roundUp(kSectionHeadersOffset + 40 * sectionCount, fileAlignment);
}

// Addresses round up to 0x1000 and file offsets to 0x200, each along its own chain. Code of 0x1234
// bytes behind headers of 0x400 gets a raw size of 0x1400, which puts `.rdata` at address 0x3000
// and file offset 0x1800.
ImageLayout layoutImage(int64_t codeLength, int64_t rdataLength, int64_t dataLength,
                        int64_t dataZeroLength, int64_t headersSize) {
  ImageLayout image{};
  image.headersSize = headersSize;
  image.codeLength = codeLength;
  image.rdataLength = rdataLength;
  image.dataFileLength = dataLength;
  // From here on dataLength is the size in memory. dataFileLength was taken before this line, so
  // the zero tail adds to sizeOfImage but not to dataRaw or fileSize.
  dataLength += dataZeroLength;
  image.dataLength = dataLength;
  image.textRaw = roundUp(codeLength, fileAlignment);
  image.rdataRva = roundUp(textRva + codeLength, sectionAlignment);
  image.rdataRaw = roundUp(rdataLength, fileAlignment);
  image.dataRva = roundUp(image.rdataRva + rdataLength, sectionAlignment);
  image.dataRaw = roundUp(image.dataFileLength, fileAlignment);
  image.rdataFileOffset = headersSize + image.textRaw;
  image.dataFileOffset = image.rdataFileOffset + image.rdataRaw;
  image.sizeOfImage = roundUp(image.dataRva + dataLength, sectionAlignment);
  image.fileSize = image.dataFileOffset + image.dataRaw;
  return image;
}

void buildImage(std::span<const std::string_view> strings, ByteBuf& file) {
  // Looked up first, so a missing entry function is reported before anything is built.
  int64_t entryOffset = labelOffset(entryLabel);
  if (entryOffset < 0) internalError("라벨 없음: %s", entryLabel);
  // .rdata holds RVAs, and its address depends only on the code length.
  int64_t rdataRva = roundUp(textRva + codeLength(), sectionAlignment);
  RdataLayout rdata;
  std::vector<char> used = usedStrings(strings.size());
  // These three calls fix the length of `.rdata`, and the order matters: each appends at the
  // current end and records its offset in `rdata`. Nothing may lengthen the buffer after the
  // layout has been computed from it.
  ByteBuf rdataBuf = buildRdata(strings, rdataRva, rdata, used);
  ByteBuf pdata = appendCodeTables(rdataBuf, rdataRva, rdata);
  appendReadOnlyGlobals(rdataBuf, rdata);
  // A section of no bytes at all is not loaded the same way everywhere; one of only zeros is.
  int64_t dataLength = dataBuf.length + dataZeroLength > 0 ? dataBuf.length : kEmptyDataSize;
  // The addresses first (the debug sections hold some), then the file offsets behind headers
  // that have room for every section.
  ImageLayout image = layoutImage(codeLength(), rdataBuf.length, dataLength, dataZeroLength, 0);
  // The debug sections take the addresses of the globals from the first layout. They remain right
  // after the second one, which changes only the header size and the file offsets.
  std::vector<ExtraSection> extras =
      buildExtraSections(image, rdataRva + rdata.readOnlyOffset, std::move(pdata));
  // The size of the headers depends on how many extra sections there are, which is known only now.
  // The extras are placed after this call because they continue from the final file size.
  image = layoutImage(codeLength(), rdataBuf.length, dataLength, dataZeroLength,
                      headersSizeFor(3 + static_cast<int64_t>(extras.size())));
  placeExtraSections(image, extras);
  // Checked after the extras are placed, since they count towards sizeOfImage too.
  if (image.sizeOfImage > maxImageSize) {
    reportWithoutPosition(
        formatText("실행 파일이 너무 큽니다 — 이미지는 %lld바이트까지 쓸 수 있습니다",
                   static_cast<long long>(maxImageSize)));
  }

  // The fixups patch fields that already exist, so no buffer changes its length and the layout
  // stays valid.
  resolveCodeFixups(image, rdata);
  int64_t positionTableRva =
      rdata.positionTableOffset < 0 ? 0 : rdataRva + rdata.positionTableOffset;
  resolveDataFixups(dataFixups, dataBuf, image, rdata, positionTableRva);
  resolveDataFixups(readOnlyFixups, readOnlyBuf, image, rdata, positionTableRva);
  // The read-only globals were copied into `.rdata` before their fixups were resolved. Without
  // this second copy the file would hold the unpatched address fields.
  std::memcpy(rdataBuf.data + rdata.readOnlyOffset, readOnlyBuf.data,
              static_cast<size_t>(readOnlyBuf.length));
  // Supplies the bytes that dataLength already counted when the layout was computed.
  if (dataBuf.length + dataZeroLength == 0) putZeros(dataBuf, kEmptyDataSize);

  LongNames names = longNames(extras);
  // Asks for the room that the rest of the file needs, so that the appends below fit in one
  // allocation.
  reserve(file, image.fileSize + names.table.length - file.length);
  putHeaders(file, image, rdata, entryOffset, extras, names);
  // The sections follow in the order of their file offsets, which putSection depends on.
  putSection(file, codeBuf, image.headersSize, image.textRaw);
  putSection(file, rdataBuf, image.rdataFileOffset, image.rdataRaw);
  putSection(file, dataBuf, image.dataFileOffset, image.dataRaw);
  for (const ExtraSection& extra : extras)
    putSection(file, extra.bytes, extra.fileOffset, extra.raw);
  // The file ends at image.fileSize at this point, the offset that putHeaders stored for the
  // string table.
  putBytes(file, names.table.data, names.table.length);
}

// The code generator must have filled the buffers and tables before this call, and building the
// image patches codeBuf and the data buffers in place.
bool writeImage(const std::string& path) {
  ByteBuf file = newByteBuf();
  buildImage(irModule().stringTable, file);
  return writeToFile(file, path);
}

namespace {
// Exists for its initializer, which registers the reset function during static initialization; the
// value itself is not read here.
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Image, resetImageData);
}  // namespace

}  // namespace sop
