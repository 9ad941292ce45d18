/*
 * Builds and queries the compiler's types, each one a record addressed by its position in
 * typeRecords. initTypeTable must run first: it empties all the tables and appends the builtins in
 * the order their constant ids expect. Constructors then append records, and references, slices
 * and results go through a cache so that equal ones share an id. Parameter types, field ids and
 * type arguments sit as contiguous runs in table.members, and a record keeps only the start and
 * count of its run. Arrays and functions get a new id per call, so types are compared with
 * typesEqual, not by id.
 */
#include "checker/types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "checker/stable_table.h"
#include "lexer/diagnostics.h"
#include "lexer/token.h"
#include "platform/fresh_start.h"
#include "platform/round_up.h"
#include "platform/text_arena.h"

namespace sop {

// Kept out of TypeTable because the inline typeAt in the header indexes it directly, so
// initTypeTable has to clear it separately from table.
StableTable<TypeRecord> typeRecords;

namespace {

// Beside typeRecords (every type the compiler knows): fields, member lists and the caches
// that intern references, slices and results by their element (the table never shrinks, so
// a cached id stays right).
struct TypeTable {
  StableTable<FieldEntry> fields;
  // Runs are only appended, never moved or removed, because records store plain start indexes into
  // this list.
  std::vector<int64_t> members;
  std::vector<TypeId> referenceCache;  // indexed by pointee
  std::vector<TypeId> sliceCache;      // indexed by element
  std::vector<TypeId> resultCache;     // indexed by value type
  // The result without a value has kNoType as its element, which is -1 and cannot index
  // resultCache, so its id is kept here.
  TypeId voidResult = kNoType;
  // typeName's texts by TypeId, made on first use: a type's text never changes, and the
  // IR dump asks for one on most of its lines.
  std::vector<const char*> nameCache;
};

TypeTable table;

struct BuiltinRow {
  const char* name;  // none for the float and void rows: typeName makes their text
  TypeKind kind;
  int64_t bits;
  int64_t isSigned;
  // In bytes; initTypeTable also takes it as the alignment.
  int64_t size;
};

// TypeIds 0..14 in order; 문자열 and 공허 참조 follow as references.
constexpr BuiltinRow kBuiltinRows[] = {
    {"정수", TypeKind::Integer, 64, 1, 8},
    {"긴정수", TypeKind::Integer, 64, 1, 8},
    {"중간정수", TypeKind::Integer, 32, 1, 4},
    {"짧은정수", TypeKind::Integer, 16, 1, 2},
    {"작은정수", TypeKind::Integer, 8, 1, 1},
    {"문자", TypeKind::Integer, 8, 1, 1},
    {"참거짓", TypeKind::Integer, 8, 0, 1},
    {"부호없는 정수", TypeKind::Integer, 64, 0, 8},
    {"부호없는 긴정수", TypeKind::Integer, 64, 0, 8},
    {"부호없는 중간정수", TypeKind::Integer, 32, 0, 4},
    {"부호없는 짧은정수", TypeKind::Integer, 16, 0, 2},
    {"부호없는 작은정수", TypeKind::Integer, 8, 0, 1},
    {nullptr, TypeKind::Float, 64, 1, 8},
    {nullptr, TypeKind::Float, 32, 1, 4},
    {nullptr, TypeKind::Void, 0, 0, 0},
};

struct TypeWord {
  std::string_view word;
  TypeId plain;
  // Words without an unsigned counterpart, such as 실수 or 문자열, hold kUnsignedSmall, the same answer
  // builtinByName gives for a prefixed word that has no row.
  TypeId withUnsigned;  // what the word means after 부호없는
};

constexpr TypeWord kTypeWords[] = {
    {"정수", kInteger, kUnsignedInteger},        {"긴정수", kLongInteger, kUnsignedLong},
    {"중간정수", kMidInteger, kUnsignedMid},     {"짧은정수", kShortInteger, kUnsignedShort},
    {"작은정수", kSmallInteger, kUnsignedSmall}, {"실수", kReal, kUnsignedSmall},
    {"짧은실수", kShortReal, kUnsignedSmall},    {"문자", kChar, kUnsignedSmall},
    {"문자열", kString, kUnsignedSmall},         {"참거짓", kBool, kUnsignedSmall},
};
// One row for each builtin type word of the lexer, in its order; 공허, the last word, has no
// row and falls through to kVoid in builtinByName.
static_assert([] {
  if (std::size(kTypeWords) + 1 != std::size(kBuiltinTypeWords)) return false;
  for (size_t i = 0; i < std::size(kTypeWords); ++i)
    if (kBuiltinTypeWords[i] != kTypeWords[i].word) return false;
  return kBuiltinTypeWords[std::size(kTypeWords)] == "공허";
}());

TypeRecord& mutableType(TypeId t) {
  if (t < 0 || t >= static_cast<TypeId>(typeRecords.size())) typeIdOutOfRange(t);
  return typeRecords[static_cast<size_t>(t)];
}

// The id is the record's position, so the order of calls decides the ids; the first record after a
// clear gets 0.
TypeId appendType(const TypeRecord& record) {
  typeRecords.push_back(record);
  return TypeId{typeRecords.size() - 1};
}

// `element` must be an id already in the table. The returned reference points into a vector and
// lasts only until that cache is resized.
TypeId& cacheSlot(std::vector<TypeId>& cache, TypeId element) {
  // Grows past the whole type table at once rather than by one slot: with 21 types, a miss on
  // element 20 gives 85 slots, the new ones set to kNoType, which means not made yet.
  if (static_cast<size_t>(element) >= cache.size()) cache.resize(typeRecords.size() + 64, kNoType);
  return cache[static_cast<size_t>(element)];
}

// `value` rounded up to a multiple into `out`; false when that does not fit 64 bits.
bool roundUpFits(int64_t value, int64_t multiple, int64_t& out) {
  // A multiple of 0 or 1 skips the modulo, so there is no division by zero. For value 13 and
  // multiple 8, rest is 5, add is 3 and the result is 16.
  int64_t rest = multiple <= 1 ? 0 : value % multiple;
  int64_t add = rest == 0 ? 0 : multiple - rest;
  // Compared before adding, because signed overflow is undefined and could not be detected
  // afterwards.
  if (value > INT64_MAX - add) return false;
  out = value + add;
  return true;
}

FieldId appendField(const char* name, TypeId type, int64_t offset) {
  table.fields.push_back(FieldEntry{name, type, offset});
  return static_cast<FieldId>(table.fields.size()) - 1;
}

}  // namespace

void initTypeTable() {
  // A fresh table also drops the caches; an id or name cached earlier would otherwise describe
  // whatever record takes that position next.
  table = TypeTable{};
  typeRecords.clear();
  for (const BuiltinRow& row : kBuiltinRows) {
    TypeRecord r;
    r.kind = row.kind;
    r.bits = row.bits;
    r.isSigned = row.isSigned;
    r.name = row.name;
    r.size = row.size;
    // 공허 has size 0 but gets alignment 1, which keeps alignments at least 1 for the layout
    // arithmetic.
    r.align = row.size == 0 ? 1 : row.size;
    appendType(r);
  }
  // The rows above took ids 0 to 14, so these two calls, in this order, produce 15 and 16, the
  // values of kString and kVoidRef.
  referenceTo(kChar);
  referenceTo(kVoid);
}

int64_t typeCount() { return static_cast<int64_t>(typeRecords.size()); }
void typeIdOutOfRange(TypeId t) {
  internalError("타입 번호 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(t));
}

const FieldEntry& fieldAt(FieldId f) {
  if (f < 0 || f >= static_cast<FieldId>(table.fields.size())) {
    internalError("필드 번호 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(f));
  }
  return table.fields[static_cast<size_t>(f)];
}

int64_t memberAt(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(table.members.size())) {
    internalError("멤버 목록 위치 %lld이(가) 범위를 벗어났습니다", static_cast<long long>(index));
  }
  return table.members[static_cast<size_t>(index)];
}

int64_t memberCount() { return static_cast<int64_t>(table.members.size()); }

TypeId referenceTo(TypeId t) {
  TypeId& slot = cacheSlot(table.referenceCache, t);
  if (slot != kNoType) return slot;
  TypeRecord r;
  r.kind = TypeKind::Reference;
  r.bits = 64;
  r.elem = t;
  r.size = 8;
  r.align = 8;
  TypeId id = appendType(r);
  cacheSlot(table.referenceCache, t) = id;
  return id;
}

TypeId sliceOf(TypeId t) {
  if (TypeId cached = cacheSlot(table.sliceCache, t); cached != kNoType) return cached;
  TypeId dataType = referenceTo(t);  // the reference comes before the slice
  TypeRecord r;
  r.kind = TypeKind::Slice;
  r.elem = t;
  r.size = 16;
  r.align = 8;
  // Taken before the two pushes so that it names the slot of the first field; nothing else may
  // append to the member list until both are in.
  r.fieldsStart = memberCount();
  r.fieldCount = 2;
  table.members.push_back(appendField("자료", dataType, 0));
  table.members.push_back(appendField("길이", kInteger, 8));
  TypeId id = appendType(r);
  cacheSlot(table.sliceCache, t) = id;
  return id;
}

// Lays out an error code at offset 0 and, unless there is no value, the value at offset 8. The
// size of the value type is read once and then cached with the result, so a struct has to be laid
// out before it is used here.
TypeId resultOf(TypeId valueType) {
  if (valueType == kNoType && table.voidResult != kNoType) return table.voidResult;
  if (valueType != kNoType) {
    if (TypeId cached = cacheSlot(table.resultCache, valueType); cached != kNoType) return cached;
  }
  TypeRecord r;
  r.kind = TypeKind::Result;
  r.elem = valueType;
  r.align = 8;
  // The value is padded to a multiple of 8 and the error code adds 8: a 4-byte value gives 16
  // bytes, a 12-byte value 24, no value just 8.
  r.size = valueType == kNoType ? 8 : roundUp(typeSize(valueType), 8) + 8;
  r.fieldsStart = memberCount();
  table.members.push_back(appendField("오류", kInteger, 0));
  if (valueType != kNoType) table.members.push_back(appendField("값", valueType, 8));
  r.fieldCount = valueType == kNoType ? 1 : 2;
  TypeId id = appendType(r);
  if (valueType == kNoType) {
    table.voidResult = id;
  } else {
    cacheSlot(table.resultCache, valueType) = id;
  }
  return id;
}

// Size and alignment are copied from the element at this moment, so an element struct must already
// be complete.
TypeId arrayOf(TypeId t, int64_t length) {
  TypeRecord r;
  r.kind = TypeKind::Array;
  r.elem = t;
  r.length = length;
  r.size = length * typeSize(t);
  r.align = typeAt(t).align;
  return appendType(r);
}

TypeId functionType(const std::vector<TypeId>& params, TypeId returnType, bool variadic) {
  TypeRecord r;
  r.kind = TypeKind::Function;
  r.bits = 64;
  r.size = 8;
  r.align = 8;
  r.argsStart = memberCount();
  r.argCount = static_cast<int64_t>(params.size());
  table.members.insert(table.members.end(), params.begin(), params.end());
  r.returnType = returnType;
  r.isVariadic = variadic ? 1 : 0;
  return appendType(r);
}

// Hands out an id before the fields are known, so that a field can refer back to its own struct
// through a reference. Until layoutStruct succeeds the record has size 0, no fields and isComplete
// 0. The name pointer is stored as given and must outlive the table.
TypeId newStruct(const char* name, bool isUnion) {
  TypeRecord r;
  r.kind = TypeKind::Struct;
  r.name = name;
  r.isUnion = isUnion ? 1 : 0;
  r.isComplete = 0;
  return appendType(r);
}

// The entry belongs to no type yet; layoutStruct puts its id in the member list and sets the real
// offset.
FieldId addField(const char* name, TypeId type) { return appendField(name, type, 0); }

// Works in two passes, computing everything into locals and writing only once nothing can fail.
// Fields of 1, 8 and 2 bytes, each aligned to its size, get offsets 0, 8 and 16; the end is 18 and
// the struct's size becomes 24. A union of the same fields keeps every offset at 0 and has size 8.
bool layoutStruct(TypeId t, const std::vector<FieldId>& fields) {
  // Offsets first: fields of huge arrays can add up past 64 bits, and then nothing changes.
  bool isUnion = typeAt(t).isUnion != 0;
  int64_t maxAlign = 1;
  int64_t end = 0;
  std::vector<int64_t> offsets;
  offsets.reserve(fields.size());
  for (FieldId f : fields) {
    const TypeRecord& ft = typeAt(table.fields[static_cast<size_t>(f)].type);
    maxAlign = std::max(maxAlign, ft.align);
    int64_t offset = 0;
    if (isUnion) {
      end = std::max(end, ft.size);
    } else {
      // The first test covers the padding before the field, the second the field itself, so the
      // addition on the next line cannot overflow.
      if (!roundUpFits(end, ft.align, offset) || offset > INT64_MAX - ft.size) return false;
      end = offset + ft.size;
    }
    offsets.push_back(offset);
  }
  int64_t size = 0;
  // The size is padded to the strictest field alignment so that consecutive array elements stay
  // aligned. With no fields it stays 0.
  if (end != 0 && !roundUpFits(end, maxAlign, size)) return false;
  TypeRecord& r = mutableType(t);
  r.fieldsStart = memberCount();
  for (size_t i = 0; i < fields.size(); ++i) {
    table.fields[static_cast<size_t>(fields[i])].offset = offsets[i];
    table.members.push_back(fields[i]);
  }
  r.fieldCount = static_cast<int64_t>(fields.size());
  r.align = maxAlign;
  r.size = size;
  r.isComplete = 1;
  return true;
}

// Type arguments use the args run and fields use the fields run, so one struct can hold both, and
// this may be called before or after layoutStruct.
void setInstanceArguments(TypeId t, const char* genericName, const std::vector<TypeId>& args) {
  TypeRecord& r = mutableType(t);
  r.genericName = genericName;
  r.argsStart = memberCount();
  r.argCount = static_cast<int64_t>(args.size());
  table.members.insert(table.members.end(), args.begin(), args.end());
}

// Works for slices and results too, since their fields are in the same member list. A type without
// fields, or a struct not laid out yet, has a count of 0 and gives -1; of two equal names the
// first wins.
FieldId findField(TypeId t, const char* name) {
  const TypeRecord& r = typeAt(t);
  for (int64_t i = 0; i < r.fieldCount; ++i) {
    FieldId f = memberAt(r.fieldsStart + i);
    const char* field = fieldAt(f).name;
    if (field[0] == name[0] && std::strcmp(field, name) == 0) return f;
  }
  return -1;
}

bool isAggregate(TypeId t) {
  TypeKind k = kindOf(t);
  return k == TypeKind::Struct || k == TypeKind::Slice || k == TypeKind::Result;
}

bool isChar(TypeId t) {
  const TypeRecord& r = typeAt(t);
  return r.kind == TypeKind::Integer && r.bits == 8 && r.isSigned && r.name &&
         std::strcmp(r.name, "문자") == 0;
}

bool isStringType(TypeId t) { return isReference(t) && isChar(typeElem(t)); }

// `i` counts from 0 and must be below the function's argCount: memberAt checks only the bounds of
// the whole list, and a larger index would read another type's run.
TypeId paramTypeOf(TypeId fn, int64_t i) { return memberTypeAt(typeAt(fn).argsStart + i); }

// Only the outermost array is replaced: 정수[3][4] becomes a reference to 정수[3].
TypeId decay(TypeId t) { return isArray(t) ? referenceTo(typeElem(t)) : t; }

// Equal widths always give the same id, so 긴정수, 문자 and 참거짓 are never returned.
TypeId intTypeFor(int64_t bits, bool isSigned) {
  switch (bits) {
    case 64: return isSigned ? kInteger : kUnsignedInteger;
    case 32: return isSigned ? kMidInteger : kUnsignedMid;
    case 16: return isSigned ? kShortInteger : kUnsignedShort;
    default: return isSigned ? kSmallInteger : kUnsignedSmall;
  }
}

TypeId builtinByName(const char* word, bool unsignedPrefix) {
  std::string_view text(word);
  for (const TypeWord& row : kTypeWords) {
    if (row.word == text) return unsignedPrefix ? row.withUnsigned : row.plain;
  }
  return unsignedPrefix ? kUnsignedSmall : kVoid;
}

bool typesEqual(TypeId a, TypeId b) {
  // The only way two structs compare equal, and it also lets two kNoType ids match without
  // reaching typeAt, which rejects them.
  if (a == b) return true;
  const TypeRecord& x = typeAt(a);
  const TypeRecord& y = typeAt(b);
  if (x.kind == TypeKind::Integer && y.kind == TypeKind::Integer) {
    // Names play no part: 정수 equals 긴정수, 문자 equals 작은정수, and 참거짓 equals 부호없는 작은정수. Code that must
    // tell text from small integers needs isChar.
    return x.bits == y.bits && x.isSigned == y.isSigned;
  }
  // Not descending into fields also keeps the recursion finite for a struct that refers to itself.
  if (x.kind == TypeKind::Struct || y.kind == TypeKind::Struct) return false;  // nominal
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case TypeKind::Reference:
    case TypeKind::Slice: return typesEqual(x.elem, y.elem);
    case TypeKind::Array: return x.length == y.length && typesEqual(x.elem, y.elem);
    case TypeKind::Result:
      // An absent value type has to be settled here, because passing a single kNoType to
      // typesEqual would end in an internal error.
      if ((x.elem == kNoType) != (y.elem == kNoType)) return false;
      return x.elem == kNoType || typesEqual(x.elem, y.elem);
    case TypeKind::Function: {
      if (x.argCount != y.argCount || x.isVariadic != y.isVariadic) return false;
      if ((x.returnType == kNoType) != (y.returnType == kNoType)) return false;
      if (x.returnType != kNoType && !typesEqual(x.returnType, y.returnType)) return false;
      for (int64_t i = 0; i < x.argCount; ++i) {
        if (!typesEqual(memberTypeAt(x.argsStart + i), memberTypeAt(y.argsStart + i))) return false;
      }
      return true;
    }
    case TypeKind::Float: return x.bits == y.bits;
    default: return true;  // Void
  }
}

namespace {

// Recurses through elements, parameters and return types but writes only the name of a struct, so
// self-referring structs end the recursion.
void appendTypeName(std::string& out, TypeId t) {
  const TypeRecord& r = typeAt(t);
  switch (r.kind) {
    case TypeKind::Integer:
      if (r.name) {
        out += r.name;
      } else {
        if (!r.isSigned) out += "부호없는 ";
        out += r.bits == 8    ? "작은정수"
               : r.bits == 16 ? "짧은정수"
               : r.bits == 32 ? "중간정수"
                              : "정수";
      }
      return;
    case TypeKind::Float: out += r.bits == 64 ? "실수" : "짧은실수"; return;
    case TypeKind::Void: out += "공허"; return;
    case TypeKind::Reference:
      if (isChar(r.elem)) {
        out += "문자열";
      } else {
        appendTypeName(out, r.elem);
        out += " 참조";
      }
      return;
    case TypeKind::Array:
      appendTypeName(out, r.elem);
      out += formatText("[%lld]", static_cast<long long>(r.length));
      return;
    case TypeKind::Slice:
      appendTypeName(out, r.elem);
      out += "[]";
      return;
    case TypeKind::Struct: out += r.name ? r.name : ""; return;
    case TypeKind::Result:
      if (r.elem == kNoType) {
        out += "공허";
      } else {
        appendTypeName(out, r.elem);
      }
      out += " 결과";
      return;
    case TypeKind::Function:
      out += "[";
      for (int64_t i = 0; i < r.argCount; ++i) {
        if (i > 0) out += ", ";
        appendTypeName(out, memberTypeAt(r.argsStart + i));
      }
      // A variadic function taking 정수 and returning 정수 reads [정수, ... -> 정수]; without a return
      // type nothing follows the arrow.
      if (r.isVariadic) out += r.argCount > 0 ? ", ..." : "...";
      out += " -> ";
      if (r.returnType != kNoType) appendTypeName(out, r.returnType);
      out += "]";
      return;
  }
}

}  // namespace

const char* typeNameText(TypeId t) {
  typeAt(t);  // an id outside the table is an internal error
  auto slot = static_cast<size_t>(t);
  if (slot >= table.nameCache.size()) table.nameCache.resize(typeRecords.size() + 64, nullptr);
  const char*& cached = table.nameCache[slot];
  if (!cached) {
    std::string out;
    // Recursion goes through appendTypeName and not typeNameText, so nameCache is not resized here
    // and `cached` stays a valid reference.
    appendTypeName(out, t);
    cached = saveText(out);
  }
  return cached;
}

std::string typeName(TypeId t) { return typeNameText(t); }

namespace {
// Exists for its initializer, which hands initTypeTable to registerReset during static
// initialization; the value itself is not read.
[[maybe_unused]] const bool resetRegistered = registerReset(ResetStage::Checker, initTypeTable);
}  // namespace

}  // namespace sop
