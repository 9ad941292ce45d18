#!/usr/bin/env bash
# Run-time benchmark: each program here exists in 솝 (.sop) and in C (.c). The 솝 version is
# compiled by sopc, the C version by x86_64-w64-mingw32-gcc at -O0, -O1 and -O2; all of them
# run under Wine, the median of several runs counts, and Wine's own start-up (the best run of
# an empty program of the same kind) is subtracted. Prints one table row per program: run
# times, our time as a multiple of each C build's, sopc's compile time and our executable's
# size, then the geometric mean of the ratios.
#
# usage: bench/runtime/run.sh [BUILD_DIR] [RUNS]   (default: build, 5 runs)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
sopc="$build/sopc"
cc=x86_64-w64-mingw32-gcc
programs="${PROGRAMS:-fib sieve matrix particles floats divide calls structs words}"

for tool in "$sopc" "$cc" wine; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool not found" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all

# shellcheck source=../wine_timing.sh
source "$here/../wine_timing.sh"

# Start-up is short and noisy, so it gets three times the runs.
measure_wine_startup "$work" $((runs * 3))

echo "Wine start-up, best of $((runs * 3)) (subtracted below): 솝 $startSop ms, C $startC ms"
printf '| %-10s | %9s | %9s | %9s | %9s | %8s | %8s | %8s | %11s | %10s |\n' \
  "program" "솝 ms" "C -O0 ms" "C -O1 ms" "C -O2 ms" "÷ C -O0" "÷ C -O1" "÷ C -O2" \
  "compile ms" "exe bytes"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------ ----------: ----------: ----------: \
  ----------: ---------: ---------: ---------: ------------: -----------:
ratios="$work/ratios"
: >"$ratios"

for p in $programs; do
  compile=$(best_ms "$sopc" "$here/$p.sop" -o "$work/$p-sop.exe")
  size=$(stat -c %s "$work/$p-sop.exe")
  "$cc" -O0 "$here/$p.c" -o "$work/$p-O0.exe"
  "$cc" -O1 "$here/$p.c" -o "$work/$p-O1.exe"
  "$cc" -O2 "$here/$p.c" -o "$work/$p-O2.exe"
  # All three must print the same result, or the comparison means nothing.
  # (msvcrt writes "\r\n" for "\n" on standard output; only the digits count.)
  want=$(wine "$work/$p-sop.exe" | tr -d '\r')
  for v in O0 O1 O2; do
    got=$(wine "$work/$p-$v.exe" | tr -d '\r')
    if [ "$got" != "$want" ]; then
      echo "run.sh: $p: 솝 printed '$want', C -$v printed '$got'" >&2
      exit 1
    fi
  done
  ours=$(median_ms wine "$work/$p-sop.exe")
  o0=$(median_ms wine "$work/$p-O0.exe")
  o1=$(median_ms wine "$work/$p-O1.exe")
  o2=$(median_ms wine "$work/$p-O2.exe")
  awk -v p="$p" -v s="$startSop" -v t="$startC" -v a="$ours" -v b="$o0" -v d="$o1" -v c="$o2" \
      -v k="$compile" -v z="$size" -v out="$ratios" '
    function net(x, start) { x -= start; return x < 0.1 ? 0.1 : x }
    BEGIN {
      a = net(a, s); b = net(b, t); d = net(d, t); c = net(c, t)
      printf "| %-10s | %9.1f | %9.1f | %9.1f | %9.1f | %8.2f | %8.2f | %8.2f | %11.1f | %10d |\n", \
        p, a, b, d, c, a / b, a / d, a / c, k, z
      printf "%f %f %f\n", a / b, a / d, a / c >> out
    }'
done
awk '{ for (i = 1; i <= 3; i++) g[i] += log($i) } END {
  printf "geometric mean of the ratios: ÷ C -O0 %.2f, ÷ C -O1 %.2f, ÷ C -O2 %.2f\n", \
    exp(g[1] / NR), exp(g[2] / NR), exp(g[3] / NR) }' "$ratios"
