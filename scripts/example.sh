#!/usr/bin/env bash
# For a fresh machine: installs what is missing, builds the compiler, then compiles an example
# program and runs it with sopc --실행 (under Wine; without Wine it only checks the program).
# Usage: scripts/example.sh [file.sop [sopc options...] [-- program arguments...]]
#   (default: examples/인사.sop; e.g. scripts/example.sh examples/핫스왑.sop --핫스왑,
#    scripts/example.sh examples/소수체.sop -- 1000)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOPC_BUILD_DIR:-$root/build}"
example="${1:-$root/examples/인사.sop}"
[ $# -gt 0 ] && shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift  # the "--"

"$root/scripts/install-deps.sh" run
# A new build folder gets the compiler alone; an existing one is only brought up to date, with
# the settings it has (the tests that scripts/test.sh configured stay in it).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DSOPC_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target sopc

"$build/sopc" --version
if ! command -v "${SOPC_WINE:-wine}" >/dev/null; then
  "$build/sopc" "$example" "${options[@]}" --check
  echo "$example: 검사 통과 (check passed; no Wine to run it)"
  exit 0
fi
code=0
"$build/sopc" "$example" "${options[@]}" --실행 -- "$@" || code=$?
echo "$example: 종료 코드 (exit code) $code"
