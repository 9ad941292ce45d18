// Type syntax: base types, suffixes applied left to right, generic instances, function
// types, and the test that tells a type from an expression.
#include <gtest/gtest.h>

#include "parse_test_util.h"

namespace sop {
namespace {

// The type of `별칭 별은 <type>.`, after the declarations in `before`.
std::string dumpType(const std::string& type, const std::string& before = "") {
  initParser();
  NodeId file = test::parseSource(before + "별칭 별은 " + type + ".");
  const Node& f = node(file);
  return dumpTree(node(childAt(f.list2Start, f.list2Count - 1)).child1);
}

TEST(TypeSyntax, BasesAndSuffixes) {
  struct Case {
    const char* type;
    const char* dump;
  } cases[] = {
      {"정수", "BuiltinType \"정수\"\n"},
      {"부호없는 짧은정수", "BuiltinType \"짧은정수\" 부호없는\n"},
      {"공허", "BuiltinType \"공허\"\n"},
      {"점", "NamedType \"점\"\n"},
      {"정수[4] 참조",
       "RefType\n"
       "  of: ArrayType count=4\n"
       "    of: BuiltinType \"정수\"\n"},
      {"정수 참조[4]",
       "ArrayType count=4\n"
       "  of: RefType\n"
       "    of: BuiltinType \"정수\"\n"},
      {"문자열[] 결과",
       "ResultType\n"
       "  of: SliceType\n"
       "    of: BuiltinType \"문자열\"\n"},
      {"정수[0x10]",
       "ArrayType count=16\n"
       "  of: BuiltinType \"정수\"\n"},
      {"정수[1_000]",
       "ArrayType count=1000\n"
       "  of: BuiltinType \"정수\"\n"},
      {"[정수, 정수 -> 정수][]",
       "SliceType\n"
       "  of: FuncType\n"
       "    param: BuiltinType \"정수\"\n"
       "    param: BuiltinType \"정수\"\n"
       "    returns: BuiltinType \"정수\"\n"},
      {"[ -> ]", "FuncType\n"},
      {"[정수 ->]",
       "FuncType\n"
       "  param: BuiltinType \"정수\"\n"},
      {"[점 참조, -> 공허]",  // a comma before the arrow is accepted
       "FuncType\n"
       "  param: RefType\n"
       "    of: NamedType \"점\"\n"
       "  returns: BuiltinType \"공허\"\n"},
      {"쌍(정수, 문자)",
       "GenericType \"쌍\"\n"
       "  arg: BuiltinType \"정수\"\n"
       "  arg: BuiltinType \"문자\"\n"},
      {"쌍(점, 쌍(정수, 정수)) 참조",
       "RefType\n"
       "  of: GenericType \"쌍\"\n"
       "    arg: NamedType \"점\"\n"
       "    arg: GenericType \"쌍\"\n"
       "      arg: BuiltinType \"정수\"\n"
       "      arg: BuiltinType \"정수\"\n"},
  };
  const std::string before = "묶음 점은 정수 x. 묶음 쌍(A, B)는 A 첫, B 둘.\n";
  for (const Case& c : cases) EXPECT_EQ(dumpType(c.type, before), c.dump) << c.type;
}

TEST(TypeSyntax, Errors) {
  struct Case {
    const char* source;
    std::string error;
  } cases[] = {
      {"별칭 별은 부호없는 실수.", test::at(1, 12, "'부호없는' 뒤에는 정수 타입이 와야 합니다")},
      {"별칭 별은 부호없는.", test::at(1, 11, "'부호없는' 뒤에는 정수 타입이 와야 합니다")},
      {"별칭 별은 [정수 정수 -> 정수].", test::at(1, 11, "함수 타입: ',' 또는 '->' 필요")},
      {"별칭 별은 [정수, 정수].", test::at(1, 14, "함수 타입: ',' 또는 '->' 필요")},
      {"별칭 별은 [정수 -> 정수.", test::at(1, 16, "']' 필요 — '.'이(가) 있습니다")},
      {"별칭 별은 값.", test::at(1, 7, "타입이 필요합니다 — '값'이(가) 있습니다")},
      {"별칭 별은 참조.", test::at(1, 7, "타입이 필요합니다 — '참조'이(가) 있습니다")},
      // An array length must be a literal: `정수[N]` ends the type after 정수.
      {"별칭 별은 정수[N].", test::at(1, 9, "문장 끝에 '.' 필요 — '['이(가) 있습니다")},
      // `(` apart from the name is no generic instance.
      {"묶음 쌍(A)는 A 첫. 별칭 별은 쌍 (정수).",
       test::at(1, 23, "문장 끝에 '.' 필요 — '('이(가) 있습니다")},
      // Not a type name yet: a structure cannot name itself in its own fields.
      {"묶음 노드는 노드 참조 다음.", test::at(1, 8, "타입이 필요합니다 — '노드'이(가) 있습니다")},
  };
  for (const Case& c : cases) EXPECT_EQ(test::errorOf(c.source), c.error) << c.source;
}

TEST(TypeSyntax, TypeParametersAreTypesOnlyInsideTheirDeclaration) {
  EXPECT_EQ(test::dumpSource("묶음 상자(T)는 T 값, T 참조 다음.\n"),
            "StructDecl \"상자\"\n"
            "  field: Item \"값\"\n"
            "    item: NamedType \"T\"\n"
            "  field: Item \"다음\"\n"
            "    item: RefType\n"
            "      of: NamedType \"T\"\n"
            "  typeParam: NameEntry \"T\"\n");
  EXPECT_EQ(test::errorOf("묶음 상자(T)는 T 값.\n별칭 별은 T."),
            test::at(2, 7, "타입이 필요합니다 — 'T'이(가) 있습니다"));
  // A type declared before keeps being one after the declaration that reused its name.
  EXPECT_EQ(test::errorOf("묶음 T 는 정수 x.\n묶음 상자(T)는 T 값.\n별칭 별은 T."), "no error");
  // The generic structure's own name is a type afterwards.
  EXPECT_EQ(test::errorOf("묶음 상자(T)는 T 값.\n별칭 별은 상자(정수)."), "no error");
}

TEST(TypeSyntax, FunctionTypeBracketIsNotAHeader) {
  initParser();
  startLexer(test::kTestPath, "[정수 -> 정수] f. [정수 f]는 { } [정수 ->");
  runLexer();
  switchTokens(&lexedTokens, static_cast<int64_t>(lexedTokens.size()));
  EXPECT_TRUE(isFunctionTypeBracket(0));
  EXPECT_FALSE(isFunctionTypeBracket(6));   // `[…]는` heads a function
  EXPECT_FALSE(isFunctionTypeBracket(12));  // never closed before the end of the file
  EXPECT_TRUE(isTypeStart(0));
  EXPECT_FALSE(isTypeStart(6));
  parser.limit = 0;
  EXPECT_FALSE(isTypeStart(0));  // nothing at or past the limit
}

}  // namespace
}  // namespace sop
