#include "platform/fresh_start.h"

#include <algorithm>
#include <vector>

#include "platform/settings.h"
#include "platform/text_arena.h"

namespace sop {

namespace {
struct RegisteredReset {
  ResetStage stage;
  void (*reset)();
};

// Filled by static initializers in other files, so it is made on first use.
std::vector<RegisteredReset>& registeredResets() {
  static std::vector<RegisteredReset> resets;
  return resets;
}
}  // namespace

bool registerReset(ResetStage stage, void (*reset)()) {
  std::vector<RegisteredReset>& resets = registeredResets();
  auto after = std::upper_bound(resets.begin(), resets.end(), stage,
                                [](ResetStage s, const RegisteredReset& r) { return s < r.stage; });
  resets.insert(after, RegisteredReset{stage, reset});
  return true;
}

void resetCompilerState() {
  resetSettings();
  resetTextArena();
  for (const RegisteredReset& r : registeredResets()) r.reset();
}

}  // namespace sop
