// The DWARF writer. Every entry of .debug_info is written straight into its buffer; a
// reference to a type is a placeholder until the type's entry exists (types come after the
// functions and may refer to each other, a struct to a reference to itself).
#include "image/dwarf.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "checker/types.h"
#include "codegen/debug_facts.h"
#include "codegen/encoder.h"
#include "image/pe_writer.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "parser/node.h"
#include "platform/platform.h"

namespace sop {

namespace {

// ---- The DWARF numbers this writer uses ----

enum Tag : uint16_t {
  TagArray = 0x01,
  TagFormalParameter = 0x05,
  TagMember = 0x0d,
  TagPointer = 0x0f,
  TagCompileUnit = 0x11,
  TagStructure = 0x13,
  TagSubroutineType = 0x15,
  TagUnion = 0x17,
  TagSubrange = 0x21,
  TagBaseType = 0x24,
  TagSubprogram = 0x2e,
  TagVariable = 0x34,
  TagInlinedSubroutine = 0x1d,
};

enum Attribute : uint16_t {
  AtLocation = 0x02,
  AtName = 0x03,
  AtByteSize = 0x0b,
  AtStmtList = 0x10,
  AtLowPc = 0x11,
  AtHighPc = 0x12,
  AtLanguage = 0x13,
  AtCompDir = 0x1b,
  AtProducer = 0x25,
  AtPrototyped = 0x27,
  AtCount = 0x37,
  AtDataMemberLocation = 0x38,
  AtDeclFile = 0x3a,
  AtDeclLine = 0x3b,
  AtDeclaration = 0x3c,
  AtEncoding = 0x3e,
  AtExternal = 0x3f,
  AtArtificial = 0x34,
  AtInline = 0x20,
  AtAbstractOrigin = 0x31,
  AtCallColumn = 0x57,
  AtCallFile = 0x58,
  AtCallLine = 0x59,
  AtFrameBase = 0x40,
  AtType = 0x49,
};

// A form fixes how many bytes a value takes in .debug_info. FormRef4 is an offset from the start
// of the unit, FormStrp an offset into .debug_str, and FormFlagPresent takes no bytes at all, so
// the writers below put nothing for such an attribute.
enum Form : uint16_t {
  FormAddr = 0x01,
  FormData2 = 0x05,
  FormData8 = 0x07,
  FormData1 = 0x0b,
  FormStrp = 0x0e,
  FormUdata = 0x0f,
  FormRef4 = 0x13,
  FormSecOffset = 0x17,
  FormExprloc = 0x18,
  FormFlagPresent = 0x19,
};

enum Encoding : uint8_t {
  AteBoolean = 0x02,
  AteFloat = 0x04,
  AteSigned = 0x05,
  AteSignedChar = 0x06,
  AteUnsigned = 0x07,
};

// OpReg0 and OpBreg0 each begin a run of 32 opcodes, one per register, and the register's number
// is added to them. Registers from 32 on need OpRegx or OpBregx, which take the number as an
// operand.
enum Op : uint8_t {
  OpAddr = 0x03,
  OpDeref = 0x06,
  OpReg0 = 0x50,
  OpBreg0 = 0x70,
  OpRegx = 0x90,
  OpFbreg = 0x91,
  OpBregx = 0x92,
};

// DWARF has no number for this language; C's is the one whose rules for names, values and
// pointers match what the types below describe, so a debugger prints them as it would C.
constexpr uint16_t kLanguageC99 = 0x0c;
// DWARF numbers rbp 6, although the processor's own number for it is 5. As a base register it is
// written OpBreg0 + 6 = 0x76.
constexpr int kDwarfRbp = 6;

// ---- The abbreviation table: one row per kind of entry, codes in row order ----

enum class Abbrev : uint8_t {
  // Codes start at 1 because a 0 in .debug_info ends a list of children and a 0 in the table ends
  // the table.
  Unit = 1,
  Function,
  VoidFunction,
  ParamAt,
  ParamList,
  ParamNowhere,
  VarAt,
  VarList,
  VarNowhere,
  BaseType,
  Pointer,
  VoidPointer,
  Struct,
  Union,
  Member,
  Array,
  Subrange,
  Subroutine,
  VoidSubroutine,
  SubroutineParam,
  DeclaredStruct,
  LeafFunction,
  VoidLeafFunction,
  MadeUpFunction,
  GlobalVar,
  InlinedFunction,
  VoidInlinedFunction,
  InlinedCall,
  LeafInlinedCall,
};

struct AttrSpec {
  uint16_t attribute;
  uint16_t form;
};

struct AbbrevRow {
  Abbrev code;
  uint16_t tag;
  bool hasChildren;
  // A row that uses all nine places, such as Function, has no {0, 0} at its end; the loop in
  // buildAbbrevSection then stops at the end of the array. A tenth attribute needs a larger array.
  AttrSpec attrs[9];  // ends at the first {0, 0}
};

// The location stands last so that {0, 0} in its place just ends the row one attribute earlier,
// which makes the Nowhere rows. writeVariable puts its values in this same order.
#define SOP_VARIABLE(location)                                                                \
  {                                                                                           \
    {AtName, FormStrp}, {AtDeclFile, FormUdata}, {AtDeclLine, FormUdata}, {AtType, FormRef4}, \
        location                                                                              \
  }
// The type stands last so that the void rows can drop it with {0, 0}. writeFunction relies on this
// order; the two flags have no bytes of their own there.
#define SOP_FUNCTION(type)                                                                     \
  {                                                                                            \
    {AtName, FormStrp}, {AtDeclFile, FormUdata}, {AtDeclLine, FormUdata}, {AtLowPc, FormAddr}, \
        {AtHighPc, FormData8}, {AtFrameBase, FormExprloc}, {AtExternal, FormFlagPresent},      \
        {AtPrototyped, FormFlagPresent}, type                                                  \
  }

// An entry holds nothing but its code and bare values, so a reader depends on its row to split
// them. Changing a row's order or forms means changing the function that writes the entry too.
// Where the third column is true, the writer must close the children with a 0 byte, even when
// there are none.
constexpr AbbrevRow abbrevTable[] = {
    {Abbrev::Unit,
     TagCompileUnit,
     true,
     {{AtProducer, FormStrp},
      {AtLanguage, FormData2},
      {AtName, FormStrp},
      {AtCompDir, FormStrp},
      {AtLowPc, FormAddr},
      {AtHighPc, FormData8},
      {AtStmtList, FormSecOffset}}},
    {Abbrev::Function, TagSubprogram, true, SOP_FUNCTION(AttrSpec({AtType, FormRef4}))},
    {Abbrev::VoidFunction, TagSubprogram, true, SOP_FUNCTION(AttrSpec({0, 0}))},
    {Abbrev::ParamAt, TagFormalParameter, false, SOP_VARIABLE(AttrSpec({AtLocation, FormExprloc}))},
    {Abbrev::ParamList, TagFormalParameter, false,
     SOP_VARIABLE(AttrSpec({AtLocation, FormSecOffset}))},
    {Abbrev::ParamNowhere, TagFormalParameter, false, SOP_VARIABLE(AttrSpec({0, 0}))},
    {Abbrev::VarAt, TagVariable, false, SOP_VARIABLE(AttrSpec({AtLocation, FormExprloc}))},
    {Abbrev::VarList, TagVariable, false, SOP_VARIABLE(AttrSpec({AtLocation, FormSecOffset}))},
    {Abbrev::VarNowhere, TagVariable, false, SOP_VARIABLE(AttrSpec({0, 0}))},
    {Abbrev::BaseType,
     TagBaseType,
     false,
     {{AtName, FormStrp}, {AtEncoding, FormData1}, {AtByteSize, FormData1}}},
    {Abbrev::Pointer, TagPointer, false, {{AtByteSize, FormData1}, {AtType, FormRef4}}},
    {Abbrev::VoidPointer, TagPointer, false, {{AtByteSize, FormData1}}},
    {Abbrev::Struct, TagStructure, true, {{AtName, FormStrp}, {AtByteSize, FormUdata}}},
    {Abbrev::Union, TagUnion, true, {{AtName, FormStrp}, {AtByteSize, FormUdata}}},
    {Abbrev::Member,
     TagMember,
     false,
     {{AtName, FormStrp}, {AtType, FormRef4}, {AtDataMemberLocation, FormUdata}}},
    {Abbrev::Array, TagArray, true, {{AtType, FormRef4}}},
    {Abbrev::Subrange, TagSubrange, false, {{AtType, FormRef4}, {AtCount, FormUdata}}},
    {Abbrev::Subroutine,
     TagSubroutineType,
     true,
     {{AtPrototyped, FormFlagPresent}, {AtType, FormRef4}}},
    {Abbrev::VoidSubroutine, TagSubroutineType, true, {{AtPrototyped, FormFlagPresent}}},
    {Abbrev::SubroutineParam, TagFormalParameter, false, {{AtType, FormRef4}}},
    {Abbrev::DeclaredStruct,
     TagStructure,
     false,
     {{AtName, FormStrp}, {AtDeclaration, FormFlagPresent}}},
    // Functions without parameters or locals have no children.
    {Abbrev::LeafFunction, TagSubprogram, false, SOP_FUNCTION(AttrSpec({AtType, FormRef4}))},
    {Abbrev::VoidLeafFunction, TagSubprogram, false, SOP_FUNCTION(AttrSpec({0, 0}))},
    // Code the compiler made up (the start routine): a name for its code, no source.
    {Abbrev::MadeUpFunction,
     TagSubprogram,
     false,
     {{AtName, FormStrp},
      {AtLowPc, FormAddr},
      {AtHighPc, FormData8},
      {AtArtificial, FormFlagPresent}}},
    {Abbrev::GlobalVar,
     TagVariable,
     false,
     {{AtName, FormStrp},
      {AtDeclFile, FormUdata},
      {AtDeclLine, FormUdata},
      {AtType, FormRef4},
      {AtExternal, FormFlagPresent},
      {AtLocation, FormExprloc}}},
    // A function as its inlined copies refer to it (DW_INL_inlined), and one such copy.
    {Abbrev::InlinedFunction,
     TagSubprogram,
     false,
     {{AtName, FormStrp},
      {AtDeclFile, FormUdata},
      {AtDeclLine, FormUdata},
      {AtPrototyped, FormFlagPresent},
      {AtInline, FormData1},
      {AtType, FormRef4}}},
    {Abbrev::VoidInlinedFunction,
     TagSubprogram,
     false,
     {{AtName, FormStrp},
      {AtDeclFile, FormUdata},
      {AtDeclLine, FormUdata},
      {AtPrototyped, FormFlagPresent},
      {AtInline, FormData1}}},
    {Abbrev::InlinedCall,
     TagInlinedSubroutine,
     true,
     {{AtAbstractOrigin, FormRef4},
      {AtLowPc, FormAddr},
      {AtHighPc, FormData8},
      {AtCallFile, FormUdata},
      {AtCallLine, FormUdata},
      {AtCallColumn, FormUdata}}},
    {Abbrev::LeafInlinedCall,
     TagInlinedSubroutine,
     false,
     {{AtAbstractOrigin, FormRef4},
      {AtLowPc, FormAddr},
      {AtHighPc, FormData8},
      {AtCallFile, FormUdata},
      {AtCallLine, FormUdata},
      {AtCallColumn, FormUdata}}},
};
#undef SOP_VARIABLE
#undef SOP_FUNCTION

// Checked while compiling: row i must carry code i + 1, so a row added, removed or moved without
// the same change in the enum stops the build.
constexpr bool abbrevCodesInOrder() {
  for (size_t i = 0; i < std::size(abbrevTable); i++)
    if (static_cast<size_t>(abbrevTable[i].code) != i + 1) return false;
  return true;
}
static_assert(abbrevCodesInOrder(), "an abbreviation's code is its row number");

// Each row becomes its code, tag and children flag, then attribute and form pairs closed by a pair
// of zeros. BaseType, code 10, comes out as 0a 24 00, 03 0e, 3e 0b, 0b 0b, 00 00.
ByteBuf buildAbbrevSection() {
  ByteBuf out = newByteBuf();
  for (const AbbrevRow& row : abbrevTable) {
    putUleb(out, static_cast<uint64_t>(row.code));
    putUleb(out, row.tag);
    putU8(out, row.hasChildren ? 1 : 0);
    for (const AttrSpec& a : row.attrs) {
      if (a.attribute == 0) break;
      putUleb(out, a.attribute);
      putUleb(out, a.form);
    }
    putU8(out, 0);
    putU8(out, 0);
  }
  // A code of 0 ends the whole table.
  putU8(out, 0);
  return out;
}

// ---- Addresses and registers ----

uint64_t codeAddress(int64_t offset) { return imageBase + textRva + static_cast<uint64_t>(offset); }

// The DWARF numbers of the x86-64 registers, by the processor's numbers.
int dwarfRegister(int reg, bool inXmm) {
  // The two orders differ from rcx to rdi: the processor's 1 (rcx) is DWARF's 2, 4 (rsp) is 7 and
  // 5 (rbp) is 6. From r8 on they agree. The xmm registers start at 17, so xmm15 is 32, one past
  // what the short opcodes can name.
  constexpr int general[16] = {0, 2, 1, 3, 7, 6, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};
  return inXmm ? 17 + reg : general[reg];
}

// ---- .debug_info ----

struct InfoWriter {
  // The three buffers grow together: writing an entry into info may add a string to str and a
  // location list to loc, and info keeps the offsets. The latter two are therefore complete only
  // when info is.
  ByteBuf info = newByteBuf();
  ByteBuf str = newByteBuf();
  ByteBuf loc = newByteBuf();
  // The keys are views of the caller's characters, not copies. A text given to strp must stay in
  // place as long as later calls may compare against it.
  std::unordered_map<std::string_view, int64_t> strings;
  // The offset is -1 from the first mention of a type until its entry is begun.
  std::unordered_map<TypeId, int64_t> typeEntries;  // offset of the type's entry
  std::vector<TypeId> pendingTypes;
  // Pairs of a field's offset in info and the type it refers to, filled in once the types are
  // written.
  std::vector<std::pair<int64_t, TypeId>> typeFields;  // ref4 fields still to fill
  int64_t dataRva = 0;
  int64_t readOnlyRva = 0;
  std::unordered_map<SymbolId, int64_t> inlinedFunctions;  // callee -> its abstract entry
  // The static locals of each function, by the function's name.
  std::unordered_map<std::string_view, std::vector<SymbolId>> statics;

  void abbrev(Abbrev a) { putUleb(info, static_cast<uint64_t>(a)); }

  // The RVA of a global, or -1 when it takes no room.
  int64_t globalAddress(const char* name) const { return globalRva(name, dataRva, readOnlyRva); }

  // Writes a reference to the text in .debug_str, adding the text the first time it is seen; null
  // counts as the empty string. The size + 1 copies the closing zero as well. "sopc" comes first,
  // at offset 0 with 5 bytes, so the next new text lies at 5.
  void strp(const char* text) {
    std::string_view key(text ? text : "");
    auto [entry, inserted] = strings.try_emplace(key, str.length);
    if (inserted) putBytes(str, key.data(), static_cast<int64_t>(key.size()) + 1);
    putU32(info, static_cast<uint64_t>(entry->second));
  }

  // Entering the type as -1 at its first mention keeps it from being queued twice, which also lets
  // a struct that refers to itself come to an end. The zero written here is replaced in
  // buildInfoSection, through the position noted just before it.
  void typeRef(TypeId t) {
    if (!typeEntries.count(t)) {
      typeEntries.emplace(t, -1);
      pendingTypes.push_back(t);
    }
    typeFields.emplace_back(info.length, t);
    putU32(info, 0);
  }

  void exprloc(const ByteBuf& expr) {
    putUleb(info, static_cast<uint64_t>(expr.length));
    putBytes(info, expr.data, expr.length);
  }
};

// The place of a variable as a location expression.
ByteBuf locationExpr(const DebugVariable& v) {
  ByteBuf e = newByteBuf();
  if (v.home == VariableHome::Frame) {
    // The offset counts from the frame base, which writeFunction sets to rbp. A variable at -8
    // becomes 91 78. When the slot holds the variable's address, the dereference loads it, and the
    // result is again the place of the variable.
    putU8(e, OpFbreg);
    putSleb(e, v.frameOffset);
    if (v.byAddress) putU8(e, OpDeref);
    return e;
  }
  int reg = dwarfRegister(v.reg, v.inXmm);
  if (v.byAddress) {  // the register holds the address
    // Only xmm15, number 32, fails this test and takes the long form.
    if (reg < 32) {
      putU8(e, static_cast<uint64_t>(OpBreg0 + reg));
    } else {
      putU8(e, OpBregx);
      putUleb(e, static_cast<uint64_t>(reg));
    }
    // Both base register forms are followed by an offset, here 0: the register's content is the
    // address itself.
    putSleb(e, 0);
  } else if (reg < 32) {
    // The value is in the register, not in memory. For rcx, the processor's 1 and DWARF's 2, this
    // gives 0x52.
    putU8(e, static_cast<uint64_t>(OpReg0 + reg));
  } else {
    putU8(e, OpRegx);
    putUleb(e, static_cast<uint64_t>(reg));
  }
  return e;
}

// A variable whose home holds it only over a range has a location list of that one range
// (addresses from the unit's base, the start of .text).
int64_t locationList(InfoWriter& w, const DebugVariable& v) {
  // The offset in .debug_loc where the list begins; the variable's entry stores it as its
  // location.
  int64_t at = w.loc.length;
  ByteBuf expr = locationExpr(v);
  putU64(w.loc, static_cast<uint64_t>(v.start));
  putU64(w.loc, static_cast<uint64_t>(v.end));
  putU16(w.loc, static_cast<uint64_t>(expr.length));
  putBytes(w.loc, expr.data, expr.length);
  // A pair of zeros ends the list. A range from 0 to 0 would read as this end, but writeVariable
  // gives an empty range no list.
  putU64(w.loc, 0);
  putU64(w.loc, 0);
  return at;
}

void writeVariable(InfoWriter& w, const DebugVariable& v) {
  const Symbol& s = symbolAt(v.declared);
  const Node& decl = node(s.declNode);
  // A negative start means the home is good for the whole function. With a start of 16, an end of
  // 40 gives a list, while an end of 16 leaves an empty range, and the variable is described
  // without a place.
  bool nowhere = v.home == VariableHome::None || (v.start >= 0 && v.start >= v.end);
  bool ranged = !nowhere && v.start >= 0;
  if (v.isParameter)
    w.abbrev(nowhere ? Abbrev::ParamNowhere : ranged ? Abbrev::ParamList : Abbrev::ParamAt);
  else
    w.abbrev(nowhere ? Abbrev::VarNowhere : ranged ? Abbrev::VarList : Abbrev::VarAt);
  w.strp(decl.text ? decl.text : s.name);
  // File indexes count from 0 here, but DWARF 4 numbers the files of the line table from 1 and
  // keeps 0 for no file. The same + 1 appears wherever a file is written.
  putUleb(w.info, static_cast<uint64_t>(decl.fileIndex + 1));
  putUleb(w.info, static_cast<uint64_t>(decl.line));
  w.typeRef(s.type);
  // The Nowhere rows end with the type, so a byte more would be read as the next entry's code.
  if (nowhere) return;
  if (ranged)
    putU32(w.info, static_cast<uint64_t>(locationList(w, v)));
  else
    w.exprloc(locationExpr(v));
}

// ---- Globals and statics: at their addresses in .data for the whole run ----

// A static's name is "<function>.<name>.<n>"; the function's is what comes before the rest.
std::string_view functionOfStatic(const Symbol& g) {
  // For "main.count.3" declared as "count", the counter is cut off, then "count" and the dot
  // before it are matched from the end, leaving "main". Matching the declared name, and not just
  // the next dot, lets either part contain dots.
  std::string_view name(g.name);
  const char* text = g.declNode >= 0 ? node(g.declNode).text : nullptr;
  size_t counter = name.rfind('.');
  if (!text || counter == std::string_view::npos) return {};
  std::string_view rest = name.substr(0, counter);
  std::string_view own(text);
  // The size test comes first because it keeps the index below from wrapping around, and it
  // refuses a name with nothing before the dot. An empty result means that no function was found.
  if (rest.size() <= own.size() + 1 || rest.substr(rest.size() - own.size()) != own ||
      rest[rest.size() - own.size() - 1] != '.')
    return {};
  return rest.substr(0, rest.size() - own.size() - 1);
}

// Must run before any writeFunction, which looks up its statics in this map. A static without room
// in the image, or whose function cannot be told from its name, gets no entry.
void collectStatics(InfoWriter& w) {
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (g.storage != StorageClass::Static || w.globalAddress(g.name) < 0) continue;
    std::string_view function = functionOfStatic(g);
    if (!function.empty()) w.statics[function].push_back(s);
  }
}

// A global or static: its name as written, its place and type, at its address.
void writeStoredVariable(InfoWriter& w, SymbolId s, Abbrev abbrev) {
  // Serves both GlobalVar and VarAt: the rows differ by the external flag, which has no bytes. The
  // symbol needs a declaration and a non-negative address, which collectStatics and writeGlobals
  // have checked.
  const Symbol& g = symbolAt(s);
  const Node& decl = node(g.declNode);
  w.abbrev(abbrev);
  w.strp(decl.text ? decl.text : g.name);
  putUleb(w.info, static_cast<uint64_t>(decl.fileIndex + 1));
  putUleb(w.info, static_cast<uint64_t>(decl.line));
  w.typeRef(g.type);
  ByteBuf expr = newByteBuf();
  // The opcode takes an absolute 8-byte address, so the image base is added to the RVA. The
  // expression is 9 bytes long.
  putU8(expr, OpAddr);
  putU64(expr, imageBase + static_cast<uint64_t>(w.globalAddress(g.name)));
  w.exprloc(expr);
}

void writeGlobals(InfoWriter& w) {
  for (SymbolId s : irModule().globals) {
    const Symbol& g = symbolAt(s);
    if (g.storage != StorageClass::Global || g.declNode < 0 || w.globalAddress(g.name) < 0)
      continue;
    writeStoredVariable(w, s, Abbrev::GlobalVar);
  }
}

// Gives kNoType for a function that returns nothing as well as for a symbol without a function
// type. Callers test for >= 0 and pick the row with or without a type.
TypeId returnTypeOf(SymbolId fn) {
  TypeId t = symbolAt(fn).type;
  if (t < 0 || !isFunction(t)) return kNoType;
  TypeId r = typeAt(t).returnType;
  return r >= 0 && !isVoid(r) ? r : kNoType;
}

// ---- Inlined calls ----

constexpr uint8_t kInlineInlined = 1;  // DW_INL_inlined

// Each inlined callee once, as the copies of its body refer to it: its name, place and type.
void writeInlinedFunctions(InfoWriter& w) {
  // Has to come before the functions, because writeInlinedCall writes the offset found here at
  // once, with no later patch, and looks it up with at(), which throws for a callee that is not
  // entered.
  for (const DebugInlinedCall& call : debugFacts.inlinedCalls) {
    if (w.inlinedFunctions.count(call.callee)) continue;
    // Taken before the code is written, so that it points at the start of the entry.
    w.inlinedFunctions.emplace(call.callee, w.info.length);
    const Symbol& f = symbolAt(call.callee);
    const Node& decl = node(f.declNode);
    TypeId result = returnTypeOf(call.callee);
    w.abbrev(result >= 0 ? Abbrev::InlinedFunction : Abbrev::VoidInlinedFunction);
    w.strp(f.name);
    putUleb(w.info, static_cast<uint64_t>(decl.fileIndex + 1));
    putUleb(w.info, static_cast<uint64_t>(decl.line));
    putU8(w.info, kInlineInlined);
    if (result >= 0) w.typeRef(result);
  }
}

// A copy of a callee's body in its caller: its code, the call it stands for, and the callee's
// parameters and locals as copied for it.
void writeInlinedCall(InfoWriter& w, const DebugInlinedCall& call) {
  // The row chosen and the closing 0 at the end must agree, so both hang on this one flag.
  bool leaf = call.variableCount == 0;
  w.abbrev(leaf ? Abbrev::LeafInlinedCall : Abbrev::InlinedCall);
  putU32(w.info, static_cast<uint64_t>(w.inlinedFunctions.at(call.callee)));
  putU64(w.info, codeAddress(call.start));
  // With a data form, AtHighPc is the length of the code, not its end address.
  putU64(w.info, static_cast<uint64_t>(call.end - call.start));
  // A copy without a call node gets 0 for file, line and column, which stands for an unknown
  // position.
  const Node* at = call.call >= 0 ? &node(call.call) : nullptr;
  putUleb(w.info, at ? static_cast<uint64_t>(at->fileIndex + 1) : 0);
  putUleb(w.info, at ? static_cast<uint64_t>(at->line) : 0);
  putUleb(w.info, at ? static_cast<uint64_t>(at->column) : 0);
  for (int64_t i = call.firstVariable; i < call.firstVariable + call.variableCount; i++)
    writeVariable(w, debugFacts.variables[i]);
  if (!leaf) putU8(w.info, 0);
}

void writeFunction(InfoWriter& w, const DebugFunction& f) {
  // A function without a file has no source to describe, and this branch ends before f.symbol is
  // used.
  if (f.fileIndex < 0) {
    w.abbrev(Abbrev::MadeUpFunction);
    w.strp(f.name);
    putU64(w.info, codeAddress(f.start));
    putU64(w.info, static_cast<uint64_t>(f.end - f.start));
    return;
  }
  TypeId result = returnTypeOf(f.symbol);
  // The key is the symbol's name, since collectStatics takes its keys from the front part of the
  // statics' symbol names.
  auto found = w.statics.find(symbolAt(f.symbol).name);
  const std::vector<SymbolId>* statics = found == w.statics.end() ? nullptr : &found->second;
  // Must cover every kind of child written below: variables, statics and inlined copies. A new
  // kind has to be added here too, or its entries would follow a row that promises no children.
  bool leaf = f.variableCount == 0 && !statics && f.inlinedCount == 0;
  if (leaf)
    w.abbrev(result >= 0 ? Abbrev::LeafFunction : Abbrev::VoidLeafFunction);
  else
    w.abbrev(result >= 0 ? Abbrev::Function : Abbrev::VoidFunction);
  w.strp(f.name);
  putUleb(w.info, static_cast<uint64_t>(f.fileIndex + 1));
  putUleb(w.info, static_cast<uint64_t>(node(symbolAt(f.symbol).declNode).line));
  putU64(w.info, codeAddress(f.start));
  putU64(w.info, static_cast<uint64_t>(f.end - f.start));
  // The expression is 76 00, rbp plus 0. Frame variables give their offsets from this value, those
  // of inlined copies included, as these have no frame base of their own.
  ByteBuf frameBase = newByteBuf();  // rbp, once the prologue has set it
  putU8(frameBase, static_cast<uint64_t>(OpBreg0 + kDwarfRbp));
  putSleb(frameBase, 0);
  w.exprloc(frameBase);
  if (result >= 0) w.typeRef(result);
  for (int64_t i = f.firstVariable; i < f.firstVariable + f.variableCount; i++)
    writeVariable(w, debugFacts.variables[i]);
  // Statics use the VarAt row and sit among the function's children, which limits their names to
  // it in a debugger.
  if (statics)
    for (SymbolId s : *statics) writeStoredVariable(w, s, Abbrev::VarAt);
  for (int64_t i = f.firstInlined; i < f.firstInlined + f.inlinedCount; i++)
    writeInlinedCall(w, debugFacts.inlinedCalls[i]);
  if (!leaf) putU8(w.info, 0);
}

// ---- Types ----

void writeFields(InfoWriter& w, TypeId t) {
  const TypeRecord& r = typeAt(t);
  for (int64_t k = 0; k < r.fieldCount; k++) {
    // A type's fields are reached in two steps: its range in the member list gives field numbers,
    // and these give the entries.
    const FieldEntry& field = fieldAt(memberAt(r.fieldsStart + k));
    w.abbrev(Abbrev::Member);
    w.strp(field.name);
    w.typeRef(field.type);
    putUleb(w.info, static_cast<uint64_t>(field.offset));
  }
  // Needed even for a struct without fields, because the Struct and Union rows announce children.
  putU8(w.info, 0);
}

void writeBaseType(InfoWriter& w, TypeId t) {
  // The order matters: truth values and characters are picked out before the question of sign,
  // which would otherwise show them as plain numbers.
  uint8_t encoding = isFloat(t)      ? AteFloat
                     : t == kBool    ? AteBoolean
                     : isChar(t)     ? AteSignedChar
                     : typeSigned(t) ? AteSigned
                                     : AteUnsigned;
  w.abbrev(Abbrev::BaseType);
  w.strp(typeNameText(t));
  putU8(w.info, encoding);
  putU8(w.info, static_cast<uint64_t>(typeSize(t)));
}

// A function value is the address of its code: a pointer to a subroutine type, which follows
// the pointer's entry.
void writeFunctionPointer(InfoWriter& w, TypeId t) {
  const TypeRecord& r = typeAt(t);
  w.abbrev(Abbrev::Pointer);
  putU8(w.info, 8);
  // The length still counts up to this field when the argument is computed, so adding the field's
  // own 4 bytes gives the start of the subroutine entry written next. A field at 0x200 holds
  // 0x204. Nothing may be written between the two.
  putU32(w.info, static_cast<uint64_t>(w.info.length + 4));
  bool returns = r.returnType >= 0 && !isVoid(r.returnType);
  w.abbrev(returns ? Abbrev::Subroutine : Abbrev::VoidSubroutine);
  if (returns) w.typeRef(r.returnType);
  for (int64_t k = 0; k < r.argCount; k++) {
    w.abbrev(Abbrev::SubroutineParam);
    w.typeRef(memberTypeAt(r.argsStart + k));
  }
  putU8(w.info, 0);
}

// Writes the entry of one type at the current end of info. The types it mentions are only queued
// by typeRef, so there is no recursion however deeply types nest.
void writeType(InfoWriter& w, TypeId t) {
  const TypeRecord& r = typeAt(t);
  switch (r.kind) {
    case TypeKind::Integer:
    case TypeKind::Float: writeBaseType(w, t); return;
    case TypeKind::Reference:
      // A reference to nothing in particular is a pointer without a type attribute, the way DWARF
      // describes void*.
      if (r.elem < 0 || isVoid(r.elem)) {
        w.abbrev(Abbrev::VoidPointer);
        putU8(w.info, 8);
      } else {
        w.abbrev(Abbrev::Pointer);
        putU8(w.info, 8);
        w.typeRef(r.elem);
      }
      return;
    case TypeKind::Array:
      w.abbrev(Abbrev::Array);
      w.typeRef(r.elem);
      w.abbrev(Abbrev::Subrange);
      // The type of the index, not of the elements. The length is given as a count, so no upper
      // bound of length - 1 is needed.
      w.typeRef(kInteger);
      putUleb(w.info, static_cast<uint64_t>(r.length));
      putU8(w.info, 0);
      return;
    case TypeKind::Struct:
    case TypeKind::Slice:
    case TypeKind::Result:
      // Only the name is written, with the declaration flag. The row has no children, so no
      // closing 0 follows.
      if (!r.isComplete) {
        w.abbrev(Abbrev::DeclaredStruct);
        w.strp(typeNameText(t));
        return;
      }
      w.abbrev(r.isUnion ? Abbrev::Union : Abbrev::Struct);
      w.strp(typeNameText(t));
      putUleb(w.info, static_cast<uint64_t>(r.size));
      writeFields(w, t);
      return;
    case TypeKind::Function: writeFunctionPointer(w, t); return;
    // Void has no entry in DWARF. References and function results leave their type out instead, so
    // a void that gets here is an internal error.
    case TypeKind::Void: break;
  }
  internalError("디버그 정보에 쓸 수 없는 타입: %s", typeNameText(t));
}

// The entry of the main file's unit: the file that holds 시작하기, else the last one read.
int64_t mainFileIndex() {
  SymbolId entry = irModule().entrySymbol;
  if (entry >= 0 && symbolAt(entry).declNode >= 0) return node(symbolAt(entry).declNode).fileIndex;
  // Without any source file this is -1, for which the unit gets an empty name.
  return static_cast<int64_t>(sourceFilePaths().size()) - 1;
}

// Writes the unit in one pass: header, unit entry, statics gathered, inlined callees, functions,
// globals, then types. Types come last because everything before them may ask for more, and the
// references are patched after that. The header takes 4 + 2 + 4 + 1 = 11 bytes, so the unit's
// entry starts at offset 11.
ByteBuf buildInfoSection(InfoWriter& w) {
  ByteBuf& info = w.info;
  putU32(info, 0);  // unit length, filled last
  // DWARF version 4, which the forms and the location lists here follow; the 8 below is the size
  // of an address.
  putU16(info, 4);
  putU32(info, 0);  // its abbreviations start .debug_abbrev
  putU8(info, 8);
  w.abbrev(Abbrev::Unit);
  w.strp("sopc");
  putU16(info, kLanguageC99);
  int64_t mainFile = mainFileIndex();
  w.strp(mainFile >= 0 ? sourceFilePaths()[mainFile].c_str() : "");
  // Kept in a local to the end of the function because the string table holds a view of it.
  std::string directory = workingDirectory().value_or("");
  w.strp(directory.c_str());
  putU64(info, codeAddress(0));
  putU64(info, static_cast<uint64_t>(codeLength()));
  putU32(info, 0);  // the line program starts .debug_line
  collectStatics(w);
  writeInlinedFunctions(w);
  for (const DebugFunction& f : debugFacts.functions) writeFunction(w, f);
  writeGlobals(w);
  // Writing a type may queue others, so the loop runs until none are left. The type is taken off
  // before writeType, which may push onto the same vector.
  while (!w.pendingTypes.empty()) {
    TypeId t = w.pendingTypes.back();
    w.pendingTypes.pop_back();
    w.typeEntries[t] = info.length;
    writeType(w, t);
  }
  putU8(info, 0);
  // The unit starts at offset 0 of the section, so an offset in info is also the offset from the
  // unit that a ref4 field needs. By now no type is left at -1.
  for (const auto& [field, t] : w.typeFields)
    patchU32(info, field, static_cast<uint64_t>(w.typeEntries.at(t)));
  // The length does not count its own 4 bytes.
  patchU32(info, 0, static_cast<uint64_t>(info.length - 4));
  return std::move(info);
}

// ---- .debug_line ----

constexpr int kLineBase = -5;
// With a base of -5, a special opcode can express line steps from -5 to 8.
constexpr int kLineRange = 14;
constexpr int kOpcodeBase = 13;
// The number of operands of the standard opcodes 1 to 12, by which a reader can skip one it does
// not know. The special opcodes begin right after them, at 13.
constexpr uint8_t kStandardOpcodeLengths[kOpcodeBase - 1] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};

// The Lne numbers overlap the Lns ones; the 0 byte that putExtended writes first tells them apart.
enum LineOp : uint8_t {
  LnsCopy = 1,
  LnsAdvancePc = 2,
  LnsAdvanceLine = 3,
  LnsSetFile = 4,
  LnsSetColumn = 5,
  LnsSetPrologueEnd = 10,
  LneEndSequence = 1,
  LneSetAddress = 2,
};

// The state machine's registers between two rows of one sequence.
struct LineState {
  int64_t offset;
  int64_t fileIndex = 0;
  int64_t line = 1;
  int64_t column = 0;
};

// The length counts the opcode too, hence the + 1. The caller must write exactly operandBytes
// bytes afterwards: setting an address is 00 09 02 and then 8 bytes.
void putExtended(ByteBuf& out, uint8_t op, int64_t operandBytes) {
  putU8(out, 0);
  putUleb(out, static_cast<uint64_t>(operandBytes + 1));
  putU8(out, op);
}

// One row: a special opcode when the steps fit one, else the long forms and a copy.
void putRow(ByteBuf& out, LineState& s, const DebugRow& row, bool prologueEnd) {
  if (row.fileIndex != s.fileIndex) {  // an inlined body from another file, or back
    putU8(out, LnsSetFile);
    putUleb(out, static_cast<uint64_t>(row.fileIndex + 1));
  }
  if (row.column != s.column) {
    putU8(out, LnsSetColumn);
    putUleb(out, static_cast<uint64_t>(row.column));
  }
  // The mark applies to the next row and is cleared by it, so it has to come before the opcode
  // that appends the row.
  if (prologueEnd) putU8(out, LnsSetPrologueEnd);
  int64_t lineStep = row.line - s.line;
  int64_t addressStep = row.offset - s.offset;
  // A line step of 2 with an address step of 4 gives 2 + 5 + 14 * 4 + 13 = 76. An address step of
  // 17 still fits with a line step of -1 (255), but not with 0 (256). Rows must come in ascending
  // offset, because the address can only move forward.
  int64_t special = lineStep - kLineBase + kLineRange * addressStep + kOpcodeBase;
  if (lineStep >= kLineBase && lineStep < kLineBase + kLineRange && special <= 255) {
    putU8(out, static_cast<uint64_t>(special));
  } else {
    if (addressStep != 0) {
      putU8(out, LnsAdvancePc);
      putUleb(out, static_cast<uint64_t>(addressStep));
    }
    if (lineStep != 0) {
      putU8(out, LnsAdvanceLine);
      putSleb(out, lineStep);
    }
    // The advances only change the registers; the copy is what appends the row. A special opcode
    // does both.
    putU8(out, LnsCopy);
  }
  s = LineState{row.offset, row.fileIndex, row.line, row.column};
}

// One sequence per function: its rows, then the end of its code.
void putSequence(ByteBuf& out, const DebugFunction& f) {
  putExtended(out, LneSetAddress, 8);
  putU64(out, codeAddress(f.start));
  // A new sequence starts at file 1, so index 0 needs no opcode.
  if (f.fileIndex != 0) {
    putU8(out, LnsSetFile);
    putUleb(out, static_cast<uint64_t>(f.fileIndex + 1));
  }
  LineState state{f.start, f.fileIndex};
  bool bodySeen = false;
  for (int64_t i = f.firstRow; i < f.firstRow + f.rowCount; i++) {
    const DebugRow& row = debugFacts.rows[i];
    // Marks the first row at or after the body's start, and just that one. With the function at
    // 100, its body at 112 and rows at 100, 104, 112 and 120, it is the row at 112. A function
    // without a prologue gets no mark.
    bool prologueEnd = !bodySeen && row.offset >= f.bodyStart && f.bodyStart > f.start;
    bodySeen = bodySeen || prologueEnd;
    putRow(out, state, row, prologueEnd);
  }
  // The end is the address just past the last byte, which gives the final row its extent. Without
  // rows, the state is still at f.start, and the sequence covers the whole function.
  putU8(out, LnsAdvancePc);
  putUleb(out, static_cast<uint64_t>(f.end - state.offset));
  putExtended(out, LneEndSequence, 0);
}

ByteBuf buildLineSection() {
  ByteBuf out = newByteBuf();
  putU32(out, 0);  // unit length
  putU16(out, 4);
  putU32(out, 0);  // header length
  int64_t headerStart = out.length;
  putU8(out, 1);  // minimum instruction length
  putU8(out, 1);  // maximum operations per instruction
  putU8(out, 1);  // default is_stmt
  // The base is a signed byte: -5 is written as 0xFB.
  putU8(out, static_cast<uint64_t>(static_cast<int64_t>(kLineBase)) & 0xFF);
  putU8(out, kLineRange);
  putU8(out, kOpcodeBase);
  putBytes(out, kStandardOpcodeLengths, sizeof kStandardOpcodeLengths);
  putU8(out, 0);  // no include directories: names are as read, from the unit's directory
  // The order fixes the file numbers: the path at index i is file i + 1, which is what the entries
  // in .debug_info and the set-file opcodes refer to.
  for (const std::string& path : sourceFilePaths()) {
    putBytes(out, path.c_str(), static_cast<int64_t>(path.size()) + 1);
    putUleb(out, 0);  // directory
    putUleb(out, 0);  // time
    putUleb(out, 0);  // length
  }
  putU8(out, 0);
  // The field lies at offset 6, after the 4-byte unit length and the 2-byte version. It counts
  // from just after itself to the first opcode.
  patchU32(out, 6, static_cast<uint64_t>(out.length - headerStart));
  // Made-up functions have no source lines and so no sequence.
  for (const DebugFunction& f : debugFacts.functions)
    if (f.fileIndex >= 0) putSequence(out, f);
  patchU32(out, 0, static_cast<uint64_t>(out.length - 4));
  return out;
}

// ---- .debug_aranges: the unit's one range of code ----

ByteBuf buildArangesSection() {
  ByteBuf out = newByteBuf();
  putU32(out, 0);
  putU16(out, 2);
  putU32(out, 0);  // the unit at the start of .debug_info
  putU8(out, 8);   // address size
  putU8(out, 0);   // segment selector size
  // The header so far is 4 + 2 + 4 + 1 + 1 = 12 bytes, so 4 bytes of padding bring the address and
  // length pair to 16.
  padTo(out, 16);  // the tuples are aligned to their size
  putU64(out, codeAddress(0));
  putU64(out, static_cast<uint64_t>(codeLength()));
  // A pair of zeros ends the list. The section is 48 bytes in all, and its length field holds 44.
  putU64(out, 0);
  putU64(out, 0);
  patchU32(out, 0, static_cast<uint64_t>(out.length - 4));
  return out;
}

}  // namespace

std::vector<DebugSection> buildDebugSections(int64_t dataRva, int64_t readOnlyRva) {
  std::vector<DebugSection> sections;
  // Without functions there is nothing to describe, and the image gets no debug sections.
  if (debugFacts.functions.empty()) return sections;
  InfoWriter w;
  w.dataRva = dataRva;
  w.readOnlyRva = readOnlyRva;
  // Must run before str and loc are moved out below, since it fills both, and after the RVAs are
  // set, since the addresses of globals are worked out from them.
  ByteBuf info = buildInfoSection(w);
  sections.push_back({".debug_abbrev", buildAbbrevSection()});
  sections.push_back({".debug_info", std::move(info)});
  sections.push_back({".debug_line", buildLineSection()});
  sections.push_back({".debug_str", std::move(w.str)});
  // Present only when some variable has a limited range; otherwise no entry refers to it.
  if (w.loc.length > 0) sections.push_back({".debug_loc", std::move(w.loc)});
  sections.push_back({".debug_aranges", buildArangesSection()});
  return sections;
}

}  // namespace sop
