// The code generator's entry point: imports, the process entry function, the machine code of
// every function, the jumps and calls between them, and the `.data` image. The image writer
// (pe_writer.h) then resolves the remaining fixups and writes the file.
#pragma once
#include <span>

#include "ir/ir.h"

namespace sop {

// Generates the whole program from the lowered module (irModule()). Afterwards codeBuf,
// labelTable, codeFixups, dataBuf, dataFixups, globalOffsets, swapSlotOffsets and the import
// catalogue (what the emitted code calls) are ready for writeImage, and the module holds the
// entry function as its last function.
void generateProgram();

// What a program generated one function at a time lowered, and the time its code generation
// took of the whole (lowering and generation interleave).
struct StreamedCounts {
  int64_t functions = 0;
  int64_t instructions = 0;
  double codegenMs = 0;
};
// The same program as lowerNeededFunctions and generateProgram make, built one function at a
// time: each is lowered, inlined, generated and freed before the next, so only the largest
// function's IR is held besides the inlinable ones. The code is put into declaration order
// at the end. False where only lowering everything first keeps every report as it is (see
// FunctionsOnDemand::boundTheRest, and a frame that might not fit); the caller then starts
// over with lowerNeededFunctions or lowerModule, and generateProgram.
bool generateNeededProgram(std::span<const char* const> roots, StreamedCounts& counts);

// Appends the process entry function "__솝_시작" to the module, built as IR: it installs the
// crash handler, switches the console to UTF-8, converts the command line to UTF-8 argv
// (when 시작하기 takes it), calls 시작하기, flushes output, restores the code page and exits
// with the result.
// Returns its index in the module's function list.
int64_t buildStartStub();
// The library functions that the start stub calls by name.
std::span<const char* const> startStubCallees();

}  // namespace sop
