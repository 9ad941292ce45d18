// Process-wide settings of one compilation. The driver's option loop writes them; later
// stages only read them. They live in the lowest library so that every stage (and its unit
// tests) can read them without linking the driver.
#pragma once
#include <cstdint>
#include <string>

namespace sop {

extern bool hotSwap;  // --핫스왑 / --hotswap: internal calls go through the function table
extern int64_t peSubsystem;  // 3 console (default), 2 window (--창 / --gui)
extern bool collectRisks;    // --dump-risky: the checker collects swap-risk lines
extern bool collectCalls;    // --dump-calls: the checker makes the call index
extern bool testMode;   // --시험 / --test: 시험_ functions are tests, the entry is the runner
extern bool debugInfo;  // --디버그 / -g: DWARF debug information in the executable
extern bool checkedBuild;  // --검사 / --checked: array indexes and 정수 + - * checked at run time
// The folder prefixes of the standard library and of the program's main file. The
// executable's position table names source files relative to them ("표준/기본.sop",
// "도움/셈.sop"), so the executable does not depend on where the files were found.
extern std::string libraryRoot;
extern std::string programRoot;

void resetSettings();

}  // namespace sop
