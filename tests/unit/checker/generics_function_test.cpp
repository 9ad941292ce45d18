// Generic functions: explicit and inferred instances, unification over argument types, the
// call index records of instances, instance bodies checked after all ordinary bodies, statics
// per instance, verb sentences and role-particle calls, and the errors.
#include "check_harness.h"
#include "checker/generics.h"

namespace sop::test {
namespace {

// Checks programs that call, name or never use generic functions and compares the diagnostics or
// the instances made. An instance gets its symbol when a call or explicit reference first needs
// it, and its cloned body waits in a queue until the ordinary bodies are done; the tests see this
// in the order of call index records, the numbering of statics and the error that is reported
// first. The node pool, the index and the generic tables are read after a checkSource run and
// describe that run.
const char* kMax = "[T a T b 최대(T)]는 -> T { a > b 이면 { 반환 a. } 반환 b. }\n";

// Nothing is put between decls and the entry, so decls has to end in a newline. The body then
// starts at column 17 of the next line, which the expected positions rely on.
std::string inEntry(const std::string& decls, const std::string& body) {
  return decls + "[시작하기]는 -> 정수 { " + body + " 반환 0. }";
}

// The names of the instances of `generic`, from their "정의" records, in the order made.
std::vector<std::string> instancesOf(const std::string& generic) {
  std::vector<std::string> out;
  for (const std::string& line : programLines(callIndex())) {
    if (line.rfind("정의 ", 0) != 0) continue;
    // The search starts past the prefix and finds the space behind the position. The rest of the
    // line is kept whole because an instance name may hold spaces itself, as in 맞추기(정수 참조).
    std::string name = line.substr(line.find(' ', std::string("정의 ").size()) + 1);
    // The parenthesis keeps out ordinary functions and longer names with the same beginning.
    if (name.rfind(generic + "(", 0) == 0) out.push_back(name);
  }
  return out;
}

struct InferenceCase {
  const char* typeParams;  // the generic 맞추기's type parameters
  const char* paramType;   // the type syntax of its one parameter
  const char* locals;      // declarations before the call in 시작하기
  const char* argument;
  const char* instance;  // the instance made, or the diagnostic message
};

TEST(GenericFunctions, InferenceUnifiesParameterSyntaxWithArgumentTypes) {
  const char* decls =
      "묶음 쌍(A, B)는 A 첫째, B 둘째.\n"
      "묶음 목록(T)는 T 값, 목록(T) 참조 다음.\n"
      "[정수결과]는 -> 정수 결과 { 반환 1. }\n"
      "[공허결과]는 -> 공허 결과 { 반환 오류(1). }\n"
      "[정수 n을 재기]는 -> 실수 { 반환 1.5. }\n"
      "[정수 n과 문자열 s를 붙이기]는 -> 정수 { 반환 n. }\n"
      "[정수 n을 버리기]는 { }\n"
      "[알리기]는 { }\n";
  std::vector<InferenceCase> cases = {
      {"T", "T", "", "1", "맞추기(정수)"},
      {"T", "T", "짧은정수 s = 1.", "s", "맞추기(짧은정수)"},
      {"T", "T", "", "\"글\"", "맞추기(문자열)"},
      {"T", "T", "정수[4] a.", "a", "맞추기(정수 참조)"},  // an array binds what it decays to
      {"T", "T 참조", "정수[4] a.", "a", "맞추기(정수)"},
      {"T", "T 참조", "실수 x = 1.", "&x", "맞추기(실수)"},
      {"T", "T 참조", "", "\"글\"", "맞추기(문자)"},
      {"T", "T 참조 참조", "정수 x = 1. 정수 참조 p = &x.", "&p", "맞추기(정수)"},
      {"T", "T[]", "정수[4] a.", "a", "맞추기(정수)"},
      {"T", "T[]", "문자[4] a.", "a[0:2]", "맞추기(문자)"},
      {"T", "T[4]", "실수[4] a.", "a", "맞추기(실수)"},
      {"T", "T[2]", "실수[4] a.", "a", "맞추기(실수)"},  // the length plays no part
      {"T", "T 결과", "", "정수결과()", "맞추기(정수)"},
      {"T", "T", "", "정수결과()", "맞추기(정수 결과)"},
      {"T", "목록(T) 참조", "목록(실수) l.", "&l", "맞추기(실수)"},
      {"A, B", "쌍(A, B)", "쌍(문자, 정수) p.", "p", "맞추기(문자, 정수)"},
      {"A, B", "쌍(B, A) 참조", "쌍(문자, 정수) p.", "&p", "맞추기(정수, 문자)"},
      {"T", "쌍(정수, T)", "쌍(정수, 목록(정수)) p.", "p", "맞추기(목록(정수))"},
      {"T, U", "[T -> U]", "", "재기", "맞추기(정수, 실수)"},
      {"T, U", "[U, T -> 정수]", "", "붙이기", "맞추기(문자열, 정수)"},
      {"T", "T 참조", "정수[3] 참조 p = 0.", "p", "맞추기(정수[3])"},
      {"A, B", "쌍(A, B) 참조", "쌍(문자, 정수[2]) p.", "&p", "맞추기(문자, 정수[2])"},
      // Mismatches bind nothing; what stays unbound is reported.
      {"T", "T 참조", "", "1",
       "타입 매개변수 'T'을(를) 정할 수 없습니다 — '맞추기(타입)(...)'처럼 명시하세요"},
      {"T", "T[]", "정수 x = 1.", "&x",
       "타입 매개변수 'T'을(를) 정할 수 없습니다 — '맞추기(타입)(...)'처럼 명시하세요"},
      {"T", "T[4]", "문자[4] a.", "a[0:2]",
       "타입 매개변수 'T'을(를) 정할 수 없습니다 — '맞추기(타입)(...)'처럼 명시하세요"},
      {"T", "T 결과", "", "공허결과()",
       "타입 매개변수 'T'을(를) 정할 수 없습니다 — '맞추기(타입)(...)'처럼 명시하세요"},
      {"T", "목록(T)", "쌍(정수, 정수) p.", "p",
       "타입 매개변수 'T'을(를) 정할 수 없습니다 — '맞추기(타입)(...)'처럼 명시하세요"},
      {"T, U", "[T -> U]", "", "버리기",
       "타입 매개변수 'U'을(를) 정할 수 없습니다 — '맞추기(타입)(...)'처럼 명시하세요"},
      // A 공허 argument binds 공허, which no parameter may have.
      {"T", "T", "", "알리기()", "매개변수의 타입은 '공허'일 수 없습니다"},
  };
  for (const InferenceCase& c : cases) {
    std::string program = std::string(decls) + "[" + c.paramType + " 값을 맞추기(" + c.typeParams +
                          ")]는 { }\n[시작하기]는 -> 정수 { " + c.locals + " 맞추기(" + c.argument +
                          "). 반환 0. }";
    std::string error = checkSource(program);
    std::string got;
    if (!error.empty()) {
      got = error.substr(error.find(": 오류: ") + 10);
      got.pop_back();
    } else {
      std::vector<std::string> made = instancesOf("맞추기");
      got = made.size() == 1 ? made[0] : "(인스턴스 " + std::to_string(made.size()) + "개)";
    }
    EXPECT_EQ(got, c.instance) << c.paramType << " <- " << c.argument;
  }
}

TEST(GenericFunctions, ExplicitInstancesAndCheckedTypes) {
  std::string decls = std::string(kMax) + "[만들기(T)]는 -> T { T x. 반환 x. }\n";
  EXPECT_EQ(exprType(decls, "", "최대(3, 4)"), "정수");
  EXPECT_EQ(exprType(decls, "", "최대(1.5, 2.5)"), "실수");
  EXPECT_EQ(exprType(decls, "짧은정수 s = 1.", "최대(s, 2)"), "짧은정수");
  EXPECT_EQ(exprType(decls, "", "최대(실수)(1, 2)"), "실수");
  EXPECT_EQ(exprType(decls, "", "만들기(문자열)()"), "문자열");
  EXPECT_EQ(exprType(decls, "", "최대(정수)"), "[정수, 정수 -> 정수]");

  // The instance as a function value is the same symbol that a call resolves to.
  ASSERT_EQ(checkSource(inEntry(decls,
                                "[정수, 정수 -> 정수] f = 최대(정수). "
                                "정수 r = 최대(1, 2) + f(3, 4).")),
            "");
  NodeId call = findCall("최대");
  ASSERT_NE(call, kNoNode);
  SymbolId instance = node(call).symbol;
  ASSERT_NE(instance, kNoSymbol);
  EXPECT_STREQ(symbolAt(instance).name, "최대(정수)");
  EXPECT_EQ(node(call).checkedType, kInteger);
  EXPECT_EQ(genericTables.functionInstances.at("최대(정수)"), instance);
  ASSERT_EQ(genericTables.instanceQueue.size(), 1u);
  EXPECT_EQ(genericTables.instanceQueue[0].symbol, instance);
  EXPECT_EQ(symbolTable.definedFunctions.back(), instance);
  // The copy is checked on its own: the generic declaration keeps no annotations.
  NodeId copy = symbolAt(instance).declNode;
  NodeId generic = genericFunctionDecl("최대");
  EXPECT_NE(copy, generic);
  EXPECT_EQ(node(copy).list2Count, 0);
  EXPECT_EQ(node(generic).symbol, kNoSymbol);
  EXPECT_EQ(node(childAt(node(generic).listStart, 0)).checkedType, kNoType);
  EXPECT_EQ(node(childAt(node(copy).listStart, 0)).checkedType, kInteger);
}

TEST(GenericFunctions, Errors) {
  std::string decls = std::string(kMax) +
                      "[만들기(T)]는 -> T { T x. 반환 x. }\n"
                      "[T 값을 겹치기(T)]는 -> T { 반환 값 * 2. }\n";
  expectCases({
      {inEntry(decls, "정수 x = 만들기()."),
       errorLine(4, 27,
                 "타입 매개변수 'T'을(를) 정할 수 없습니다 — '만들기(타입)(...)'처럼 명시하세요")},
      {inEntry(decls, "정수 x = 만들기(정수)()."), ""},
      {inEntry(decls, "정수 x = 최대(정수, 실수)(1, 2)."),
       errorLine(4, 26, "'최대'의 타입 인자는 1개여야 합니다 (2개 있음)")},
      {inEntry(decls, "정수 x = 최대(1)."),
       errorLine(4, 26, "'최대(정수)' 호출의 인자 개수가 다릅니다: 2개 필요, 1개 있음")},
      {inEntry(decls, "정수 x = 최대()."),
       errorLine(4, 26,
                 "타입 매개변수 'T'을(를) 정할 수 없습니다 — '최대(타입)(...)'처럼 명시하세요")},
      {inEntry(decls, "정수 x = 최대(1, 2.5)."),
       errorLine(4, 30, "인자 2: '실수' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입")},
      {inEntry(decls, "정수 x = 최대(공허)(1, 2)."),
       errorLine(1, 4, "매개변수의 타입은 '공허'일 수 없습니다")},
      // Errors inside an instance body stand at the generic's own positions.
      {inEntry(decls, "문자열 s = 겹치기(\"가\")."),
       errorLine(3, 28, "'*'를 '문자열'와 '정수'에 쓸 수 없습니다")},
      // Ordinary bodies come first, even those after the call that made the instance.
      {inEntry(decls, "문자열 s = 겹치기(\"가\").") + "\n[나중]는 { 정수 x = \"가\". }",
       errorLine(5, 16, "초기화: '문자열' 타입을 '정수'에 넣을 수 없습니다 — 호환되지 않는 타입")},
      {inEntry(decls, "정수 최대 = 1."), errorLine(4, 17, "'최대'은(는) 이미 선언되었습니다")},
      {decls + "[T 값을 T 값을 둘(T)]는 { }\n[시작하기]는 -> 정수 { 둘(1, 2). 반환 0. }",
       errorLine(4, 9, "매개변수 이름이 중복됩니다: '값'")},
      {"[T a T b 짝(T, T)]는 { }\n[시작하기]는 -> 정수 { 반환 0. }",
       errorLine(1, 1, "타입 매개변수 이름이 중복됩니다: 'T'")},
      // A body that is never instantiated is never checked.
      {"[T 값을 안씀(T)]는 { 정수 x = \"가\". }\n[시작하기]는 -> 정수 { 반환 0. }", ""},
      // A generic that calls itself with an ever larger type would never end.
      {"[T 값을 키우기(T)]는 -> 정수 { 반환 키우기(&값). }\n[시작하기]는 -> 정수 { 반환 키우기(1). "
       "}",
       errorLine(1, 30, "제네릭 인스턴스가 너무 깊게 중첩됩니다: '키우기'")},
      // Two larger instances per body: the queue doubles at every depth.
      {"[T 값을 퍼지기(T)]는 -> 정수 { T[1] 칸. 반환 퍼지기(&값) + 퍼지기(칸[0:1]). }\n"
       "[시작하기]는 -> 정수 { 반환 퍼지기(1). }",
       errorLine(1, 48, "제네릭 함수 인스턴스가 너무 많습니다 (10000개까지): '퍼지기'")},
      {"[T 값을 되풀이(T)]는 -> 정수 { 반환 되풀이(값). }\n[시작하기]는 -> 정수 { 반환 되풀이(1). "
       "}",
       ""},
  });
}

TEST(GenericFunctions, NamesThatAreNotGenericFunctions) {
  ASSERT_EQ(checkSource(inEntry("[보통]는 { }\n", "")), "");
  // The node is made by hand with a position of its own, which the error has to repeat. It follows
  // a completed check, so 보통 is already a declared ordinary function.
  NodeId ref = newNode(NodeKind::GenericFuncRef);
  node(ref).text = "보통";
  node(ref).line = 7;
  node(ref).column = 3;
  try {
    // This runs outside checkSource, so the FatalExit has to be caught here.
    instantiateExplicit(ref);
    ADD_FAILURE() << "no error";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.text, errorLine(7, 3, "제네릭 함수가 아닙니다: '보통'"));
  }
}

TEST(GenericFunctions, SixteenTypeParametersAtMost) {
  auto program = [](int count) {
    std::string params, header;
    for (int i = 1; i <= count; ++i) {
      params += (i > 1 ? ", T" : "T") + std::to_string(i);
      header += "T" + std::to_string(i) + " 값" + std::to_string(i) + " ";
    }
    std::string args;
    for (int i = 1; i <= count; ++i) args += i > 1 ? ", 1" : "1";
    return "[" + header + "많이(" + params + ")]는 { }\n[시작하기]는 -> 정수 { 많이(" + args +
           "). 반환 0. }";
  };
  EXPECT_EQ(checkSource(program(16)), "");
  EXPECT_EQ(checkSource(program(17)), "t.sop:0:0: 오류: 타입 매개변수는 16개까지입니다\n");
}

TEST(GenericFunctions, CallIndexRecordsInstancesWhereTheyAreMade) {
  std::string program = std::string(kMax) +
                        "[T x를 감싸기(T)]는 -> T { 반환 최대(x, x). }\n"
                        "[시작하기]는 -> 정수 {\n"
                        "    정수 a = 최대(1, 2).\n"
                        "    실수 b = 최대(1.5, 2.5).\n"
                        "    정수 c = 최대(3, 4).\n"
                        "    정수 d = 최대(정수)(5, 6).\n"
                        "    문자열 e = 감싸기(\"가\").\n"
                        "    반환 0.\n"
                        "}";
  ASSERT_EQ(checkSource(program), "");
  EXPECT_EQ(programLines(callIndex()),
            (std::vector<std::string>{
                "정의 t.sop:3:1 시작하기",
                "정의 t.sop:1:1 최대(정수)",
                "호출 t.sop:4:14 이름 최대 -> 최대",
                "정의 t.sop:1:1 최대(실수)",
                "호출 t.sop:5:14 이름 최대 -> 최대",
                "호출 t.sop:6:14 이름 최대 -> 최대",
                "호출 t.sop:7:18 이름 최대 -> 최대",
                "정의 t.sop:2:1 감싸기(문자열)",
                "호출 t.sop:8:16 이름 감싸기 -> 감싸기",
                // Instance bodies come last; one may make further instances.
                "정의 t.sop:1:1 최대(문자열)",
                "호출 t.sop:2:28 이름 최대 -> 최대",
            }));
  EXPECT_EQ(instancesOf("최대"),
            (std::vector<std::string>{"최대(정수)", "최대(실수)", "최대(문자열)"}));
}

TEST(GenericFunctions, StaticsGetOneGlobalPerInstance) {
  ASSERT_EQ(checkSource("[T 값을 세기(T)]는 -> 정수 { 정적 정수 횟수 = 5. 횟수 += 1. 반환 횟수. }\n"
                        "[보통]는 { 정적 정수 횟수. }\n"
                        "[시작하기]는 -> 정수 { 세기(1). 세기(\"가\"). 세기(2). 반환 0. }"),
            "");
  std::vector<std::string> globals;
  for (SymbolId g : symbolTable.globalVariables) {
    if (symbolAt(g).storage == StorageClass::Static) globals.push_back(symbolAt(g).name);
  }
  EXPECT_EQ(globals,
            (std::vector<std::string>{"보통.횟수.1", "세기(정수).횟수.2", "세기(문자열).횟수.3"}));
  EXPECT_EQ(findSymbol("세기(문자열).횟수.3")->initValue, 5);

  // A long instance name is kept whole, so the counter still tells the globals apart.
  std::string box = "아주아주아주아주아주긴이름의상자";
  std::string nested = box + "(" + box + "(" + box + "(" + box + "(" + box + "(정수)))))";
  ASSERT_EQ(checkSource("묶음 " + box +
                        "(T)는 T 값.\n"
                        "[T 값을 세기(T)]는 -> 정수 { 정적 정수 횟수. 반환 횟수. }\n"
                        "[시작하기]는 -> 정수 { " +
                        nested + " b. 반환 세기(b). }"),
            "");
  const Symbol* counter = findSymbol("세기(" + nested + ").횟수.1");
  ASSERT_NE(counter, nullptr);
  EXPECT_GT(std::string(counter->name).size(), 256u);
}

TEST(GenericFunctions, BindingsSurviveInstancesMadeInsideAnInstance) {
  // The inner explicit instance and struct instance bind their own parameters and give the
  // outer instance's T back.
  std::string decls =
      std::string(kMax) +
      "묶음 상자(U)는 U 값.\n"
      "[T x를 안쪽(T)]는 -> T { 정수 n = 최대(정수)(1, 2). 상자(문자열) b. 상자(T) c. "
      "c의 값 = x. T y = c의 값. 반환 y. }\n";
  EXPECT_EQ(exprType(decls, "", "안쪽(2.5)"), "실수");
  EXPECT_EQ(genericTables.binding.names.size(), 0u);
  EXPECT_NE(genericTables.structInstances.count("상자(실수)"), 0u);
}

TEST(GenericFunctions, VerbSentencesAndRoleParticles) {
  std::string decls =
      "[T 값을 T 참조 곳에 넣기(T)]는 { 곳[0] = 값. }\n"
      "[T 값을 T 참조 곳에 목록_담기(T)]는 { 곳[0] = 값. }\n";
  expectCases({
      {inEntry(decls, "정수[2] 칸. 3을 칸에 넣다. 칸에 4를 넣다. 넣기(칸 에, 5 를). 넣기(6, 칸)."),
       ""},
      {inEntry(decls, "정수[2] 칸. 칸에 넣다."),
       errorLine(3, 29, "'넣기' 호출에 '값'(을/를) 인자가 없습니다")},
      {inEntry(decls, "정수[2] 칸. 넣기(칸 에, 3 을, 4 를)."),
       errorLine(3, 28, "'넣기(정수)' 호출의 인자 개수가 다릅니다: 2개 필요, 3개 있음")},
      {inEntry(decls, "정수[2] 칸. 3을 칸에 담다."), ""},
      {inEntry(decls + "[정수 값을 정수 참조 곳에 넣]는 { }\n", "정수[2] 칸. 3을 칸에 넣다."),
       errorLine(4, 32,
                 "동사 '넣다'에 해당하는 함수가 여럿입니다 (찾은 이름: 넣기, 넣) — 괄호 호출로 "
                 "하나를 고르세요")},
  });
  ASSERT_EQ(checkSource(inEntry(
                decls, "실수[2] 칸. 1.5를 칸에 넣다. 넣기(칸 에, 2.5 를). 칸에 3.5를 담다.")),
            "");
  EXPECT_EQ(programLines(callIndex()), (std::vector<std::string>{
                                           "정의 t.sop:3:1 시작하기",
                                           "호출 t.sop:3:34 동사 넣 -> 넣기",
                                           "정의 t.sop:1:1 넣기(실수)",
                                           "호출 t.sop:3:40 이름 넣기 -> 넣기",
                                           "호출 t.sop:3:62 동사 담 -> 목록_담기",
                                           "정의 t.sop:2:1 목록_담기(실수)",
                                       }));
  // The sentence resolves to the instance, and the converted arguments are in parameter order.
  NodeId verb = kNoNode;
  for (NodeId i{nodeCount() - 1}; i >= 0 && verb == kNoNode; --i) {
    if (node(i).kind == NodeKind::VerbCall && std::string(node(i).text) == "넣") verb = i;
  }
  ASSERT_NE(verb, kNoNode);
  EXPECT_STREQ(symbolAt(node(verb).symbol).name, "넣기(실수)");
  ASSERT_EQ(node(verb).list2Count, 2);
  EXPECT_EQ(node(childAt(node(verb).list2Start, 0)).checkedType, kReal);
  EXPECT_EQ(typeName(node(childAt(node(verb).list2Start, 1)).checkedType), "실수 참조");
}

TEST(GenericFunctions, SwapRiskOnPlainCallsOfInstances) {
  std::string decls = "[T 값을 T 참조 곳에 넣기(T)]는 { }\n";
  expectCases({
      {inEntry(decls, "정수 참조 p = 0. 정수 참조 참조 q = &p. 넣기(p, q)."), ""},
      {inEntry("[T a와 T b를 짝(T)]는 { }\n", "짝(1, 2)."),
       errorLine(
           2, 18,
           "'짝(정수)' 호출에서 두 인자를 바꿔 써도 컴파일됩니다: 'a'(와/과), 'b'(을/를) — 둘 중 "
           "하나에 역할 조사를 붙여 구별하세요")},
      {inEntry("[T a와 T b를 짝(T)]는 { }\n", "짝(1 와, 2)."), ""},
      {inEntry("[T a와 T b를 짝(T)]는 { }\n", "1과 2를 짝하다."), ""},
  });
}

// Compares a copy with its original, field by field and down every child link and run.
void expectSameTree(NodeId original, NodeId copy) {
  if (original == kNoNode || copy == kNoNode) {
    // A link has to be absent on both sides or on neither; the recursion ends here.
    EXPECT_EQ(original == kNoNode, copy == kNoNode);
    return;
  }
  const Node& a = node(original);
  const Node& b = node(copy);
  // A shared node would let the annotations of an instance reach the generic.
  EXPECT_NE(original, copy);
  EXPECT_EQ(a.kind, b.kind);
  // Texts are compared as pointers: the copy refers to the same characters.
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.text2, b.text2);
  EXPECT_EQ(a.intValue, b.intValue);
  EXPECT_EQ(a.flag1, b.flag1);
  EXPECT_EQ(a.flag2, b.flag2);
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.column, b.column);
  EXPECT_EQ(a.fileIndex, b.fileIndex);
  // The annotations are compared with their empty values, not with the original.
  EXPECT_EQ(b.checkedType, kNoType);
  EXPECT_EQ(b.symbol, kNoSymbol);
  EXPECT_EQ(b.checkFlags, 0);
  expectSameTree(a.child1, b.child1);
  expectSameTree(a.child2, b.child2);
  expectSameTree(a.child3, b.child3);
  expectSameTree(a.child4, b.child4);
  // Equal counts are needed before the runs are walked in step; a failed ASSERT leaves just this
  // level of the recursion.
  ASSERT_EQ(a.listCount, b.listCount);
  ASSERT_EQ(a.list2Count, b.list2Count);
  for (int64_t i = 0; i < a.listCount; ++i) {
    expectSameTree(childAt(a.listStart, i), childAt(b.listStart, i));
  }
  for (int64_t i = 0; i < a.list2Count; ++i) {
    expectSameTree(childAt(a.list2Start, i), childAt(b.list2Start, i));
  }
}

TEST(GenericFunctions, CloneTreeCopiesEverythingButTheAnnotations) {
  ASSERT_EQ(
      checkSource("[T a와 T[3] b를 ... 섞기(T)]는 -> T 결과 { 정적 정수 합 = 0. T c = a + b[1]. "
                  "a > 0 이면 { 쓰기(\"x{a}\"). } 아니면 { 반환 오류(1). } "
                  "반복 (정수 i = 0 : i < 3 : i += 1) { c -= (i로 T). } c를 b에 넣다. 반환 c. }\n"
                  "[시작하기]는 -> 정수 { 반환 0. }"),
      "");
  NodeId decl = genericFunctionDecl("섞기");
  ASSERT_NE(decl, kNoNode);
  NodeId copy = cloneTree(decl);
  expectSameTree(decl, copy);
  EXPECT_EQ(cloneTree(kNoNode), kNoNode);
}

}  // namespace
}  // namespace sop::test
