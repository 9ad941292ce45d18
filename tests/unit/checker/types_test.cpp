// The type model on its own: builtins, constructors, layout, equality and type texts.
#include <gtest/gtest.h>

#include "checker/types.h"

namespace sop {
namespace {

// Exercises the type table directly, with no source text or checker run. Each test starts from a
// newly initialised table, makes types through the constructor functions, and reads back their
// records, fields and texts. Two kinds of comparison matter throughout: equal ids mean the same
// table entry, while typesEqual compares by structure and can hold for different ids. Ids are also
// compared with typeCount() to see how many entries a constructor adds and in what order.
class TypeModel : public ::testing::Test {
 protected:
  // Tests that look at typeCount() need the table to hold the builtins alone when they begin,
  // whatever an earlier test added.
  void SetUp() override { initTypeTable(); }
};

TEST_F(TypeModel, BuiltinsHaveFixedIdsSizesAndTexts) {
  struct Row {
    TypeId id;
    const char* text;
    TypeKind kind;
    int64_t bits, isSigned, size;
  };
  const Row rows[] = {
      {kInteger, "정수", TypeKind::Integer, 64, 1, 8},
      {kLongInteger, "긴정수", TypeKind::Integer, 64, 1, 8},
      {kMidInteger, "중간정수", TypeKind::Integer, 32, 1, 4},
      {kShortInteger, "짧은정수", TypeKind::Integer, 16, 1, 2},
      {kSmallInteger, "작은정수", TypeKind::Integer, 8, 1, 1},
      {kChar, "문자", TypeKind::Integer, 8, 1, 1},
      {kBool, "참거짓", TypeKind::Integer, 8, 0, 1},
      {kUnsignedInteger, "부호없는 정수", TypeKind::Integer, 64, 0, 8},
      {kUnsignedLong, "부호없는 긴정수", TypeKind::Integer, 64, 0, 8},
      {kUnsignedMid, "부호없는 중간정수", TypeKind::Integer, 32, 0, 4},
      {kUnsignedShort, "부호없는 짧은정수", TypeKind::Integer, 16, 0, 2},
      {kUnsignedSmall, "부호없는 작은정수", TypeKind::Integer, 8, 0, 1},
      {kReal, "실수", TypeKind::Float, 64, 1, 8},
      {kShortReal, "짧은실수", TypeKind::Float, 32, 1, 4},
      {kVoid, "공허", TypeKind::Void, 0, 0, 0},
      {kString, "문자열", TypeKind::Reference, 64, 0, 8},
      {kVoidRef, "공허 참조", TypeKind::Reference, 64, 0, 8},
  };
  // Nothing beyond the builtins may exist after initialisation.
  EXPECT_EQ(typeCount(), kBuiltinTypeCount);
  for (const Row& r : rows) {
    const TypeRecord& t = typeAt(r.id);
    EXPECT_EQ(typeName(r.id), r.text);
    EXPECT_EQ(t.kind, r.kind) << r.text;
    EXPECT_EQ(t.bits, r.bits) << r.text;
    EXPECT_EQ(t.isSigned, r.isSigned) << r.text;
    EXPECT_EQ(t.size, r.size) << r.text;
  }
  // 공허 has size 0 but alignment 1, not 0.
  EXPECT_EQ(typeAt(kVoid).align, 1);
  // The record of a builtin carries no name, so the text 실수 checked above does not come from this
  // field.
  EXPECT_EQ(typeAt(kReal).name, nullptr);
  EXPECT_EQ(typeElem(kString), kChar);
  EXPECT_EQ(typeElem(kVoidRef), kVoid);
}

TEST_F(TypeModel, CharReferenceIsTheStringType) {
  // No new entry is made for a reference to 문자: the builtin string id is returned.
  EXPECT_EQ(referenceTo(kChar), kString);
  TypeId small = referenceTo(kSmallInteger);
  EXPECT_NE(small, kString);
  EXPECT_EQ(typeName(small), "작은정수 참조");
  // The ids differ, but the types are equal by structure because 문자 and 작은정수 are both signed 8-bit
  // integers. Code that must tell them apart has to use the id or isChar.
  EXPECT_TRUE(typesEqual(small, kString));
  EXPECT_TRUE(isChar(kChar));
  EXPECT_FALSE(isChar(kSmallInteger));
}

TEST_F(TypeModel, ReferencesSlicesAndResultsAreInterned) {
  TypeId r = referenceTo(kInteger);
  EXPECT_EQ(referenceTo(kInteger), r);
  EXPECT_EQ(typeName(referenceTo(r)), "정수 참조 참조");
  EXPECT_EQ(typeName(referenceTo(kString)), "문자열 참조");
  EXPECT_EQ(sliceOf(kInteger), sliceOf(kInteger));
  // kNoType stands for a result without a value, and that form is shared as well.
  EXPECT_EQ(resultOf(kNoType), resultOf(kNoType));
  EXPECT_EQ(resultOf(kInteger), resultOf(kInteger));
  EXPECT_NE(arrayOf(kInteger, 3), arrayOf(kInteger, 3));  // arrays are not interned
}

TEST_F(TypeModel, SliceFieldsAndReferenceMadeFirst) {
  int64_t before = typeCount();
  TypeId s = sliceOf(kShortInteger);
  // The slice needs a reference type for its data field, so on a new table one call adds two
  // entries: the reference takes the id before and the slice the next one.
  TypeId ref{before};  // the reference comes first
  EXPECT_EQ(s, before + 1);
  EXPECT_EQ(typeAt(ref).kind, TypeKind::Reference);
  EXPECT_EQ(typeName(s), "짧은정수[]");
  // An 8-byte reference and an 8-byte length, whatever the element size.
  EXPECT_EQ(typeSize(s), 16);
  FieldId data = findField(s, "자료"), length = findField(s, "길이");
  ASSERT_GE(data, 0);
  ASSERT_GE(length, 0);
  EXPECT_EQ(fieldAt(data).type, ref);
  EXPECT_EQ(fieldAt(data).offset, 0);
  EXPECT_EQ(fieldAt(length).type, kInteger);
  EXPECT_EQ(fieldAt(length).offset, 8);
  // The data field of a 문자 slice is the string type itself, following the rule for references to
  // 문자.
  EXPECT_EQ(fieldAt(findField(sliceOf(kChar), "자료")).type, kString);
}

TEST_F(TypeModel, ResultSizesAndFields) {
  TypeId r = resultOf(kInteger);
  EXPECT_EQ(typeSize(r), 16);
  EXPECT_EQ(typeName(r), "정수 결과");
  EXPECT_EQ(fieldAt(findField(r, "오류")).offset, 0);
  EXPECT_EQ(fieldAt(findField(r, "값")).offset, 8);
  TypeId v = resultOf(kNoType);
  // Without a value only the 8-byte error field is left, and looking up 값 gives -1.
  EXPECT_EQ(typeSize(v), 8);
  EXPECT_EQ(typeAt(v).fieldCount, 1);
  EXPECT_EQ(findField(v, "값"), -1);
  EXPECT_EQ(typeName(v), "공허 결과");
  // The value starts at offset 8 and takes 2 bytes; 10 is rounded up to 16.
  EXPECT_EQ(typeSize(resultOf(kShortInteger)), 16);
  // Eight bytes of error followed by a 16-byte slice.
  EXPECT_EQ(typeSize(resultOf(sliceOf(kInteger))), 24);
}

TEST_F(TypeModel, StructAndUnionLayout) {
  auto make = [](bool isUnion) {
    TypeId t = newStruct("점", isUnion);
    EXPECT_EQ(typeAt(t).isComplete, 0);
    // Fields are created before they belong to a type; layoutStruct then gives them offsets and
    // marks the type complete.
    std::vector<FieldId> fields = {addField("a", kSmallInteger), addField("b", kInteger),
                                   addField("c", kShortInteger)};
    layoutStruct(t, fields);
    return std::make_pair(t, fields);
  };
  auto [s, sf] = make(false);
  EXPECT_EQ(fieldAt(sf[0]).offset, 0);
  // The field a ends at byte 1, but b needs alignment 8, so seven bytes are skipped.
  EXPECT_EQ(fieldAt(sf[1]).offset, 8);
  EXPECT_EQ(fieldAt(sf[2]).offset, 16);
  // The last field ends at byte 18, and the size is rounded up to 24 so that array elements stay
  // aligned.
  EXPECT_EQ(typeSize(s), 24);
  EXPECT_EQ(typeAt(s).align, 8);
  EXPECT_EQ(typeAt(s).isComplete, 1);
  EXPECT_EQ(findField(s, "c"), sf[2]);
  auto [u, uf] = make(true);
  for (FieldId f : uf) EXPECT_EQ(fieldAt(f).offset, 0);
  // All members start at 0, so the widest one, the 8-byte b, sets the size.
  EXPECT_EQ(typeSize(u), 8);
  EXPECT_EQ(typeAt(u).align, 8);
  TypeId empty = newStruct("빈", false);
  layoutStruct(empty, {});
  // A struct without fields is still laid out, with size 0 and the smallest alignment, 1.
  EXPECT_EQ(typeSize(empty), 0);
  EXPECT_EQ(typeAt(empty).align, 1);
  EXPECT_FALSE(typesEqual(s, u));  // structs are nominal
}

TEST_F(TypeModel, EqualityRules) {
  // Integers are equal when width and sign agree: these two are separate builtins, both 64-bit and
  // signed.
  EXPECT_TRUE(typesEqual(kInteger, kLongInteger));
  EXPECT_TRUE(typesEqual(kChar, kSmallInteger));
  EXPECT_FALSE(typesEqual(kBool, kSmallInteger));  // sign differs
  EXPECT_FALSE(typesEqual(kReal, kShortReal));
  // Arrays get a new id on every call, so only this comparison of length and element type can
  // match them.
  EXPECT_TRUE(typesEqual(arrayOf(kInteger, 4), arrayOf(kLongInteger, 4)));
  EXPECT_FALSE(typesEqual(arrayOf(kInteger, 4), arrayOf(kInteger, 5)));
  EXPECT_TRUE(typesEqual(sliceOf(kInteger), sliceOf(kLongInteger)));
  EXPECT_FALSE(typesEqual(resultOf(kNoType), resultOf(kInteger)));
  EXPECT_TRUE(typesEqual(resultOf(kInteger), resultOf(kLongInteger)));
  EXPECT_FALSE(typesEqual(referenceTo(kInteger), arrayOf(kInteger, 1)));
  TypeId f1 = functionType({kInteger, kString}, kInteger, false);
  TypeId f2 = functionType({kLongInteger, kString}, kLongInteger, false);
  EXPECT_TRUE(typesEqual(f1, f2));
  // Each of these three differs from f1 in one point: the return type, the variadic flag, then the
  // parameter count.
  EXPECT_FALSE(typesEqual(f1, functionType({kInteger, kString}, kNoType, false)));
  EXPECT_FALSE(typesEqual(f1, functionType({kInteger, kString}, kInteger, true)));
  EXPECT_FALSE(typesEqual(f1, functionType({kInteger}, kInteger, false)));
}

TEST_F(TypeModel, FunctionAndArrayTexts) {
  EXPECT_EQ(typeName(functionType({kInteger, kString}, kInteger, false)), "[정수, 문자열 -> 정수]");
  // A missing return type leaves the space after the arrow empty, and the variadic mark follows
  // the last parameter.
  EXPECT_EQ(typeName(functionType({kString}, kNoType, true)), "[문자열, ... -> ]");
  EXPECT_EQ(typeName(functionType({}, kInteger, true)), "[... -> 정수]");
  EXPECT_EQ(typeName(functionType({}, kNoType, false)), "[ -> ]");
  EXPECT_EQ(typeName(arrayOf(kInteger, 10)), "정수[10]");
  // The outer length is written last: this is three arrays of four, the reverse of the C order.
  EXPECT_EQ(typeName(arrayOf(arrayOf(kInteger, 4), 3)), "정수[4][3]");
  EXPECT_EQ(typeName(sliceOf(functionType({}, kNoType, false))), "[ -> ][]");
}

TEST_F(TypeModel, DecayIntTypeForAndTypeWords) {
  TypeId a = arrayOf(kChar, 8);
  // Decay goes through the reference rule, so a 문자 array becomes the string type, while the array
  // itself keeps its size of 8.
  EXPECT_EQ(decay(a), kString);
  EXPECT_EQ(typeSize(a), 8);
  EXPECT_EQ(decay(kInteger), kInteger);
  // Of the two signed 64-bit builtins, 정수 is the one chosen.
  EXPECT_EQ(intTypeFor(64, true), kInteger);
  EXPECT_EQ(intTypeFor(32, false), kUnsignedMid);
  EXPECT_EQ(intTypeFor(16, true), kShortInteger);
  EXPECT_EQ(intTypeFor(8, false), kUnsignedSmall);
  // A width below 8 bits gets the smallest integer type.
  EXPECT_EQ(intTypeFor(1, true), kSmallInteger);
  // The flag asks for the unsigned type of the same word.
  EXPECT_EQ(builtinByName("긴정수", true), kUnsignedLong);
  EXPECT_EQ(builtinByName("작은정수", true), kUnsignedSmall);
  EXPECT_EQ(builtinByName("문자열", false), kString);
  EXPECT_EQ(builtinByName("짧은실수", false), kShortReal);
  EXPECT_EQ(builtinByName("공허", false), kVoid);
  EXPECT_TRUE(isAggregate(sliceOf(kInteger)));
  EXPECT_TRUE(isAggregate(resultOf(kNoType)));
  // An array is not an aggregate here, unlike slices and results.
  EXPECT_FALSE(isAggregate(a));
}

// Code keeps references to records while it makes more types; texts are made once per type
// and must still be right after the table has grown and for types made later.
TEST_F(TypeModel, RecordsAndTextsStayPutWhileTheTableGrows) {
  TypeId first = newStruct("점", false);
  const TypeRecord& kept = typeAt(first);
  const char* text = typeNameText(first);
  TypeId t = kInteger;
  // Each step wraps the type before it, so every one is a new entry. Alternating the two kinds
  // keeps sizes small: a two-element array of 8-byte items takes 16 bytes and a reference to it 8,
  // where arrays alone would double in size each time.
  for (int i = 0; i < 3000; ++i) t = i % 2 ? referenceTo(t) : arrayOf(t, 2);
  // Addresses are compared, not contents: the record must not have moved.
  EXPECT_EQ(&kept, &typeAt(first));
  EXPECT_STREQ(kept.name, "점");
  EXPECT_EQ(typeNameText(first), text);
  EXPECT_EQ(typeName(referenceTo(first)), "점 참조");
  EXPECT_EQ(typeName(arrayOf(referenceTo(first), 3)), "점 참조[3]");
}

}  // namespace
}  // namespace sop
