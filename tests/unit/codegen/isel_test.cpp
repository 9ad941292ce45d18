// Instruction selection rules, on functions built by hand and decoded by llvm-objdump.
#include <regex>
#include "isel_fixture.h"

namespace sop::testing {
namespace {

class Isel : public CodegenTest {
 protected:
  // if (p0 <name> p1) return 1 else return 2, on parameters of type t.
  int64_t compareAndBranch(const char* fname, TypeId t, const char* name) {
    int64_t f = begin(fname, {t, t}, kInteger);
    Temp x = param(0);
    Temp y = param(1);
    Temp c = emitCompare(operationNamed(name), x, y, t);
    const char* yes = newLabel("참");
    const char* no = newLabel("거짓");
    emitBranch(c, yes, no);
    emitLabel(yes);
    emitReturn(emitConst(kInteger, 1));
    emitLabel(no);
    emitReturn(emitConst(kInteger, 2));
    end();
    return f;
  }

  // The lines from the first one that starts with `first`, `count` of them.
  static std::string linesFrom(const std::string& code, const std::string& first, int count) {
    size_t at = code.find(first);
    if (at == std::string::npos) return "(없음: " + first + ")";
    // The first hit may lie inside a line. The search is then repeated with a newline in front,
    // and the + 1 steps over that newline to the start of the line.
    if (at > 0 && code[at - 1] != '\n') at = code.find("\n" + first) + 1;
    size_t end = at;
    // Each pass moves end just past one newline, so the result consists of whole lines and keeps
    // the final newline that the expected strings also carry.
    for (int i = 0; i < count && end != std::string::npos; i++) end = code.find('\n', end) + 1;
    return code.substr(at, end - at);
  }

  // Only the mnemonics, one per line: jump targets differ with the code around them.
  static std::string mnemonics(const std::string& lines) {
    std::string out;
    size_t pos = 0;
    while (pos < lines.size()) {
      size_t eol = lines.find('\n', pos);
      std::string line = lines.substr(pos, eol - pos);
      // An instruction without operands, such as cqo, has no space; find then gives npos and
      // substr keeps the whole line.
      out += line.substr(0, line.find(' ')) + "\n";
      pos = eol + 1;
    }
    return out;
  }
};

// With the true block right after the branch, one inverted jcc goes to the false block.
TEST_F(Isel, IntegerCompareFusesWithTheBranch) {
  std::string code = generate(compareAndBranch("정수비교", kInteger, "lt"));
  EXPECT_EQ(mnemonics(linesFrom(code, "cmp ", 3)), "cmp\njge\nmov\n") << code;
  EXPECT_EQ(code.find("set"), std::string::npos) << code;
  EXPECT_EQ(code.find("jmp"), std::string::npos) << code;
}

TEST_F(Isel, FloatCompareBranchesOnTheFlags) {
  std::string code = generate(compareAndBranch("실수비교", kReal, "flt"));
  // flt compares the operands swapped and asks "above"; inverted, "below or equal" (also
  // taken for an unordered pair) goes to the false block.
  EXPECT_EQ(mnemonics(linesFrom(code, "ucomisd", 3)), "ucomisd\njbe\nmov\n") << code;
  EXPECT_NE(code.find("ucomisd xmm5, xmm4\n"), std::string::npos) << code;
  EXPECT_EQ(code.find("set"), std::string::npos) << code;
  // Equal means ZF set and PF clear: parity first, then not-equal, both to the false block.
  code = generate(compareAndBranch("실수같음", kShortReal, "feq"));
  EXPECT_EQ(mnemonics(linesFrom(code, "ucomiss", 4)), "ucomiss\njp\njne\nmov\n") << code;
}

// Without a branch right after it, a float comparison makes a 0/1 value.
TEST_F(Isel, FloatCompareValue) {
  int64_t f = begin("실수값", {kShortReal, kShortReal}, kInteger);
  Temp c = emitCompare(IrOperation::Feq, param(0), param(1), kShortReal);
  emitReturn(emitConvert(kInteger, IrOperation::Zext, c));
  end();
  std::string code = generate(f);
  EXPECT_EQ(mnemonics(linesFrom(code, "ucomiss", 6)), "ucomiss\nsete\nsetnp\nmovzx\nmovzx\nand\n")
      << code;
}

TEST_F(Isel, CopyMemoryUnrollsUpTo128BytesAndLoopsBeyond) {
  TypeId ref = referenceTo(kVoid);
  struct Case {
    int64_t bytes;
    const char* body;
  };
  // The destination is in r10 and the source in r11 (their parameters' registers). Unrolled
  // copies use those registers as they are: 8-byte pieces, then at most one 4-, 2- and 1-byte
  // piece each.
  const Case cases[] = {
      {1, "movzx rax, byte ptr [r11]\nmov byte ptr [r10], al\n"},
      {7,
       "mov eax, dword ptr [r11]\nmov dword ptr [r10], eax\n"
       "movzx rax, word ptr [r11 + 4]\nmov word ptr [r10 + 4], ax\n"
       "movzx rax, byte ptr [r11 + 6]\nmov byte ptr [r10 + 6], al\n"},
      {16,
       "mov rax, qword ptr [r11]\nmov qword ptr [r10], rax\n"
       "mov rax, qword ptr [r11 + 8]\nmov qword ptr [r10 + 8], rax\n"},
      {13,
       "mov rax, qword ptr [r11]\nmov qword ptr [r10], rax\n"
       "mov eax, dword ptr [r11 + 8]\nmov dword ptr [r10 + 8], eax\n"
       "movzx rax, byte ptr [r11 + 12]\nmov byte ptr [r10 + 12], al\n"},
      {22,
       "mov rax, qword ptr [r11]\nmov qword ptr [r10], rax\n"
       "mov rax, qword ptr [r11 + 8]\nmov qword ptr [r10 + 8], rax\n"
       "mov eax, dword ptr [r11 + 16]\nmov dword ptr [r10 + 16], eax\n"
       "movzx rax, word ptr [r11 + 20]\nmov word ptr [r10 + 20], ax\n"},
      // 17 words in a loop, no tail; the addresses go to rcx and rdx, which the loop advances.
      {136,
       "mov rcx, r11\nmov rdx, r10\nmov r8d, 17\nmov rax, qword ptr [rcx]\n"
       "mov qword ptr [rdx], rax\nadd rcx, 8\nadd rdx, 8\nsub r8, 1\njne "},
      // 16 words, then 3 bytes after the loop from the advanced pointers.
      {131,
       "mov rcx, r11\nmov rdx, r10\nmov r8d, 16\nmov rax, qword ptr [rcx]\n"
       "mov qword ptr [rdx], rax\nadd rcx, 8\nadd rdx, 8\nsub r8, 1\njne "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    int64_t f = begin(saveText("복사" + std::to_string(c.bytes)), {ref, ref});
    Temp destination = param(0);
    Temp source = param(1);
    emitCopyMemory(destination, source, c.bytes);
    end();
    std::string code = generate(f);
    size_t start = code.find(c.body);
    ASSERT_NE(start, std::string::npos) << code;
    // Nothing else of the copy before or after its body: the function returns right after it.
    std::string after = code.substr(start + std::strlen(c.body));
    if (c.bytes < 128) {
      EXPECT_EQ(code.find("rcx, r11"), std::string::npos) << code;
      EXPECT_EQ(after.rfind("mov eax, 0", 0), 0u) << code;
    }
    if (c.bytes == 136) {
      EXPECT_EQ(code.find("movzx"), std::string::npos) << code;
    }
    if (c.bytes == 131) {
      EXPECT_NE(code.find("movzx rax, word ptr [rcx]\nmov word ptr [rdx], ax\n"
                          "movzx rax, byte ptr [rcx + 2]\nmov byte ptr [rdx + 2], al\nmov eax, 0"),
                std::string::npos)
          << code;
    }
  }
}

TEST_F(Isel, FloatNegationFlipsTheSignBit) {
  for (TypeId t : {kReal, kShortReal}) {
    int64_t f = begin(t == kReal ? "반전64" : "반전32", {t}, t);
    emitReturn(emitNegate(t, param(0)));
    end();
    std::string code = generate(f);
    // The mask from the constant pool, the flip in xmm: nothing through a general register.
    const char* load = t == kReal ? "movsd xmm1, qword ptr [rip" : "movss xmm1, dword ptr [rip";
    EXPECT_NE(code.find(load), std::string::npos) << code;
    EXPECT_TRUE(std::regex_search(code, std::regex("xorps xmm[0-9]+, xmm1\n"))) << code;
    EXPECT_EQ(code.find("movq"), std::string::npos) << code;
    EXPECT_EQ(code.find("movd"), std::string::npos) << code;
  }
}

TEST_F(Isel, DivisionsAndTheirNormalisation) {
  struct Case {
    const char* name;
    TypeId type;
    const char* code;
  };
  const Case cases[] = {
      {"sdiv", kMidInteger, "cqo\nidiv r10\nmovsxd rax, eax\n"},
      {"srem", kInteger, "cqo\nidiv r10\nmov rax, rdx\n"},
      {"udiv", kUnsignedMid, "xor rdx, rdx\ndiv r10\nmov eax, eax\n"},
      {"urem", kUnsignedSmall, "xor rdx, rdx\ndiv r10\nmov rax, rdx\nmovzx rax, al\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t f = begin(saveText(std::string("나눗셈") + c.name), {c.type}, c.type);
    Temp seven = emitConst(c.type, 7);
    emitReturn(emitBinary(c.type, operationNamed(c.name), seven, param(0)));
    end();
    std::string code = generate(f);
    EXPECT_NE(code.find(c.code), std::string::npos) << code;
  }
}

TEST_F(Isel, TruncatesFoldedConstantsForNarrowLocals) {
  EXPECT_EQ(truncConst(300, kSmallInteger), 44);
  EXPECT_EQ(truncConst(200, kSmallInteger), -56);
  EXPECT_EQ(truncConst(200, kUnsignedSmall), 200);
  EXPECT_EQ(truncConst(-1, kUnsignedMid), 4294967295);
  EXPECT_EQ(truncConst(-1, kInteger), -1);
  EXPECT_EQ(truncConst(65535, kShortInteger), -1);

  int64_t f = begin("좁은지역", {}, kSmallInteger);
  SymbolId x = local("x", kSmallInteger);
  storeLocal(x, emitConst(kSmallInteger, 300));
  Temp first = loadLocal(x);
  emitCall(kNoTemp, "받기", kNoTemp, false, kNoType, {first});
  storeLocal(x, emitConst(kSmallInteger, 200));
  emitReturn(loadLocal(x));
  end();
  std::string code = generate(f);
  // x is written again after the call, so it need not survive it: whichever register it
  // takes, both constants go there truncated to the local's width.
  ASSERT_GE(localFacts(x).localIntReg, 0);
  EXPECT_TRUE(std::regex_search(code, std::regex("mov \\w+, 44\n"))) << code;
  EXPECT_TRUE(std::regex_search(code, std::regex("mov \\w+, -56\n"))) << code;
}

// A copy between integer types of one width but another signedness keeps the bits, so the
// register is extended again by the new type; a copy within one type is a plain move.
TEST_F(Isel, CopyToAnotherSignednessExtendsAgain) {
  struct Case {
    TypeId from, to;
    const char* extend;  // "" for none
  };
  const Case cases[] = {
      {kUnsignedSmall, kSmallInteger, "movsx rax, al\n"},
      {kShortInteger, kUnsignedShort, "movzx rax, ax\n"},
      {kMidInteger, kUnsignedMid, "mov eax, eax\n"},
      {kUnsignedMid, kMidInteger, "movsxd rax, eax\n"},
      {kInteger, kUnsignedInteger, ""},
      {kSmallInteger, kChar, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(typeName(c.from) + " -> " + typeName(c.to));
    int64_t f = begin(saveText("복사" + std::to_string(n++)), {c.from}, c.to);
    Temp t = newTemp(c.to);
    emitCopy(t, param(0));
    emitReturn(t);
    end();
    std::string code = generate(f);
    std::string after = linesFrom(code, "mov rax, r10", 2);
    EXPECT_EQ(after, std::string("mov rax, r10\n") + (*c.extend ? c.extend : "mov rsp, rbp\n"))
        << code;
  }
}

TEST_F(Isel, UnsignedToFloatTakesTheHalvingPathForTheTopBit) {
  int64_t f = begin("부호없는변환", {kUnsignedInteger}, kReal);
  emitReturn(emitConvert(kReal, IrOperation::Uitofp, param(0)));
  end();
  std::string code = generate(f);
  EXPECT_EQ(mnemonics(linesFrom(code, "test rax, rax", 12)),
            "test\njl\ncvtsi2sd\njmp\nmov\nmov\nand\nshr\nor\ncvtsi2sd\naddsd\nmovaps\n")
      << code;
  EXPECT_NE(code.find("mov rcx, rax\nmov edx, 1\nand rcx, rdx\nshr rax\nor rax, rcx\n"),
            std::string::npos)
      << code;
  EXPECT_GE(labelOffset(".부호없는변환.u2f2"), 0);
  EXPECT_GE(labelOffset(".부호없는변환.u2f2e"), 0);
}

TEST_F(Isel, CallResultsNarrowerThan64BitsAreExtended) {
  int64_t f = begin("결과넓히기", {}, kInteger);
  Temp u = newTemp(kUnsignedMid);
  emitCall(u, "GetConsoleOutputCP", kNoTemp, true, kNoType, {});
  Temp s = newTemp(kMidInteger);
  emitCall(s, "SetConsoleOutputCP", kNoTemp, true, kNoType, {u});
  emitReturn(emitConvert(kInteger, IrOperation::Sext, s));
  end();
  std::string code = generate(f);
  EXPECT_NE(code.find("call qword ptr [rip]\nmov eax, eax\n"), std::string::npos) << code;
  EXPECT_NE(code.find("call qword ptr [rip]\nmovsxd rax, eax\n"), std::string::npos) << code;
}

TEST_F(Isel, VariadicCalleeGetsFloatsInBothRegisters) {
  TypeId printfType = functionType({kString}, kMidInteger, true);
  int64_t f = begin("가변호출", {kString, kReal});
  Temp format = param(0);
  Temp value = param(1);
  emitCall(kNoTemp, "printf", kNoTemp, true, printfType, {format, value});
  emitCall(kNoTemp, "puts", kNoTemp, true, functionType({kReal}, kMidInteger, false),
           {value, value});
  end();
  std::string code = generate(f);
  std::string first = code.substr(0, code.find("call"));
  EXPECT_NE(first.find("movaps xmm1, xmm6\nmovq rdx, xmm6\n"), std::string::npos) << code;
  std::string second = code.substr(code.find("call") + 4);
  EXPECT_EQ(second.find("rdx"), std::string::npos) << code;  // not variadic: xmm only
}

// Calls between the program's own functions are direct; with hot swap they go through the
// function's table slot, and 교체 rewrites that slot.
TEST_F(Isel, HotSwapCallsThroughTheTable) {
  for (bool swap : {false, true}) {
    hotSwap = swap;
    int64_t f = begin(swap ? "교체있음" : "교체없음", {});
    emitCall(kNoTemp, "대상", kNoTemp, false, kNoType, {});
    emitSwap("대상", emitFunctionAddress(functionType({}, kNoType, false), "다른", false));
    end();
    std::string code = generate(f);
    // A direct call is rel32 (to the next byte while 대상 is not defined here).
    EXPECT_EQ(linesFrom(code, "call", 1).substr(0, 7), swap ? "call qw" : "call 0x") << code;
    EXPECT_NE(code.find("lea rcx, [rip]\nmov qword ptr [rcx], rax\n"), std::string::npos) << code;
  }
  size_t slotFixups = 0;
  for (const Fixup& fx : codeFixups) slotFixups += fx.kind == FixupSwapSlot;
  EXPECT_EQ(slotFixups, 3u);  // one call and both 교체
  hotSwap = false;
}

// Every value the previous instruction left in rax is taken from there, but never across
// a label.
TEST_F(Isel, AccumulatorDoesNotCrossLabels) {
  int64_t f = begin("라벨너머", {}, kInteger);
  Temp v = newTemp(kInteger);
  emitCall(v, "GetTickCount64", kNoTemp, true, kNoType, {});
  const char* next = newLabel("다음");
  emitLabel(next);
  emitReturn(emitBinary(kInteger, IrOperation::Add, v, emitConst(kInteger, 3)));
  end();
  std::string code = generate(f);
  EXPECT_FALSE(tempFacts(v).accTemp);
  ASSERT_GE(tempFacts(v).tempIntReg, 0);
  EXPECT_NE(code.find("lea rax, [r10 + 3]\n"), std::string::npos) << code;
}

}  // namespace
}  // namespace sop::testing

namespace sop::testing {
namespace {

class ThreeAddress : public CodegenTest {};

// An operand already in a register is not copied before add, sub or mul: lea and the
// three-operand imul write the result elsewhere. sub of -2^31 has no lea form (its negation
// does not fit).
TEST_F(ThreeAddress, LeaAndImulLeaveTheOperandInPlace) {
  struct Case {
    const char* op;
    int64_t k;  // the immediate, or 0 for a register operand
    const char* code;
  };
  const Case cases[] = {
      {"add", 5, "lea rax, [r10 + 5]\n"},
      {"sub", 7, "lea rax, [r10 - 7]\n"},
      {"mul", 9, "imul rax, r10, 9\n"},
      {"add", 0, "lea rax, [r10 + r11]\n"},
      {"sub", INT32_MIN, "mov rax, r10\nsub rax, -2147483648\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.k));
    int64_t f = begin(saveText("세주소" + std::to_string(n++)), {kInteger, kInteger}, kInteger);
    Temp b = c.k != 0 ? emitConst(kInteger, c.k) : param(1);
    emitReturn(emitBinary(kInteger, operationNamed(c.op), param(0), b));
    end();
    std::string code = generate(f);
    EXPECT_NE(code.find(c.code), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace sop::testing

namespace sop::testing {
namespace {

class LoopLayout : public CodegenTest {
 protected:
  // for (i = 0; <test(i)>; i += 1) {} return i; in a function of one parameter of type t.
  template <class Test>
  std::string countingLoop(const char* fname, TypeId t, Test test) {
    int64_t f = begin(fname, {t}, kInteger);
    SymbolId i = local("i", kInteger);
    storeLocal(i, emitConst(kInteger, 0));
    const char* head = newLabel("반복");
    const char* body = newLabel("몸");
    const char* done = newLabel("끝");
    emitLabel(head);
    Temp counter = loadLocal(i);
    Temp limit = param(0);
    emitBranch(test(counter, limit), body, done);
    emitLabel(body);
    storeLocal(i, emitBinary(kInteger, IrOperation::Add, loadLocal(i), emitConst(kInteger, 1)));
    emitJump(head);
    emitLabel(done);
    emitReturn(loadLocal(i));
    end();
    return generate(f);
  }
};

// A loop whose test reads locals in registers ends each iteration with the test repeated and
// one conditional branch back to the body; only the entry runs the test at the top.
TEST_F(LoopLayout, TestRepeatedAtTheBottom) {
  std::string code = countingLoop("세기", kInteger, [](Temp i, Temp n) {
    return emitCompare(IrOperation::Lt, i, n, kInteger);
  });
  EXPECT_NE(code.find("cmp r11, r10\njge"), std::string::npos) << code;             // entry
  EXPECT_NE(code.find("add r11, 1\ncmp r11, r10\njl"), std::string::npos) << code;  // bottom
  EXPECT_EQ(code.find("jmp"), std::string::npos) << code;
}

// A test that cannot simply be repeated (here a float comparison, (i 로 실수) < p0) is moved
// after the body: one jump enters the loop at the test, which ends each iteration with one
// conditional branch back to the body.
TEST_F(LoopLayout, FloatTestMovedAfterTheBody) {
  std::string code = countingLoop("실수까지", kReal, [](Temp i, Temp limit) {
    return emitCompare(IrOperation::Flt, emitConvert(kReal, IrOperation::Sitofp, i), limit, kReal);
  });
  // jmp <test>; body: add; test: cvtsi2sd, ucomisd; ja <body>; nothing else branches.
  size_t entry = code.find("jmp");
  ASSERT_NE(entry, std::string::npos) << code;
  EXPECT_EQ(code.find("jmp", entry + 1), std::string::npos) << code;
  size_t add = code.find("add ", entry);
  size_t convert = code.find("cvtsi2sd", entry);
  size_t back = code.find("\nja ", entry);
  EXPECT_TRUE(add < convert && convert < back && back != std::string::npos) << code;
  EXPECT_EQ(code.find("jbe"), std::string::npos) << code;
}

}  // namespace
}  // namespace sop::testing

namespace sop::testing {
namespace {

class CallArguments : public CodegenTest {};

// A value whose one use is the next call's first, second or third argument is computed in that
// argument register; the fourth goes through a register of its own first (r9 may hold another
// argument of the same call).
TEST_F(CallArguments, ComputedInTheirRegister) {
  int64_t f = begin("인자", {kInteger}, kInteger);
  Temp r = newTemp(kInteger);
  Temp a = param(0);
  emitCall(r, "인자", kNoTemp, false, kNoType,
           {emitBinary(kInteger, IrOperation::Sub, a, emitConst(kInteger, 1))});
  emitReturn(r);
  end();
  std::string code = generate(f);
  EXPECT_NE(code.find("lea rcx, [r10 - 1]\ncall"), std::string::npos) << code;

  int64_t g = begin("넷째", {kInteger}, kInteger);
  Temp s = newTemp(kInteger);
  Temp x = param(0);
  std::vector<Temp> args = {x, x, x};
  args.push_back(emitBinary(kInteger, IrOperation::Add, param(0), emitConst(kInteger, 4)));
  emitCall(s, "넷째", kNoTemp, false, kNoType, args);
  emitReturn(s);
  end();
  code = generate(g);
  EXPECT_EQ(code.find("lea r9, "), std::string::npos) << code;
  EXPECT_NE(code.find("mov r9, "), std::string::npos) << code;
}

}  // namespace
}  // namespace sop::testing
