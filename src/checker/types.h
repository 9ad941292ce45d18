// The type model: one process-wide table of types addressed by TypeId, a table of struct,
// slice and result fields, and one member list that holds the runs of parameter types,
// field ids and type arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "checker/stable_table.h"
#include "parser/node.h"
#include "platform/strong_id.h"

namespace sop {

using TypeId = StrongId<TypeTag>;             // index into the type table; -1: none
using TypeId32 = StrongId<TypeTag, int32_t>;  // a type in a 32-bit field
using FieldId = int64_t;                      // -1: none
constexpr TypeId kNoType{};

// The values are compared by later stages and shown in the IR dump.
enum class TypeKind : int64_t {
  Integer = 1,    // every integer type, 문자 and 참거짓 included
  Float = 2,      // 실수, 짧은실수
  Void = 3,       // 공허
  Reference = 4,  // T 참조, 문자열 included
  Array = 5,      // T[N]
  Struct = 6,     // 묶음, 합침 and generic struct instances
  Function = 7,   // [P1, P2 -> R]
  Slice = 8,      // T[]
  Result = 9,     // T 결과, 공허 결과
};

struct TypeRecord {
  TypeKind kind;
  int64_t bits = 0;            // Integer/Float width; 64 for Reference and Function
  int64_t isSigned = 0;        // signed integers and both floats
  const char* name = nullptr;  // integer builtins and structs
  TypeId elem = kNoType;       // pointee, element, or result value type (-1: 공허 결과)
  int64_t length = 0;          // Array
  int64_t argsStart = -1;      // member run: Function parameter types, instance type arguments
  int64_t argCount = 0;
  TypeId returnType = kNoType;  // Function; -1 when it returns no value
  int64_t isVariadic = 0;       // Function
  int64_t fieldsStart = -1;     // member run of FieldIds: Struct, Slice, Result
  int64_t fieldCount = 0;
  int64_t size = 0;
  int64_t align = 1;
  int64_t isUnion = 0;
  int64_t isComplete = 1;             // 0 for a Struct whose fields are not laid out yet
  const char* genericName = nullptr;  // generic struct instances: the generic's name
};

struct FieldEntry {
  const char* name;
  TypeId type;
  int64_t offset;
};

// Builtin types, made in this order before any source is read.
constexpr TypeId kInteger{0};          // 정수
constexpr TypeId kLongInteger{1};      // 긴정수
constexpr TypeId kMidInteger{2};       // 중간정수
constexpr TypeId kShortInteger{3};     // 짧은정수
constexpr TypeId kSmallInteger{4};     // 작은정수
constexpr TypeId kChar{5};             // 문자
constexpr TypeId kBool{6};             // 참거짓
constexpr TypeId kUnsignedInteger{7};  // 부호없는 정수
constexpr TypeId kUnsignedLong{8};     // 부호없는 긴정수
constexpr TypeId kUnsignedMid{9};      // 부호없는 중간정수
constexpr TypeId kUnsignedShort{10};   // 부호없는 짧은정수
constexpr TypeId kUnsignedSmall{11};   // 부호없는 작은정수
constexpr TypeId kReal{12};            // 실수
constexpr TypeId kShortReal{13};       // 짧은실수
constexpr TypeId kVoid{14};            // 공허
constexpr TypeId kString{15};          // 문자열 = 문자 참조
constexpr TypeId kVoidRef{16};         // 공허 참조
constexpr int64_t kBuiltinTypeCount = 17;

// Empties the tables and makes the seventeen builtin types. Called at start-up, after the
// keyword tables and the parser, before any source file is read (tests call it again).
void initTypeTable();

int64_t typeCount();
// Records stay valid while the table grows. Every stage reads types all the time, so the
// accessor is inline (like node()); an id outside the table is an internal error.
extern StableTable<TypeRecord> typeRecords;
[[noreturn]] void typeIdOutOfRange(TypeId t);
inline const TypeRecord& typeAt(TypeId t) {
  if (t < 0 || t >= static_cast<int64_t>(typeRecords.size())) typeIdOutOfRange(t);
  return typeRecords[static_cast<size_t>(t)];
}
const FieldEntry& fieldAt(FieldId f);
// The member list holds type ids and field ids alike, so it stays a list of integers;
// memberTypeAt reads a slot that holds a type (a parameter type or a type argument).
int64_t memberAt(int64_t index);
inline TypeId memberTypeAt(int64_t index) { return TypeId{memberAt(index)}; }
int64_t memberCount();

// Constructors. References, slices and results are interned; arrays and function types are not.
TypeId referenceTo(TypeId t);
TypeId sliceOf(TypeId t);
TypeId resultOf(TypeId valueType);  // -1: 공허 결과
TypeId arrayOf(TypeId t, int64_t length);
TypeId functionType(const std::vector<TypeId>& params, TypeId returnType, bool variadic);
TypeId newStruct(const char* name, bool isUnion);
// A field entry {name, type, offset 0} for a struct that is being completed.
FieldId addField(const char* name, TypeId type);
// Lays out an incomplete struct with its fields in declaration order; false (and the struct
// left incomplete) when its size does not fit 64 bits.
bool layoutStruct(TypeId t, const std::vector<FieldId>& fields);
// Marks a struct as an instance of a generic struct with its type arguments.
void setInstanceArguments(TypeId t, const char* genericName, const std::vector<TypeId>& args);

// Queries.
FieldId findField(TypeId t, const char* name);
inline TypeKind kindOf(TypeId t) { return typeAt(t).kind; }
inline bool isInteger(TypeId t) { return kindOf(t) == TypeKind::Integer; }
inline bool isFloat(TypeId t) { return kindOf(t) == TypeKind::Float; }
inline bool isNumeric(TypeId t) { return isInteger(t) || isFloat(t); }
inline bool isVoid(TypeId t) { return kindOf(t) == TypeKind::Void; }
inline bool isReference(TypeId t) { return kindOf(t) == TypeKind::Reference; }
inline bool isArray(TypeId t) { return kindOf(t) == TypeKind::Array; }
inline bool isStruct(TypeId t) { return kindOf(t) == TypeKind::Struct; }
inline bool isFunction(TypeId t) { return kindOf(t) == TypeKind::Function; }
inline bool isSlice(TypeId t) { return kindOf(t) == TypeKind::Slice; }
inline bool isResult(TypeId t) { return kindOf(t) == TypeKind::Result; }
// Struct, Slice or Result: values held in memory and passed by address.
bool isAggregate(TypeId t);
// An 8-bit signed integer named 문자 (작은정수 has the same shape but is not a char).
bool isChar(TypeId t);
// A reference to the char type: the type 문자열 in every rule that asks for text.
bool isStringType(TypeId t);
inline int64_t typeBits(TypeId t) { return typeAt(t).bits; }
inline bool typeSigned(TypeId t) { return typeAt(t).isSigned != 0; }
inline int64_t typeSize(TypeId t) { return typeAt(t).size; }
inline TypeId typeElem(TypeId t) { return typeAt(t).elem; }
TypeId paramTypeOf(TypeId fn, int64_t i);
// An array becomes the reference to its element; other types are unchanged.
TypeId decay(TypeId t);
// 64 → 정수, 32 → 중간정수, 16 → 짧은정수, anything else → 작은정수 (or the unsigned ones).
TypeId intTypeFor(int64_t bits, bool isSigned);
// The builtin for a type word, with or without the 부호없는 prefix.
TypeId builtinByName(const char* word, bool unsignedPrefix);

bool typesEqual(TypeId a, TypeId b);
// The text of a type in messages and in the IR dump.
std::string typeName(TypeId t);
// The same text, kept for the rest of the compilation (made once per type).
const char* typeNameText(TypeId t);

// Resolution of type syntax (a type node) to a TypeId; reports errors at the node.
TypeId resolveType(NodeId typeNode);

// Range check of an integer literal put into type `t`; errors are reported at `at`.
void checkIntLiteral(int64_t value, bool isWide, TypeId t, NodeId at);
// `t` when the literal node (or any operand that is not an integer literal) can be checked
// in `t`, else -1. No error.
TypeId literalFits(NodeId n, TypeId t);

}  // namespace sop
