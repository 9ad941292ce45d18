#!/usr/bin/env bash
# Installs what is missing, builds the compiler, compiles an example program and runs the
# executable under Wine (or, on a machine without Wine, only checks the program).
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
# A new build folder gets the compiler alone; an existing one keeps its settings (the tests
# that scripts/test.sh configured stay in it).
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DSOPC_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target sopc

"$build/sopc" --version
if ! command -v wine >/dev/null; then
  "$build/sopc" "$example" "${options[@]}" --check
  echo "$example: 검사 통과 (check passed; no Wine to run it)"
  exit 0
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$build/sopc" "$example" "${options[@]}" -o "$out/example.exe"
code=0
WINEDEBUG=-all wine "$out/example.exe" "$@" || code=$?
echo "$example: 종료 코드 (exit code) $code"
