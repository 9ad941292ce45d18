// Declarations and the file level: includes, functions (ordinary, variadic, generic,
// external), structures, unions, enumerations, aliases, global variables.
#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace sop {
namespace {

// The particle after a parameter's name decides its role: 와 and 과 give 동반, 를 and 을 give 대상, 에
// gives 목적지. A parameter without a particle, such as 형식 before the dots, has no role in the dump.
// Of the strings after 외부, a single one is the import name, while two are the DLL and then the
// import name; with none, the function's own name is imported.
TEST(Declarations, Functions) {
  struct Case {
    const char* source;
    // Positions are line:column, counted from 1 in characters and not bytes. In the first case the
    // return type stands at 1:23 although the Hangul before it takes three bytes a syllable. A
    // Param carries the place of its name, and its type has its own.
    const char* dump;
  } cases[] = {
      {"[정수 a와 정수 b를 더하다]는 -> 정수 { }",
       "FuncDecl \"더하다\" @1:1\n"
       "  param: Param \"a\" role=동반 @1:5\n"
       "    type: BuiltinType \"정수\" @1:2\n"
       "  param: Param \"b\" role=대상 @1:11\n"
       "    type: BuiltinType \"정수\" @1:8\n"
       "  returns: BuiltinType \"정수\" @1:23\n"
       "  body: Block @1:26\n"},
      {"[출력하다]는 { }",
       "FuncDecl \"출력하다\" @1:1\n"
       "  body: Block @1:9\n"},
      {"[시작하기]는 -> 정수 { }",
       "FuncDecl \"시작하기\" @1:1\n"
       "  returns: BuiltinType \"정수\" @1:12\n"
       "  body: Block @1:15\n"},
      {"[문자열 형식 ... 출력하다]는 { }",
       "FuncDecl \"출력하다\" ... @1:1\n"
       "  param: Param \"형식\" @1:6\n"
       "    type: BuiltinType \"문자열\" @1:2\n"
       "  body: Block @1:20\n"},
      // An identifier takes the particle written after it; any particle is cut from a word.
      {"[정수 abc 를 실수 사과 하기]는 { }",
       "FuncDecl \"하기\" @1:1\n"
       "  param: Param \"abc\" role=대상 @1:5\n"
       "    type: BuiltinType \"정수\" @1:2\n"
       "  param: Param \"사\" role=동반 @1:14\n"
       "    type: BuiltinType \"실수\" @1:11\n"
       "  body: Block @1:22\n"},
      {"[T 값을 보여주다(T)]는 { T 참조 p. }",
       "FuncDecl \"보여주다\" @1:1\n"
       "  param: Param \"값\" role=대상 @1:4\n"
       "    type: NamedType \"T\" @1:2\n"
       "  typeParam: NameEntry \"T\" @1:12\n"
       "  body: Block @1:17\n"
       "    stmt: VarDecl \"p\" @1:19\n"
       "      type: RefType @1:19\n"
       "        of: NamedType \"T\" @1:19\n"},
      {"외부 \"kernel32.dll\" \"GetTickCount\" [틱수]는 -> 정수.",
       "FuncDecl \"틱수\" import=GetTickCount dll=kernel32.dll @1:1\n"
       "  returns: BuiltinType \"정수\" @1:43\n"},
      {"외부 \"MessageBoxW\" [정수 창에 알리다]는.",
       "FuncDecl \"알리다\" import=MessageBoxW @1:1\n"
       "  param: Param \"창\" role=목적지 @1:22\n"
       "    type: BuiltinType \"정수\" @1:19\n"},
      {"외부 [종료하다]는.", "FuncDecl \"종료하다\" import=종료하다 @1:1\n"},
  };
  // The second argument turns the positions on, so a node that moves by one column fails even when
  // the shape of the tree is right.
  for (const Case& c : cases) EXPECT_EQ(test::dumpSource(c.source, true), c.dump) << c.source;
}

TEST(Declarations, GenericFunctionsAreRemembered) {
  // This test reads the parser's global state after parsing, so it starts from a fresh one;
  // functions remembered from another source would upset the count.
  initParser();
  test::parseSource(
      "[T 값을 보여주다(T)]는 { }\n[T a와 U b를 가장큰(T, U)]는 { }\n[정수 a를 보통]는 { }");
  // Three functions are declared but only two have a type parameter list, so 보통 must not appear.
  // The other two are kept in the order of their declarations.
  ASSERT_EQ(parser.genericFunctionOrder.size(), 2u);
  EXPECT_STREQ(parser.genericFunctionOrder[0], "보여주다");
  EXPECT_STREQ(parser.genericFunctionOrder[1], "가장큰");
  EXPECT_FALSE(isTypeName("T"));  // only a type inside each declaration
  EXPECT_FALSE(isTypeName("U"));
}

// The particle after a declared name may be attached, as in 점은, or stand apart, as in Pair 은. A
// value list may end with a comma or be empty. A bracket that begins a declaration opens a
// function head, but after 상수 it opens a function type, as the last case shows.
TEST(Declarations, TypesAndVariables) {
  struct Case {
    const char* source;
    // A field is an Item labelled with the field's name, but its position is that of its type: x
    // is reported at 1:7, where 정수 starts, and not at 1:10. Type parameters are printed after the
    // fields although they come first in the source.
    const char* dump;
  } cases[] = {
      {"묶음 점은 정수 x, 정수 y.",
       "StructDecl \"점\" @1:1\n"
       "  field: Item \"x\" @1:7\n"
       "    item: BuiltinType \"정수\" @1:7\n"
       "  field: Item \"y\" @1:13\n"
       "    item: BuiltinType \"정수\" @1:13\n"},
      {"합침 값 는 정수 i, 실수 r.",
       "StructDecl \"값\" 합침 @1:1\n"
       "  field: Item \"i\" @1:8\n"
       "    item: BuiltinType \"정수\" @1:8\n"
       "  field: Item \"r\" @1:14\n"
       "    item: BuiltinType \"실수\" @1:14\n"},
      {"묶음 Pair 은 정수 a.",
       "StructDecl \"Pair\" @1:1\n"
       "  field: Item \"a\" @1:11\n"
       "    item: BuiltinType \"정수\" @1:11\n"},
      {"묶음 쌍(A, B)는 A 첫, B 둘.",
       "StructDecl \"쌍\" @1:1\n"
       "  field: Item \"첫\" @1:13\n"
       "    item: NamedType \"A\" @1:13\n"
       "  field: Item \"둘\" @1:18\n"
       "    item: NamedType \"B\" @1:18\n"
       "  typeParam: NameEntry \"A\" @1:6\n"
       "  typeParam: NameEntry \"B\" @1:9\n"},
      {"나열 색은 { 빨강, 파랑, }",
       "EnumDecl \"색\" @1:1\n"
       "  value: NameEntry \"빨강\" @1:9\n"
       "  value: NameEntry \"파랑\" @1:13\n"},
      {"나열 빈것은 { }", "EnumDecl \"빈것\" @1:1\n"},
      {"별칭 번호는 정수 참조.",
       "AliasDecl \"번호\" @1:1\n"
       "  type: RefType @1:8\n"
       "    of: BuiltinType \"정수\" @1:8\n"},
      {"상수 정수 최대 = 10.",
       "VarDecl \"최대\" 상수 @1:1\n"
       "  type: BuiltinType \"정수\" @1:4\n"
       "  init: IntLit \"10\" value=10 @1:12\n"},
      {"정수 수은 = 3.",  // a name that merely ends in 은
       "VarDecl \"수은\" @1:1\n"
       "  type: BuiltinType \"정수\" @1:1\n"
       "  init: IntLit \"3\" value=3 @1:9\n"},
      {"상수 [정수 -> 정수] f.",
       "VarDecl \"f\" 상수 @1:1\n"
       "  type: FuncType @1:4\n"
       "    param: BuiltinType \"정수\" @1:5\n"
       "    returns: BuiltinType \"정수\" @1:11\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::dumpSource(c.source, true), c.dump) << c.source;
}

TEST(Declarations, IncludesAreKeptApart) {
  initParser();
  // The second 포함 follows a variable and shares its line with another one, so the split into two
  // lists cannot depend on includes coming first or on line breaks.
  NodeId file = test::parseSource("포함 \"수학.sop\"\n정수 a.\n포함 \"a\\\\b.sop\" 정수 b.");
  const Node& f = node(file);
  // The first list holds the includes and the second holds the other declarations, each in source
  // order.
  ASSERT_EQ(f.listCount, 2);
  // The position expected for an include is that of the token after the file name: 2:1 is the 정수
  // on the next line, and 3:15 below is the 정수 on the same line.
  EXPECT_EQ(dumpTree(childAt(f.listStart, 0), {true}), "Include \"수학.sop\" @2:1\n");
  EXPECT_EQ(dumpTree(childAt(f.listStart, 1), {true}), "Include \"a\\\\b.sop\" @3:15\n");
  EXPECT_EQ(f.list2Count, 2);
  // The last entry is 정수 b, which shows that an include ends with its string and the declaration
  // behind it is read on its own.
  EXPECT_EQ(node(childAt(f.list2Start, 1)).kind, NodeKind::VarDecl);
}

// Where an error is reported depends on its kind. An unexpected token is reported at its own
// column, an unclosed bracket or brace at the opening one, and a missing name in a function head
// at the head's start. A missing '.' after an initializer points to the start of the expression:
// 1:8 for the 3 in 정수 값 = 3. When the file ends right after an alias's type, the place is one past
// the last character.
TEST(Declarations, Errors) {
  struct Case {
    // In a function head an attached particle is cut off before it is judged: 나이 is read as 나 with
    // 이. The column is then the start of the word, 5, whereas a particle standing apart is
    // reported at its own column, 7 in 정수 x 의.
    const char* source;
    // The advice quotes a corrected name, and its particle follows the last syllable: 을 after a
    // final consonant (값을), 를 after a vowel (계를) and after the Latin x. For 의 the particle is
    // replaced, for the others the role particle is added to the whole word.
    std::string error;
  } cases[] = {
      {"포함 수학", test::at(1, 4, "포함 뒤에는 파일 이름 문자열이 필요합니다")},
      {"포함 \"a.sop\".", test::at(1, 11, "포함 뒤에는 '.'을 쓰지 않습니다")},
      {"정적 정수 n = 0.", test::at(1, 1, "'정적'은 함수 안의 변수에만 쓸 수 있습니다")},
      {"상수 정적 정수 n.", test::at(1, 1, "'정적'은 함수 안의 변수에만 쓸 수 있습니다")},
      {"정수 a.\n.", test::at(2, 1, "'.'만 있는 빈 문장은 허용되지 않습니다")},
      {"값 = 3.", test::at(1, 1, "선언이 필요합니다 — '값'이(가) 있습니다")},
      {"반환 0.", test::at(1, 1, "선언이 필요합니다 — '반환'이(가) 있습니다")},
      // Functions.
      {"[정수 a]는 { }", test::at(1, 1, "함수 이름이 없습니다")},
      {"[]는 { }", test::at(1, 1, "함수 이름이 없습니다")},
      {"[정수 a를 더하다 는 { }", test::at(1, 1, "괄호가 닫히지 않았습니다")},
      {"[더하다 정수]는 { }",
       test::at(1, 6, "함수 이름 뒤에는 ']'가 와야 합니다 — '정수'이(가) 있습니다")},
      {"[f(1)]는 { }", test::at(1, 3, "함수 이름 뒤에는 ']'가 와야 합니다 — '('이(가) 있습니다")},
      {"[반환]는 { }", test::at(1, 2, "함수 이름이 필요합니다 — '반환'이(가) 있습니다")},
      {"[정수 3 f]는 { }", test::at(1, 5, "매개변수 이름이 필요합니다 — '3'이(가) 있습니다")},
      {"[정수 나이 보여주다]는 { }", test::at(1, 5,
                                              "매개변수에 쓸 수 없는 조사 '이' — 이름 전체가 "
                                              "'나이'라면 '나이를'처럼 역할 조사를 덧붙이세요")},
      // A name may not end in 의, so the advice for 의 is a role particle in its place.
      {"[정수 값의 보여주다]는 { }",
       test::at(1, 5,
                "매개변수에 쓸 수 없는 조사 '의' — 이름은 '의'로 끝날 수 없으니 '값을'처럼 '의' "
                "대신 역할 조사를 붙이세요")},
      {"묶음 천체는 실수 질량.\n[천체[] 계의 에너지]는 { }",
       test::at(2, 7,
                "매개변수에 쓸 수 없는 조사 '의' — 이름은 '의'로 끝날 수 없으니 '계를'처럼 '의' "
                "대신 역할 조사를 붙이세요")},
      {"[정수 x 의 보여주다]는 { }",
       test::at(1, 7,
                "매개변수에 쓸 수 없는 조사 '의' — 이름은 '의'로 끝날 수 없으니 'x를'처럼 '의' "
                "대신 역할 조사를 붙이세요")},
      {"[정수 값은 보여주다]는 { }", test::at(1, 5,
                                              "매개변수에 쓸 수 없는 조사 '은' — 이름 전체가 "
                                              "'값은'라면 '값은을'처럼 역할 조사를 덧붙이세요")},
      {"[정수 x 보다 보여주다]는 { }", test::at(1, 7,
                                                "매개변수에 쓸 수 없는 조사 '보다' — 이름 전체가 "
                                                "'x'라면 'x를'처럼 역할 조사를 덧붙이세요")},
      {"[정수 값의를 보여주다]는 { }",
       test::at(1, 5, "'의'로 끝나는 이름은 선언할 수 없습니다: '값의'")},
      {"[정수 a를 더하다] { }", test::at(1, 13, "'은' 또는 '는' 필요 — '{'이(가) 있습니다")},
      {"[더하다]는 -> { }", test::at(1, 11, "타입이 필요합니다 — '{'이(가) 있습니다")},
      {"[더하다]는.", test::at(1, 7, "'{' 필요 — '.'이(가) 있습니다")},
      {"[더하다]는 {", test::at(1, 8, "'}'가 닫히지 않았습니다")},
      {"[f]는 { 정수 a.\n", test::at(1, 6, "'}'가 닫히지 않았습니다")},
      // External functions.
      {"외부 \"\" \"f\" [g]는.", test::at(1, 1, "DLL 이름이 비어 있습니다")},
      {"외부 [T 값을 보이다(T)]는.", test::at(1, 1, "외부 함수는 제네릭일 수 없습니다")},
      {"외부 [f]는 { }", test::at(1, 9, "문장 끝에 '.' 필요 — '{'이(가) 있습니다")},
      {"외부 \"dll\" f.", test::at(1, 10, "'[' 필요 — 'f'이(가) 있습니다")},
      // Structures, enumerations, aliases.
      {"묶음 점은 .", test::at(1, 7, "타입이 필요합니다 — '.'이(가) 있습니다")},
      {"묶음 점은 정수 반환.", test::at(1, 10, "필드 이름이 필요합니다 — '반환'이(가) 있습니다")},
      {"묶음 점은 정수 x 정수 y.", test::at(1, 12, "문장 끝에 '.' 필요 — '정수'이(가) 있습니다")},
      {"묶음 점은 정수 x의.", test::at(1, 10, "'의'로 끝나는 이름은 선언할 수 없습니다: 'x의'")},
      {"묶음 점 정수 x.", test::at(1, 6, "선언 이름 뒤에는 '은' 또는 '는'이 와야 합니다")},
      {"묶음 x는 정수 a.", test::at(1, 7, "이름이 필요합니다")},
      {"묶음 Pair 정수 a.", test::at(1, 9, "'은' 또는 '는' 필요 — '정수'이(가) 있습니다")},
      {"묶음 3은 정수 a.", test::at(1, 4, "이름이 필요합니다 — '3'이(가) 있습니다")},
      {"묶음 쌍(A, 3)는 A 첫.",
       test::at(1, 9, "타입 매개변수 이름이 필요합니다 — '3'이(가) 있습니다")},
      {"묶음 쌍(A) A 첫.", test::at(1, 9, "'은' 또는 '는' 필요 — 'A'이(가) 있습니다")},
      {"나열 색은 빨강, 파랑.", test::at(1, 7, "'{' 필요 — '빨강'이(가) 있습니다")},
      {"나열 색은 { 빨강 파랑 }", test::at(1, 12, "나열: ',' 또는 '}' 필요")},
      {"나열 색은 { 빨강, 3 }", test::at(1, 13, "나열 값 이름이 필요합니다 — '3'이(가) 있습니다")},
      {"나열 색은 { 빨강 ", test::at(1, 12, "나열: ',' 또는 '}' 필요")},
      {"별칭 번호는 정수", test::at(1, 10, "문장 끝에 '.' 필요 — 파일 끝이(가) 있습니다")},
      // Variables.
      {"정수 = 3.", test::at(1, 4, "변수 이름이 필요합니다 — '='이(가) 있습니다")},
      {"정수 값은 3.", test::at(1, 4, "선언 초기화는 '=' 를 씁니다 ('이름은 값' 형식은 없습니다)")},
      {"정수 3.", test::at(1, 4, "변수 이름이 필요합니다 — '3'이(가) 있습니다")},
      {"정수 값의 = 1.", test::at(1, 4, "'의'로 끝나는 이름은 선언할 수 없습니다: '값의'")},
      {"정수 값 = 3", test::at(1, 8, "문장 끝에 '.'이 없습니다")},
      {"정수 값 = { }", test::at(1, 8, "식 뒤에 '.'이 필요합니다")},
      {"정수 값 3.", test::at(1, 6, "문장 끝에 '.' 필요 — '3'이(가) 있습니다")},
  };
  // Position and wording are compared together, so rewording a message in the parser means
  // changing its text here.
  for (const Case& c : cases) EXPECT_EQ(test::errorOf(c.source), c.error) << c.source;
}

}  // namespace
}  // namespace sop
