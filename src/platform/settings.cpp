/*
 * Defines the process-wide settings and restores their starting values on reset.
 */
#include "platform/settings.h"

namespace sop {

bool hotSwap = false;
int64_t peSubsystem = 3;
bool collectRisks = false;

void resetSettings() {
  hotSwap = false;
  peSubsystem = 3;
  collectRisks = false;
}

}  // namespace sop
