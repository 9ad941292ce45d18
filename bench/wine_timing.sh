# Timing helpers shared by the benchmarks that run programs under Wine; source it after
# setting $runs (how many runs count), $sopc and $cc (the mingw C compiler).

now() { date +%s%N; }

# best_ms CMD...: the shortest wall time of $runs runs of CMD, in milliseconds (fractional).
best_ms() {
  local best="" start end t
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.1f", ns / 1e6 }'
}

# median_ms CMD...: the median wall time of $runs runs of CMD, in milliseconds (fractional);
# steadier than the best run on a machine that others share.
median_ms() {
  local start end
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    echo $((end - start))
  done | sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f", m / 1e6 }'
}

# measure_wine_startup DIR STARTUP_RUNS: sets startSop and startC to the best wall time of an
# empty 솝 program and of an empty C program, each charged to the programs of its kind. The
# first start of a Wine prefix is much slower than the ones after it, so both run once first.
measure_wine_startup() {
  local dir=$1 bench
  bench="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  "$sopc" "$bench/runtime/empty.sop" -o "$dir/empty-sop.exe"
  "$cc" -O2 "$bench/runtime/empty.c" -o "$dir/empty-c.exe"
  wine "$dir/empty-sop.exe" || true
  wine "$dir/empty-c.exe" || true
  startSop=$(runs=$2 best_ms wine "$dir/empty-sop.exe")
  startC=$(runs=$2 best_ms wine "$dir/empty-c.exe")
}
