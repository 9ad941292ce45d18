// `.rdata`: the float constants (constant_pool.h), the string literals (those the code and .data
// refer to), then the import directory, the lookup tables, the import address tables, the
// hint/name entries and the DLL names.
#include <cstring>

#include "codegen/constant_pool.h"
#include "image/imports.h"
#include "image/pe_writer.h"

namespace sop {

namespace {
constexpr int64_t kImportEntrySize = 20;  // five 4-byte fields

// The imports of each DLL, in registration order.
std::vector<std::vector<int64_t>> importsByDll() {
  const ImportCatalogue& catalogue = importCatalogue;
  std::vector<std::vector<int64_t>> groups(catalogue.dllTable.size());
  for (size_t i = 0; i < catalogue.importNames.size(); i++)
    groups[catalogue.importDll[i]].push_back(static_cast<int64_t>(i));
  return groups;
}

// The hint/name area, laid out first so that every entry's offset is known: per DLL, per
// import, a 2-byte hint 0, the name and a NUL, padded to an even end; then the DLL names.
ByteBuf buildHintNames(const std::vector<std::vector<int64_t>>& groups, RdataLayout& layout) {
  const ImportCatalogue& catalogue = importCatalogue;
  ByteBuf area = newByteBuf();
  layout.hintNameOffsets.assign(catalogue.importNames.size(), 0);
  for (const std::vector<int64_t>& group : groups) {
    for (int64_t import : group) {
      const char* name = catalogue.importNames[import];
      layout.hintNameOffsets[import] = area.length;
      putU16(area, 0);
      putBytes(area, name, static_cast<int64_t>(std::strlen(name)) + 1);
      if (area.length % 2) putU8(area, 0);
    }
  }
  for (const char* dll : catalogue.dllTable) {
    layout.dllNameOffsets.push_back(area.length);
    putBytes(area, dll, static_cast<int64_t>(std::strlen(dll)) + 1);
  }
  return area;
}

// One lookup table or address table per DLL: the RVA of each hint/name entry, then a zero.
void putThunkTables(ByteBuf& rdata, const std::vector<std::vector<int64_t>>& groups,
                    const RdataLayout& layout, int64_t rdataRva) {
  for (const std::vector<int64_t>& group : groups) {
    for (int64_t import : group)
      putU64(rdata, rdataRva + layout.hintOffset + layout.hintNameOffsets[import]);
    putU64(rdata, 0);
  }
}
}  // namespace

ByteBuf buildRdata(std::span<const std::string_view> strings, int64_t rdataRva, RdataLayout& layout,
                   std::span<const char> used) {
  layout = RdataLayout();
  // The float constants first: the section's start keeps each eight-byte entry aligned.
  ByteBuf rdata = newByteBuf();
  putBytes(rdata, constantPool.data, constantPool.length);
  for (size_t i = 0; i < strings.size(); i++) {
    std::string_view text = strings[i];
    if (!used.empty() && !used[i]) {
      layout.stringOffsets.push_back(-1);
      continue;
    }
    layout.stringOffsets.push_back(rdata.length);
    putBytes(rdata, text.data(), static_cast<int64_t>(text.size()));
    putU8(rdata, 0);
  }
  padTo(rdata, roundUp(rdata.length, 16));

  std::vector<std::vector<int64_t>> groups = importsByDll();
  int64_t dllCount = static_cast<int64_t>(groups.size());
  layout.importDirOffset = rdata.length;
  layout.importDirSize = kImportEntrySize * (dllCount + 1);
  layout.lookupOffset = roundUp(layout.importDirOffset + layout.importDirSize, 8);
  int64_t tablesSize = 0;
  layout.importSlots.assign(importCatalogue.importNames.size(), 0);
  for (const std::vector<int64_t>& group : groups) {
    layout.dllTableOffsets.push_back(tablesSize);
    tablesSize += 8 * static_cast<int64_t>(group.size()) + 8;
  }
  layout.iatOffset = layout.lookupOffset + tablesSize;
  layout.hintOffset = layout.iatOffset + tablesSize;
  for (int64_t d = 0; d < dllCount; d++) {
    for (size_t k = 0; k < groups[d].size(); k++)
      layout.importSlots[groups[d][k]] =
          layout.iatOffset + layout.dllTableOffsets[d] + 8 * static_cast<int64_t>(k);
  }
  ByteBuf hintNames = buildHintNames(groups, layout);

  for (int64_t d = 0; d < dllCount; d++) {
    putU32(rdata, rdataRva + layout.lookupOffset + layout.dllTableOffsets[d]);
    putU32(rdata, 0);  // time stamp
    putU32(rdata, 0);  // forwarder chain
    putU32(rdata, rdataRva + layout.hintOffset + layout.dllNameOffsets[d]);
    putU32(rdata, rdataRva + layout.iatOffset + layout.dllTableOffsets[d]);
  }
  putZeros(rdata, kImportEntrySize);
  padTo(rdata, layout.lookupOffset);
  putThunkTables(rdata, groups, layout, rdataRva);  // lookup tables
  putThunkTables(rdata, groups, layout, rdataRva);  // address tables, overwritten at load
  putBytes(rdata, hintNames.data, hintNames.length);
  return rdata;
}

}  // namespace sop
