// Frame layout, prologue and epilogue, parameters and calls; the start stub and the .data
// image of generateProgram.
#include <bit>
#include <cstring>

#include "isel_fixture.h"
#include "lexer/diagnostics.h"

namespace sop::testing {
namespace {

class Frame : public CodegenTest {};

TEST_F(Frame, EmptyFunctionHasOnlyTheOutgoingArea) {
  int64_t f = begin("빈", {});
  end();
  EXPECT_EQ(generate(f),
            "push rbp\n"
            "mov rbp, rsp\n"
            "sub rsp, 32\n"
            "mov eax, 0\n"
            "mov rsp, rbp\n"
            "pop rbp\n"
            "ret\n");
  EXPECT_EQ(codegenState.frameSize, 32);
}

// The exact bytes of the frame code: the smallest frame, and one that saves rbx and xmm6.
TEST_F(Frame, PrologueAndEpilogueBytes) {
  auto bytes = [](int64_t from, int64_t to) {
    return std::vector<uint8_t>(codeBuf.data + from, codeBuf.data + to);
  };
  int64_t empty = begin("빈바이트", {});
  end();
  int64_t from = codeLength();
  compile(empty);
  EXPECT_EQ(bytes(from, codeLength()),
            (std::vector<uint8_t>{0x55, 0x48, 0x89, 0xE5,           // push rbp; mov rbp, rsp
                                  0x48, 0x83, 0xEC, 0x20,           // sub rsp, 32
                                  0xB8, 0x00, 0x00, 0x00, 0x00,     // mov eax, 0
                                  0x48, 0x89, 0xEC, 0x5D, 0xC3}));  // mov rsp, rbp; pop; ret

  // An integer and a float both alive across a call: rbx and xmm6 are saved.
  int64_t f = begin("저장바이트", {});
  Temp a = newTemp(kInteger);
  emitCall(a, "정수원천", kNoTemp, false, kNoType, {});
  Temp x = newTemp(kReal);
  emitCall(x, "실수원천", kNoTemp, false, kNoType, {});
  emitCall(kNoTemp, "정수받기", kNoTemp, false, kNoType, {a});
  emitCall(kNoTemp, "실수받기", kNoTemp, false, kNoType, {x});
  end();
  from = codeLength();
  compile(f);
  int64_t to = codeLength();
  ASSERT_EQ(codegenState.savedIntCount, 1);
  ASSERT_EQ(codegenState.savedXmmCount, 1);
  uint32_t n = static_cast<uint32_t>(codegenState.frameSize - 8);
  ASSERT_LE(n, 127u);  // a one-byte immediate
  std::vector<uint8_t> prologue{0x55, 0x48, 0x89, 0xE5,
                                0x53,  // push rbp; mov rbp, rsp; push rbx
                                0x48, 0x83, 0xEC, static_cast<uint8_t>(n),  // sub rsp, frame - 8
                                0x0F, 0x11, 0x75, 0xE8};                    // movups [rbp-24], xmm6
  std::vector<uint8_t> epilogue{0x0F, 0x10, 0x75, 0xE8,                     // movups xmm6, [rbp-24]
                                0x48, 0x8D, 0x65, 0xF8,                     // lea rsp, [rbp-8]
                                0x5B, 0x5D, 0xC3};                          // pop rbx; pop rbp; ret
  ASSERT_GT(to - from, static_cast<int64_t>(prologue.size() + epilogue.size()));
  EXPECT_EQ(bytes(from, from + static_cast<int64_t>(prologue.size())), prologue);
  EXPECT_EQ(bytes(to - static_cast<int64_t>(epilogue.size()), to), epilogue);
}

// Every new page below the stack is touched in order; exactly 4096 remaining bytes need no
// probe.
TEST_F(Frame, LargeFramesProbeEachPage) {
  struct Case {
    int64_t localBytes;  // frame = local + the 32-byte outgoing area
    const char* prologue;
  };
  const Case cases[] = {
      {9968,
       "sub rsp, 4096\nmov qword ptr [rsp], rax\nsub rsp, 4096\nmov qword ptr [rsp], rax\n"
       "sub rsp, 1808\nmov eax, 0\n"},
      {4064, "sub rsp, 4096\nmov eax, 0\n"},
      {4080, "sub rsp, 4096\nmov qword ptr [rsp], rax\nsub rsp, 16\nmov eax, 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localBytes);
    int64_t f = begin(saveText("큰틀" + std::to_string(c.localBytes)), {});
    local("큰배열", arrayOf(kChar, c.localBytes));
    end();
    std::string code = generate(f);
    EXPECT_EQ(code.substr(0, 22 + std::strlen(c.prologue)),
              std::string("push rbp\nmov rbp, rsp\n") + c.prologue);
    EXPECT_EQ(codegenState.frameSize, c.localBytes + 32);
  }
}

TEST_F(Frame, LocalsAreRoundedAndAligned) {
  TypeId pair = newStruct("쌍", false);
  layoutStruct(pair, {addField("a", kInteger), addField("b", kInteger)});
  int64_t f = begin("지역들", {kInteger});
  SymbolId small = local("작은", kBool);
  SymbolId wide = local("넓은", pair);
  SymbolId odd = local("홀수", arrayOf(kChar, 3));
  end();
  compile(f);
  EXPECT_EQ(localFacts(params_[0]).frameOffset, 16);
  EXPECT_EQ(localFacts(small).frameOffset, -8);  // a 1-byte local takes 8 bytes
  EXPECT_EQ(localFacts(wide).frameOffset, -32);  // 16 bytes on a 16-byte boundary
  EXPECT_EQ(localFacts(odd).frameOffset, -40);
  EXPECT_EQ(codegenState.frameSize, 48 + 32);
}

// The fifth parameter is the caller's stack argument at rbp + 48; the fifth argument of a
// call is stored at rsp + 32.
TEST_F(Frame, FifthParameterAndArgumentLiveOnTheStack) {
  int64_t f = begin("다섯", {kInteger, kInteger, kInteger, kInteger, kInteger}, kInteger);
  std::vector<Temp> args;
  for (int i = 4; i >= 0; i--) args.insert(args.begin(), param(i));
  Temp r = newTemp(kInteger);
  emitCall(r, "다섯", kNoTemp, false, kNoType, args);
  emitReturn(r);
  end();
  std::string code = generate(f);
  EXPECT_NE(code.find("mov rsi, qword ptr [rbp + 48]\n"), std::string::npos) << code;
  EXPECT_NE(code.find("mov qword ptr [rsp + 32], rsi\n"), std::string::npos) << code;
  // Register parameters go straight to their registers; the fourth stays in r9.
  EXPECT_NE(code.find("mov r10, rcx\nmov r11, rdx\nmov rbx, r8\n"), std::string::npos) << code;
}

// A variadic function stores all four argument registers in their home slots, so that they
// and the stack arguments are one array; 가변인자 n reads word paramCount + n of it.
TEST_F(Frame, VariadicFunctionsHomeTheirRegisters) {
  int64_t f = begin("가변", {kInteger, kReal}, kInteger, true);
  emitReturn(emitVarArg(param(0)));
  end();
  std::string code = generate(f);
  EXPECT_NE(code.find("mov qword ptr [rbp + 16], rcx\n"
                      "movsd qword ptr [rbp + 24], xmm1\n"
                      "mov qword ptr [rbp + 32], r8\n"
                      "mov qword ptr [rbp + 40], r9\n"),
            std::string::npos)
      << code;
  EXPECT_NE(code.find("mov edx, 8\nimul rax, rdx\nlea rcx, [rbp + 32]\nadd rax, rcx\n"
                      "mov rax, qword ptr [rax]\n"),
            std::string::npos)
      << code;
}

// Returns: floats in xmm0, folded constants straight into rax, nothing as 0.
TEST_F(Frame, EveryReturnRepeatsTheEpilogue) {
  int64_t f = begin("반환들", {kBool}, kReal);
  SymbolId x = local("x", kReal);
  storeLocal(x, emitFloatConst(kReal, 0x3FF8000000000000));
  const char* yes = newLabel("참");
  const char* no = newLabel("거짓");
  emitBranch(param(0), yes, no);
  emitLabel(yes);
  emitReturn(loadLocal(x));
  emitLabel(no);
  emitReturn(loadLocal(x));
  end();
  std::string code = generate(f);
  size_t epilogues = 0;
  for (size_t at = code.find("pop rbp\nret\n"); at != std::string::npos;
       at = code.find("pop rbp\nret\n", at + 1))
    epilogues++;
  EXPECT_EQ(epilogues, 3u) << code;
  EXPECT_NE(code.find("movaps xmm0, xmm5\nmov rsp, rbp\n"), std::string::npos) << code;
}

// Control never runs off the end of a function, even one whose list lacks the final 반환.
TEST_F(Frame, MissingFinalReturnStillReturns) {
  int64_t f = begin("끝없음", {});
  emitConst(kInteger, 5);
  endFunction();
  std::string code = generate(f);
  EXPECT_EQ(code.substr(code.size() - 12), "pop rbp\nret\n") << code;
}

class Program : public ProgramTest {};

TEST_F(Program, StubComesFirstAndPassesArguments) {
  // 시작하기(중간정수 argc, 문자열 참조 argv) -> 중간정수
  beginProgram(kMidInteger, {kMidInteger, referenceTo(kString)});
  emitReturn(param(0));
  end();
  generateProgram();
  EXPECT_EQ(labelOffset(entryLabel), 0);
  EXPECT_EQ(codeBuf.data[0], 0x55);  // push rbp
  const IrFunction& stub = irModule().functions.back();
  EXPECT_STREQ(stub.name, "__솝_시작");
  EXPECT_EQ(stub.maxCallArgs, 8);
  bool truncated = false, zeroExtended = false;
  for (const IrInstr& in : stub.instrs) {
    if (in.op != IrOp::변환) continue;
    if (in.operation == IrOperation::Trunc && stub.tempTypes[in.dest] == kMidInteger)
      truncated = true;
    if (in.operation == IrOperation::Zext && stub.tempTypes[in.dest] == kUnsignedMid)
      zeroExtended = true;
  }
  EXPECT_TRUE(truncated);
  EXPECT_TRUE(zeroExtended);
  // The seven start-stub imports, after the module's (the harness's CommandLineToArgvW).
  ASSERT_EQ(importCatalogue.importNames.size(), 8u);
  EXPECT_STREQ(importCatalogue.importNames[1], "GetConsoleOutputCP");
  EXPECT_STREQ(importCatalogue.importNames[7], "ExitProcess");
}

// A 시작하기 without parameters never sees the command line: the stub neither takes nor
// splits it, so neither the splitting routine nor the conversion's imports are in the image.
TEST_F(Program, EntryWithoutParametersOrResult) {
  beginProgram(kNoType);
  end();
  generateProgram();
  const IrFunction& stub = irModule().functions.back();
  std::vector<std::string> calls;
  for (const IrInstr& in : stub.instrs) {
    if (in.op != IrOp::호출) continue;
    calls.push_back(in.name);
    if (std::strcmp(in.name, "시작하기") == 0) {
      EXPECT_EQ(in.argCount, 0);
      EXPECT_EQ(in.dest, kNoTemp);
    }
  }
  const std::vector<std::string> expected = {
      "__솝_예외설치",   "GetConsoleOutputCP", "SetConsoleOutputCP", "시작하기",
      "__솝_출력비우기", "SetConsoleOutputCP", "ExitProcess"};
  EXPECT_EQ(calls, expected);
  EXPECT_LT(labelOffset("__솝_명령줄나누기"), 0);
  EXPECT_EQ(importIndex("GetCommandLineW"), -1);
  EXPECT_EQ(importIndex("CommandLineToArgvW"), -1);  // the harness's splitting routine's
  EXPECT_GE(importIndex("ExitProcess"), 0);
}

TEST_F(Program, GlobalsAndTheSwapTable) {
  hotSwap = true;
  SymbolId flag = variable("깃발", kBool, StorageClass::Global);
  symbolAt(flag).initKind = kInitInteger;
  symbolAt(flag).initValue = 1;
  SymbolId count = variable("개수", kInteger, StorageClass::Global);
  symbolAt(count).initKind = kInitInteger;
  symbolAt(count).initValue = -2;
  SymbolId mid = variable("중간", kMidInteger, StorageClass::Static);
  symbolAt(mid).initKind = kInitInteger;
  symbolAt(mid).initValue = 0x11223344;
  SymbolId half = variable("반", kShortReal, StorageClass::Global);
  symbolAt(half).initKind = kInitFloat;
  symbolAt(half).initValue = std::bit_cast<int64_t>(1.5);
  SymbolId text = variable("글", kString, StorageClass::Global);
  symbolAt(text).initKind = kInitString;
  symbolAt(text).initValue = internString("안녕");
  SymbolId none = variable("빈칸", arrayOf(kChar, 3), StorageClass::Global);
  irModule().globals = {flag, count, mid, half, text, none};
  beginProgram();  // three functions: the two runtime routines and 시작하기
  emitReturn(emitConst(kInteger, 0));
  end();
  generateProgram();
  hotSwap = false;

  EXPECT_EQ(globalOffsets["깃발"], 0);
  EXPECT_EQ(globalOffsets["개수"], 8);
  EXPECT_EQ(globalOffsets["중간"], 16);
  EXPECT_EQ(globalOffsets["반"], 20);
  EXPECT_EQ(globalOffsets["글"], 24);
  const uint8_t expected[] = {1,    0,    0,    0,    0,    0,    0,    0,     // 깃발, padding
                              0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 개수
                              0x44, 0x33, 0x22, 0x11,                          // 중간
                              0x00, 0x00, 0xC0, 0x3F,                          // 1.5f
                              0,    0,    0,    0,    0,    0,    0,    0};    // 글 (fixup)
  ASSERT_GE(dataBuf.length, static_cast<int64_t>(sizeof expected));
  EXPECT_EQ(std::memcmp(dataBuf.data, expected, sizeof expected), 0);

  // Five slots right after the last global with a value, the start stub's first; the global
  // without one (빈칸) lies behind them, in the zero tail that is not in the file.
  EXPECT_EQ(swapSlotOffsets["__솝_시작"], 32);
  EXPECT_EQ(swapSlotOffsets["__솝_예외설치"], 40);
  EXPECT_EQ(swapSlotOffsets["시작하기"], 64);
  EXPECT_EQ(dataBuf.length, 72);
  EXPECT_EQ(globalOffsets["빈칸"], 72);
  EXPECT_EQ(dataZeroLength, 3);
  ASSERT_EQ(dataFixups.size(), 6u);
  EXPECT_EQ(dataFixups[0].kind, FixupString);
  EXPECT_EQ(dataFixups[0].position, 24);
  EXPECT_EQ(dataFixups[1].kind, FixupSwapEntry);
  EXPECT_STREQ(dataFixups[1].name, "__솝_시작");
}

// A function address is the code address, patched once every function is in place.
TEST_F(Program, FunctionAddressesArePatched) {
  beginProgram();
  TypeId fnType = functionType({}, kInteger, false);
  Temp f = emitFunctionAddress(fnType, "__솝_출력비우기", false);
  Temp r = newTemp(kInteger);
  emitCall(r, nullptr, f, false, fnType, {});
  emitReturn(r);
  end();
  generateProgram();
  int found = 0;
  for (const Fixup& fx : codeFixups) {
    if (fx.kind != FixupFunction) continue;
    found++;
    int32_t rel;
    std::memcpy(&rel, codeBuf.data + fx.position, 4);
    EXPECT_EQ(fx.position + 4 + rel, labelOffset("__솝_출력비우기"));
  }
  EXPECT_EQ(found, 1);
}

TEST_F(Program, MissingFunctionLabelIsAnInternalError) {
  beginProgram();
  Temp f = emitFunctionAddress(functionType({}, kNoType, false), "없는함수", false);
  emitCall(kNoTemp, nullptr, f, false, kNoType, {});
  end();
  try {
    generateProgram();
    FAIL() << "no error";
  } catch (const FatalExit& e) {
    EXPECT_EQ(e.exitCode, 2);
    EXPECT_EQ(e.text, "내부 오류: 함수 라벨 없음: 없는함수\n");
  }
}

}  // namespace
}  // namespace sop::testing
