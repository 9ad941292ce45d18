#!/usr/bin/env bash
# Whole-compiler benchmark: generates a large program and times sopc in each mode, printing
# lines per second and peak memory. Not a test; run by hand on a Release build:
#   bench/compile/run.sh [build-dir] [units]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
units="${2:-2000}"
sopc="$build/sopc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_program.py" "$units" > "$work/big.sop"
lines=$(wc -l < "$work/big.sop")
bytes=$(wc -c < "$work/big.sop")
echo "program: $lines lines, $bytes bytes ($units units)"

measure() {  # measure LABEL ARGS...
  local label=$1; shift
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s%N)
    "$sopc" "$@" > /dev/null
    t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  local rss
  rss=$( { /usr/bin/time -f '%M' "$sopc" "$@" > /dev/null; } 2>&1 | tail -1 )
  local rate=$(( best > 0 ? lines * 1000 / best : 0 ))
  printf '%-12s %6d ms  %9d lines/s  peak %6d KiB\n' "$label" "$best" "$rate" "$rss"
}

measure "--check" "$work/big.sop" --check
measure "--dump-ir" "$work/big.sop" --dump-ir
if "$sopc" "$work/big.sop" -o "$work/big.exe" > /dev/null 2>&1; then
  measure "exe" "$work/big.sop" -o "$work/big.exe"
else
  echo "exe: code generation failed on this program"
fi
