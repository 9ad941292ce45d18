// Process-wide settings of one compilation. The driver's option loop writes them; later
// stages only read them. They live in the lowest library so that every stage (and its unit
// tests) can read them without linking the driver.
#pragma once
#include <cstdint>

namespace sop {

extern bool hotSwap;          // --핫스왑 / --hotswap: internal calls go through the function table
extern int64_t peSubsystem;   // 3 console (default), 2 window (--창 / --gui)
extern bool collectRisks;     // --dump-risky: the checker collects swap-risk lines

void resetSettings();

}  // namespace sop
