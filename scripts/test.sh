#!/usr/bin/env bash
# Installs what is missing, builds the compiler and its tests with all cores, and runs the
# whole test suite. The build goes to build/ (or $SOPC_BUILD_DIR); SOPC_WERROR=ON makes
# warnings errors, as CI does.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOPC_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DSOPC_TESTS=ON -DSOPC_WERROR="${SOPC_WERROR:-OFF}"
cmake --build "$build" -j "$jobs"

# The first Wine start creates its prefix; doing that once here keeps the parallel tests from
# racing to create it.
if command -v wine >/dev/null; then
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" wine cmd /c exit >/dev/null 2>&1 || true
fi

# A test that hangs fails after $SOPC_TEST_TIMEOUT seconds (default 1800) instead of holding
# the whole run.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout "${SOPC_TEST_TIMEOUT:-1800}"
