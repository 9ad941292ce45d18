#!/usr/bin/env bash
# Standard-library benchmark: the dictionary (1,000,000 puts and 1,000,000 gets over 100,000
# keys), integer-list appends (10,000,000), whole-file reading (a 10 MB file, five times) and
# substrings (1,000,000 pieces of 3 bytes cut from a 1 MB text, each at its own address),
# each written in 솝 (.sop) and in equivalent C (.c, x86_64-w64-mingw32-gcc -O2). Everything runs
# under Wine in a scratch directory; the best of several runs counts, and Wine's start-up (the
# best run of an empty program of the same kind) is subtracted. Both versions must print the
# same result. Prints one row per program: net run times, 솝 ÷ C, and both rates.
#
# usage: bench/stdlib/run.sh [BUILD_DIR] [RUNS]   (default: build, 5 runs)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
sopc="$build/sopc"
cc=x86_64-w64-mingw32-gcc

for tool in "$sopc" "$cc" wine python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool not found" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
cd "$work"

# The file that readfile reads: 10 MiB of text lines, no NUL byte.
python3 -c '
import sys
line = b"".join(bytes([48 + (i % 75)]) for i in range(99)) + b"\n"
data = (line * (10 * 1024 * 1024 // len(line) + 1))[:10 * 1024 * 1024]
open("big.txt", "wb").write(data)'

# shellcheck source=../wine_timing.sh
source "$here/../wine_timing.sh"

measure_wine_startup "$work" "$runs"
echo "Wine start-up, best of $runs (subtracted below): 솝 $startSop ms, C $startC ms"

# program, operations per run, unit of the rate
rows="dict 2000000 puts+gets/s
list 10000000 appends/s
readfile 52428800 MB/s
substr 1000000 pieces/s"

printf '| %-9s | %9s | %9s | %7s | %-24s | %-24s |\n' "program" "솝 ms" "C -O2 ms" "솝 ÷ C" "솝 rate" "C rate"
printf '|%s|%s|%s|%s|%s|%s|\n' ----------- ----------: ----------: --------: -------------------------- --------------------------
while read -r p ops unit; do
  "$sopc" "$here/$p.sop" -o "$p-sop.exe"
  "$cc" -O2 "$here/$p.c" -o "$p-c.exe"
  want=$(wine "$p-sop.exe" | tr -d '\r')
  got=$(wine "$p-c.exe" | tr -d '\r')
  if [ "$got" != "$want" ]; then
    echo "run.sh: $p: 솝 printed '$want', C printed '$got'" >&2
    exit 1
  fi
  ours=$(best_ms wine "$p-sop.exe")
  theirs=$(best_ms wine "$p-c.exe")
  awk -v p="$p" -v s="$startSop" -v t="$startC" -v a="$ours" -v b="$theirs" -v ops="$ops" -v unit="$unit" '
    function net(x, start) { x -= start; return x < 0.1 ? 0.1 : x }
    function rate(ms) { return ops / (ms / 1000) / (unit == "MB/s" ? 1048576 : 1e6) }
    function show(r) { return unit == "MB/s" ? sprintf("%.0f MB/s", r) : sprintf("%.2f M %s", r, unit) }
    BEGIN {
      a = net(a, s); b = net(b, t)
      printf "| %-9s | %9.1f | %9.1f | %7.2f | %-24s | %-24s |\n", p, a, b, a / b, show(rate(a)), show(rate(b))
    }'
done <<< "$rows"
