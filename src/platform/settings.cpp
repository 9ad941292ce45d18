/*
 * Holds the settings and their defaults. resetSettings assigns the same defaults again, so a new
 * or changed default belongs in both places.
 */
#include "platform/settings.h"

namespace sop {

bool hotSwap = false;
int64_t peSubsystem = 3;
bool collectRisks = false;
bool collectCalls = false;
bool testMode = false;
bool checkedBuild = false;
bool debugInfo = false;
std::string libraryRoot;
std::string programRoot;

void resetSettings() {
  hotSwap = false;
  peSubsystem = 3;
  collectRisks = false;
  collectCalls = false;
  testMode = false;
  checkedBuild = false;
  debugInfo = false;
  libraryRoot.clear();
  programRoot.clear();
}

}  // namespace sop
