// The process entry function "__솝_시작", built as ordinary IR and compiled like any other
// function. Its instruction sequence is fixed:
//
//   __솝_예외설치()                          crash handler first of all
//   oldCp = GetConsoleOutputCP(); SetConsoleOutputCP(65001)
//   when 시작하기 takes (argc, argv):
//     argvW = __솝_명령줄나누기(GetCommandLineW(), &argc)   (the rules of CommandLineToArgvW,
//                                                        without loading shell32.dll)
//     argv = HeapAlloc(GetProcessHeap(), 0, (argc + 1) * 8)
//     for i < argc: argv[i] = UTF-8 copy of argvW[i]    (WideCharToMultiByte twice)
//     argv[argc] = 0
//   code = 시작하기(argc, argv) or 시작하기()
//   __솝_출력비우기(); SetConsoleOutputCP(oldCp); ExitProcess(code)
//
// A 시작하기 without parameters never sees the command line, so the stub does not split it:
// the splitting routine and the conversion loop are then neither run nor emitted.
#include "image/imports.h"
#include "image/pe_writer.h"
#include "image/program.h"
#include "lexer/diagnostics.h"

namespace sop {

namespace {

constexpr int64_t kUtf8CodePage = 65001;

// The library routines the stub calls, which an executable needs whatever 시작하기 calls.
constexpr const char* kInstallCrashHandler = "__솝_예외설치";
constexpr const char* kSplitCommandLine = "__솝_명령줄나누기";
constexpr const char* kFlushOutput = "__솝_출력비우기";
constexpr const char* kStubCallees[] = {kInstallCrashHandler, kFlushOutput, kSplitCommandLine};

// 시작하기(argc, argv) rather than 시작하기().
bool entryTakesArguments(const Symbol& entry) { return entry.paramCount == 2; }

Temp externalCall(TypeId resultType, const char* name, const std::vector<Temp>& args) {
  Temp dest = resultType >= 0 ? newTemp(resultType) : kNoTemp;
  emitCall(dest, name, kNoTemp, true, kNoType, args);
  return dest;
}

void internalCall(const char* name, const std::vector<Temp>& args) {
  emitCall(kNoTemp, name, kNoTemp, false, kNoType, args);
}

Temp u32(int64_t v) { return emitConst(kUnsignedMid, v); }

// WideCharToMultiByte(65001, 0, wide, -1, out, outSize, null, null): the UTF-8 length of a
// NUL-terminated wide string with its NUL (out null), or the conversion into out.
Temp wideToUtf8(Temp wide, Temp out, Temp outSize, Temp null) {
  Temp codePage = u32(kUtf8CodePage);
  Temp flags = u32(0);
  Temp wholeString = emitConst(kMidInteger, -1);
  if (outSize < 0) outSize = emitConst(kMidInteger, 0);
  return externalCall(kMidInteger, "WideCharToMultiByte",
                      {codePage, flags, wide, wholeString, out, outSize, null, null});
}

// The command line as UTF-8 argv: (argc, argv) for a 시작하기 that declares two parameters.
std::vector<Temp> commandLineArguments(const Symbol& entry, SymbolId argcLocal) {
  TypeId voidRefRef = referenceTo(kVoidRef);
  Temp cmdLine = externalCall(kVoidRef, "GetCommandLineW", {});
  Temp argcAddr = emitLocalAddress(referenceTo(kMidInteger), argcLocal);
  Temp argvW = newTemp(kVoidRef);
  emitCall(argvW, kSplitCommandLine, kNoTemp, false, kNoType, {cmdLine, argcAddr});
  Temp argc = emitConvert(kInteger, IrOperation::Sext, emitLoad(kMidInteger, argcAddr));
  Temp count = emitBinary(kInteger, IrOperation::Add, argc, emitConst(kInteger, 1));
  Temp bytes = emitBinary(kInteger, IrOperation::Mul, count, emitConst(kInteger, 8));
  Temp heap = externalCall(kVoidRef, "GetProcessHeap", {});
  Temp argv = externalCall(kVoidRef, "HeapAlloc", {heap, u32(0), bytes});
  Temp i = emitConst(kInteger, 0);

  const char* loop = newLabel("루프");
  const char* body = newLabel("몸");
  const char* end = newLabel("끝");
  emitLabel(loop);
  emitBranch(emitCompare(IrOperation::Lt, i, argc, kInteger), body, end);

  emitLabel(body);
  Temp w = emitLoad(kVoidRef, emitElementAddress(voidRefRef, argvW, i, 8));
  Temp null = emitConst(kVoidRef, 0);
  Temp len = wideToUtf8(w, null, kNoTemp, null);
  Temp len64 = emitConvert(kInteger, IrOperation::Sext, len);
  Temp buf = externalCall(kVoidRef, "HeapAlloc", {heap, u32(0), len64});
  wideToUtf8(w, buf, len, null);
  emitStore(emitElementAddress(voidRefRef, argv, i, 8), buf, kVoidRef);
  Temp next = emitBinary(kInteger, IrOperation::Add, i, emitConst(kInteger, 1));
  emitCopy(i, next);  // the loop counter temp is written again
  emitJump(loop);

  emitLabel(end);
  Temp last = emitElementAddress(voidRefRef, argv, argc, 8);
  emitStore(last, emitConst(kVoidRef, 0), kVoidRef);

  TypeId first = paramTypeOf(entry.type, 0);
  if (typeBits(first) != 64) argc = emitConvert(first, IrOperation::Trunc, argc);
  return {argc, argv};
}

// The exit code: the low 32 bits of 시작하기's result, or 0.
Temp callEntry(const Symbol& entry, const std::vector<Temp>& args) {
  TypeId returnType = typeAt(entry.type).returnType;
  if (returnType < 0) {
    internalCall(entry.name, args);
    return u32(0);
  }
  Temp r = newTemp(returnType);
  emitCall(r, entry.name, kNoTemp, false, kNoType, args);
  return emitConvert(kUnsignedMid,
                     typeBits(returnType) > 32 ? IrOperation::Trunc : IrOperation::Zext, r);
}

}  // namespace

// The split routine only for a 시작하기 that takes the command line.
std::span<const char* const> startStubCallees() {
  SymbolId entry = symbolTable.entryFunction;
  bool split = entry >= 0 && entryTakesArguments(symbolAt(entry));
  return std::span<const char* const>(kStubCallees).first(split ? 3 : 2);
}

int64_t buildStartStub() {
  IrModule& m = irModule();
  if (m.entrySymbol < 0) internalError("시작하기 함수가 없습니다");
  const Symbol entry = symbolAt(m.entrySymbol);
  bool takesArguments = entryTakesArguments(entry);
  SymbolId argcLocal = kNoSymbol;
  if (takesArguments) {
    argcLocal = newSymbol(SymbolKind::Variable, "argc", kMidInteger);
    symbolAt(argcLocal).storage = StorageClass::Local;
  }
  int64_t index = beginFunction(kNoSymbol, entryLabel);
  if (takesArguments) currentFunction().locals.push_back(argcLocal);

  internalCall(kInstallCrashHandler, {});
  Temp oldCp = externalCall(kUnsignedMid, "GetConsoleOutputCP", {});
  externalCall(kMidInteger, "SetConsoleOutputCP", {u32(kUtf8CodePage)});
  std::vector<Temp> args;
  if (takesArguments) args = commandLineArguments(entry, argcLocal);
  Temp code = callEntry(entry, args);
  internalCall(kFlushOutput, {});
  externalCall(kMidInteger, "SetConsoleOutputCP", {oldCp});
  externalCall(kNoType, "ExitProcess", {code});
  emitReturn(kNoTemp);
  endFunction();
  return index;
}

}  // namespace sop
