// Shared set-up of the code-generation tests: IR functions built by hand with the IR
// builder, generated into codeBuf, and read back as Intel-syntax assembly through LLVM's
// disassembler; whole programs written as executables and run under Wine.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/symbols.h"
#include "checker/types.h"
#include "codegen/codegen.h"
#include "codegen/encoder.h"
#include "image/imports.h"
#include "image/pe_writer.h"
#include "image/program.h"
#include "ir/ir.h"
#include "lexer/diagnostics.h"
#include "platform/fresh_start.h"
#include "platform/settings.h"
#include "platform/text_arena.h"
#include "test_tools.h"

namespace sop::testing {

using tools::runCommand;

// The operation whose dump word is `word`, so that tables of cases can name operations as the
// dump prints them; a word that names none fails the test.
inline IrOperation operationNamed(const char* word) {
  for (int64_t i = 1; i <= kIrOperationCount; i++) {
    auto op = static_cast<IrOperation>(i);
    if (std::string(irOperationName(op)) == word) return op;
  }
  ADD_FAILURE() << "no operation is named " << word;
  return IrOperation::None;
}

// A scratch directory for one test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/sop-codegen-XXXXXX";
    char* made = mkdtemp(pattern);
    if (made)
      path_ = made;
    else
      ADD_FAILURE() << "no scratch directory under /tmp";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The instructions of codeBuf[from, to), one per line, as llvm-objdump prints them in Intel
// syntax, with addresses relative to `from` and without symbol annotations.
inline std::string disassemble(int64_t from, int64_t to) {
  if (!tools::found(tools::llvmObjcopy) || !tools::found(tools::llvmObjdump)) {
    ADD_FAILURE() << "llvm-objcopy and llvm-objdump are needed to read the code back";
    return "";
  }
  ScratchDir dir;
  std::string bin = dir / "code.bin", obj = dir / "code.o";
  std::ofstream(bin, std::ios::binary)
      .write(reinterpret_cast<const char*>(codeBuf.data + from), to - from);
  std::string listing = runCommand(std::string(tools::llvmObjcopy) + " -I binary -O elf64-x86-64 " +
                                   bin + " " + obj + " && " + tools::llvmObjdump +
                                   " -D -z -j .data -M intel "
                                   "--no-show-raw-insn " +
                                   obj);
  std::string text;
  size_t pos = 0;
  bool inCode = false;
  while (pos < listing.size()) {
    size_t eol = listing.find('\n', pos);
    if (eol == std::string::npos) eol = listing.size();
    std::string line = listing.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.find("<_binary_") != std::string::npos && line.back() == ':') {
      inCode = true;
      continue;
    }
    size_t colon = line.find(':');
    if (!inCode || colon == std::string::npos || line.find('\t') == std::string::npos) continue;
    std::string insn = line.substr(colon + 1);
    for (const char* note : {" <", " #"}) {
      size_t at = insn.find(note);
      if (at != std::string::npos) insn.erase(at);
    }
    std::string clean;
    for (char c : insn) {
      bool space = c == '\t' || c == ' ';
      if (!space)
        clean += c;
      else if (!clean.empty() && clean.back() != ' ')
        clean += ' ';
    }
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    if (!clean.empty()) text += clean + "\n";
  }
  return text;
}

// Patches the jumps whose labels are defined, leaving calls to functions that are not part
// of the test at rel32 0.
inline void patchKnownLabels() {
  for (const Fixup& f : labelFixups) {
    int64_t target = labelOffset(f.name);
    if (target >= 0) patchU32(codeBuf, f.position, static_cast<uint64_t>(target - f.position - 4));
  }
}

class CodegenTest : public ::testing::Test {
 protected:
  void SetUp() override { resetCompilerState(); }

  SymbolId variable(const char* name, TypeId type, StorageClass storage) {
    SymbolId s = newSymbol(SymbolKind::Variable, name, type);
    symbolAt(s).storage = storage;
    return s;
  }

  // Begins function `name` with parameters of the given types (named p0, p1, ...) and makes
  // it current; returns its index. The parameter symbols are params_.
  int64_t begin(const char* name, std::vector<TypeId> paramTypes, TypeId ret = kNoType,
                bool variadic = false) {
    TypeId type = functionType(paramTypes, ret, variadic);
    SymbolId f = newSymbol(SymbolKind::Function, name, type);
    symbolAt(f).paramCount = static_cast<int64_t>(paramTypes.size());
    int64_t index = beginFunction(f, name);
    IrFunction& fn = currentFunction();
    params_.clear();
    for (size_t i = 0; i < paramTypes.size(); i++) {
      std::string pname = "p" + std::to_string(i);
      SymbolId p = variable(saveText(pname), paramTypes[i], StorageClass::Param);
      params_.push_back(p);
      fn.locals.push_back(p);
    }
    fn.paramCount = static_cast<int64_t>(paramTypes.size());
    fn.returnType = ret;
    fn.isVariadic = variadic;
    return index;
  }

  SymbolId local(const char* name, TypeId type) {
    SymbolId s = variable(name, type, StorageClass::Local);
    currentFunction().locals.push_back(s);
    return s;
  }

  // The value of parameter i (지역주소 + 적재).
  Temp param(int64_t i) {
    SymbolId p = params_[i];
    TypeId t = symbolAt(p).type;
    return emitLoad(t, emitLocalAddress(referenceTo(t), p));
  }

  Temp loadLocal(SymbolId l) {
    TypeId t = symbolAt(l).type;
    return emitLoad(t, emitLocalAddress(referenceTo(t), l));
  }

  void storeLocal(SymbolId l, Temp v) {
    TypeId t = symbolAt(l).type;
    emitStore(emitLocalAddress(referenceTo(t), l), v, t);
  }

  // Ends the current function with its trailing 반환.
  void end() {
    emitReturn(kNoTemp);
    endFunction();
  }

  // Generates function `index`; the tables of codegenState then describe it.
  void compile(int64_t index) {
    sizeSymbolTables(symbolCount());
    try {
      generateFunction(irModule().functions[index]);
    } catch (const FatalExit& e) {
      ADD_FAILURE() << e.text;
    }
  }

  // Generates function `index` and returns its code as assembly text.
  std::string generate(int64_t index) {
    int64_t from = codeLength();
    compile(index);
    int64_t to = codeLength();
    patchKnownLabels();
    return disassemble(from, to);
  }

  std::vector<SymbolId> params_;
};

// A whole program: the three runtime routines the start stub calls (the crash handler and
// the flush empty here, the command-line split handed to CommandLineToArgvW, whose rules the
// library's follows), a 시작하기 of the given type whose body the caller builds, and the
// writing and running of the result.
class ProgramTest : public CodegenTest {
 protected:
  // Adds the runtime routines and begins 시작하기 returning `ret`.
  int64_t beginProgram(TypeId ret = kInteger, std::vector<TypeId> params = {}) {
    for (const char* routine : {"__솝_예외설치", "__솝_출력비우기"}) {
      begin(routine, {});
      end();
    }
    std::vector<TypeId> splitParams{kVoidRef, referenceTo(kMidInteger)};
    importFunction("CommandLineToArgvW", splitParams, kVoidRef);
    begin("__솝_명령줄나누기", splitParams, kVoidRef);
    Temp words = newTemp(kVoidRef);
    emitCall(words, "CommandLineToArgvW", kNoTemp, true, kNoType, {param(0), param(1)});
    emitReturn(words);
    end();
    int64_t index = begin("시작하기", params, ret);
    irModule().entrySymbol = currentFunction().symbol;
    return index;
  }

  // Declares an imported function for the module's externs.
  SymbolId importFunction(const char* name, std::vector<TypeId> params, TypeId ret,
                          bool variadic = false) {
    SymbolId s = newSymbol(SymbolKind::Function, name, functionType(params, ret, variadic));
    symbolAt(s).importName = name;
    symbolAt(s).isExternal = 1;
    IrModule& m = irModule();
    m.externIndex.emplace(name, static_cast<int64_t>(m.externs.size()));
    m.externs.push_back(s);
    return s;
  }

  struct RunResult {
    int exitCode;
    std::string output;
  };

  // generateProgram, writeImage, and a run under Wine with the given arguments.
  RunResult buildAndRun(const std::string& args = "") {
    std::string exe = dir_ / "prog.exe";
    try {
      generateProgram();
      EXPECT_TRUE(writeImage(exe));
    } catch (const FatalExit& e) {
      ADD_FAILURE() << e.text;
      return RunResult{-1, e.text};
    }
    RunResult r;
    r.output = tools::runUnderWine(exe + " " + args, &r.exitCode);
    return r;
  }

  ScratchDir dir_;
};

}  // namespace sop::testing
