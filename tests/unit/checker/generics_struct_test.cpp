// Generic structs and unions: one instance per distinct name, its record and layout,
// instances that refer to themselves, and the errors of a written instance type.
#include "check_harness.h"

namespace sop::test {
namespace {

const char* kPair = "묶음 쌍(A, B)는 A 첫째, B 둘째.\n";
const char* kList = "묶음 목록(T)는 T 값, 목록(T) 참조 다음.\n";

// An unknown name gives kNoType instead of a null dereference, so a missing variable shows up as a
// failed comparison.
TypeId typeOfVariable(const std::string& name) {
  const Symbol* s = findSymbol(name);
  return s == nullptr ? kNoType : s->type;
}

std::vector<std::string> typeArguments(TypeId t) {
  std::vector<std::string> out;
  for (int64_t i = 0; i < typeAt(t).argCount; ++i) {
    // The arguments of an instance are a run of argCount entries in the member type table,
    // beginning at argsStart.
    out.push_back(typeName(memberTypeAt(typeAt(t).argsStart + i)));
  }
  return out;
}

TEST(GenericStructs, EqualNamesShareOneInstance) {
  ASSERT_EQ(checkSource(std::string(kPair) +
                        "쌍(정수, 문자열) 전역쌍.\n"
                        "[쌍(정수, 문자열) 참조 받을쌍을 받기]는 { }\n"
                        "[시작하기]는 -> 정수 { 쌍(정수, 문자열) p. 쌍(문자열, 정수) q. 반환 0. }"),
            "");
  TypeId p = typeOfVariable("p");
  // Two missing names would both give kNoType and compare equal, so p must be a real type before
  // the checks below mean anything.
  ASSERT_NE(p, kNoType);
  EXPECT_EQ(typeOfVariable("전역쌍"), p);
  EXPECT_EQ(node(paramNode(lookupGlobal("받기"), 0)).checkedType, referenceTo(p));
  TypeId q = typeOfVariable("q");
  // Argument order is part of the instance name, so swapping the two arguments makes a second
  // type, unequal even by typesEqual.
  EXPECT_NE(q, p);
  EXPECT_FALSE(typesEqual(p, q));

  const TypeRecord& r = typeAt(p);
  EXPECT_EQ(r.kind, TypeKind::Struct);
  EXPECT_STREQ(r.name, "쌍(정수, 문자열)");
  EXPECT_STREQ(r.genericName, "쌍");
  EXPECT_EQ(typeArguments(p), (std::vector<std::string>{"정수", "문자열"}));
  EXPECT_EQ(typeArguments(q), (std::vector<std::string>{"문자열", "정수"}));
  EXPECT_EQ(r.isComplete, 1);
  // An 8-byte 정수 followed by an 8-byte 문자열 reference.
  EXPECT_EQ(r.size, 16);
  EXPECT_EQ(fieldAt(findField(p, "둘째")).type, kString);
  EXPECT_EQ(fieldAt(findField(q, "둘째")).type, kInteger);
  EXPECT_EQ(fieldAt(findField(q, "둘째")).offset, 8);
}

TEST(GenericStructs, UnionsAndNestedArguments) {
  ASSERT_EQ(checkSource(std::string(kPair) + kList +
                        "합침 겹침(T)는 T 값, 작은정수 낱.\n"
                        "[시작하기]는 -> 정수 { 겹침(실수) u. 쌍(목록(정수) 참조, 짧은정수[3]) n. "
                        "쌍(쌍(정수, 정수), 작은정수) m. 반환 0. }"),
            "");
  TypeId u = typeOfVariable("u");
  EXPECT_EQ(typeAt(u).isUnion, 1);
  // The union is as large as its widest member: 8 for 실수 against 1 for 작은정수.
  EXPECT_EQ(typeAt(u).size, 8);
  EXPECT_EQ(fieldAt(findField(u, "낱")).offset, 0);
  EXPECT_EQ(typeName(typeOfVariable("n")), "쌍(목록(정수) 참조, 짧은정수[3])");
  // The reference takes 8 bytes and 짧은정수[3] takes 6; the sum of 14 is rounded up to the alignment
  // of 8.
  EXPECT_EQ(typeAt(typeOfVariable("n")).size, 16);
  TypeId m = typeOfVariable("m");
  EXPECT_EQ(typeName(m), "쌍(쌍(정수, 정수), 작은정수)");
  // The inner pair takes 16 bytes and 작은정수 one more, and 17 rounds up to 24.
  EXPECT_EQ(typeAt(m).size, 24);
  EXPECT_EQ(typeName(fieldAt(findField(m, "첫째")).type), "쌍(정수, 정수)");
}

TEST(GenericStructs, AFieldMayReferToItsOwnInstance) {
  ASSERT_EQ(checkSource(std::string(kList) +
                        "[시작하기]는 -> 정수 { 목록(정수) l. 목록(정수) 참조 p = &l. "
                        "정수 v = p->다음->다음->값. 반환 v. }"),
            "");
  TypeId l = typeOfVariable("l");
  FieldId next = findField(l, "다음");
  ASSERT_GE(next, 0);
  // The field must lead back to the very id of l, not to a second instance with the same name;
  // p->다음->다음 in the source relies on this too.
  EXPECT_EQ(fieldAt(next).type, referenceTo(l));
  EXPECT_EQ(typeName(fieldAt(next).type), "목록(정수) 참조");
  EXPECT_EQ(typeAt(l).size, 16);
}

TEST(GenericStructs, Errors) {
  std::string entry = "[시작하기]는 -> 정수 { 반환 0. }\n";
  // Columns count characters, not bytes: in the first case the 16 characters before 쌍 put the
  // error at column 17. A bad argument list is reported where the instance is written, but a bad
  // field is reported at the generic declaration, even when a later line asks for the instance.
  expectCases({
      {std::string(kPair) + "[시작하기]는 -> 정수 { 쌍(정수) p. 반환 0. }",
       errorLine(2, 17, "'쌍'의 타입 인자는 2개여야 합니다 (1개 있음)")},
      {std::string(kPair) + "쌍(정수, 정수, 정수) 전역.\n" + entry,
       errorLine(2, 1, "'쌍'의 타입 인자는 2개여야 합니다 (3개 있음)")},
      {std::string(kPair) + "쌍(공허, 정수) 전역.\n" + entry,
       errorLine(2, 1, "타입 인자는 '공허'일 수 없습니다")},
      {std::string(kPair) + "쌍 전역.\n" + entry,
       errorLine(2, 1, "제네릭 묶음에는 타입 인자가 필요합니다: '쌍(...)'")},
      {"묶음 점은 정수 x.\n점(정수) 전역.\n" + entry,
       errorLine(2, 1, "제네릭 묶음이 아닙니다: '점'")},
      // Containing the instance itself by value: it is not laid out yet.
      {"묶음 사슬(T)는 T 값, 사슬(T) 다음.\n사슬(정수) 전역.\n" + entry,
       errorLine(1, 1, "필드 '다음'의 타입이 올바르지 않습니다")},
      // By value through another instance: 상자(사슬(정수)) holds the incomplete 사슬(정수).
      {"묶음 상자(T)는 T 값.\n묶음 사슬(T)는 T 키, 상자(사슬(T)) 다음.\n사슬(정수) 전역.\n" + entry,
       errorLine(1, 1, "필드 '값'의 타입이 올바르지 않습니다")},
      {"묶음 상자(T)는 T 값.\n묶음 사슬(T)는 T 키, 상자(사슬(T) 참조) 다음.\n사슬(정수) 전역.\n" +
           entry,
       ""},
      {"묶음 상자(T)는 공허 값.\n상자(정수) 전역.\n" + entry,
       errorLine(1, 1, "필드 '값'의 타입이 올바르지 않습니다")},
      {"묶음 상자(T)는 T 값.\n묶음 상자(U)는 U 값.\n" + entry,
       errorLine(2, 1, "'상자'은(는) 이미 선언되었습니다")},
      {"묶음 상자(T)는 T 값.\n묶음 상자는 정수 x.\n" + entry,
       errorLine(2, 1, "'상자'은(는) 이미 선언되었습니다")},
      {"묶음 상자(T)는 T 값.\n별칭 상자는 정수.\n" + entry,
       errorLine(2, 1, "'상자'은(는) 이미 선언되었습니다")},
      {"[T 값을 상자(T)]는 { }\n묶음 상자(U)는 U 값.\n" + entry,
       errorLine(2, 1, "'상자'은(는) 이미 선언되었습니다")},
      {"[T 값을 보기(T)]는 { }\n나열 색은 { 빨강, 보기 }\n" + entry,
       errorLine(2, 13, "'보기'은(는) 이미 선언되었습니다")},
      {"묶음 쌍(T, T)는 T 값.\n" + entry, errorLine(1, 1, "타입 매개변수 이름이 중복됩니다: 'T'")},
      // A generic that is never used is never checked.
      {"묶음 상자(T)는 T 값, 공허 낱.\n" + entry, ""},
      {"묶음 상자(T)는 T 값, T 참조 낱, T[2] 둘.\n" + entry, ""},
  });
}

TEST(GenericStructs, SixteenTypeParametersAtMost) {
  std::string params = "A1";
  std::string args = "정수";
  for (int i = 2; i <= 16; ++i) {
    params += ", A" + std::to_string(i);
    args += ", 정수";
  }
  std::string entry = "[시작하기]는 -> 정수 { 반환 0. }\n";
  // The field uses A16, so the last of the sixteen arguments has to reach the layout.
  EXPECT_EQ(checkSource("묶음 큰(" + params + ")는 A16 끝.\n큰(" + args + ") 전역.\n" + entry), "");
  // Both sides are byte counts: the full name is 큰( and ) around the argument list exactly as
  // written.
  EXPECT_EQ(typeName(typeOfVariable("전역")).size(), std::string("큰()").size() + args.size());
  EXPECT_EQ(
      checkSource("묶음 큰(" + params + ", A17)는 A17 끝.\n큰(" + args + ", 정수) 전역.\n" + entry),
      "t.sop:0:0: 오류: 타입 매개변수는 16개까지입니다\n");
}

TEST(GenericStructs, RunawayNestingIsAnError) {
  // Each instance names a larger one through a reference, so layout would never end.
  EXPECT_EQ(checkSource("묶음 탑(T)는 T 값, 탑(T 참조) 참조 위.\n탑(정수) 전역.\n"
                        "[시작하기]는 -> 정수 { 반환 0. }\n"),
            errorLine(1, 15, "제네릭 인스턴스가 너무 깊게 중첩됩니다: '탑'"));
}

}  // namespace
}  // namespace sop::test
