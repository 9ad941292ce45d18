#!/bin/sh
# Builds the fuzzers with clang and runs them, each for the given number of seconds:
#   run_fuzz.sh <seconds> [lexer|frontend|backend|pipeline|all]   (default: all, at once)
# The lexer fuzzer starts from the snippets in corpus/ and the seeds below; the front-end
# fuzzer from every .sop file of the repository (examples/, tests/lit/, corpus/) and every
# case of the lit tables; the back-end and pipeline fuzzers from the .sop files (comments cut
# out) and the table cases that check, so that most of their inputs get to code generation.
# The seeds are extracted at each run (extract_seeds.py). The build directory is build-fuzz
# or $SOPC_FUZZ_BUILD; new inputs are kept in <build>/fuzz-corpus-<target> (a run under two
# minutes starts afresh each time), crashes in <build>/fuzz-artifacts, each fuzzer's log in
# <build>/fuzz-<target>_fuzz.log. "all" runs the four fuzzers side by side, one process each.
# $SOPC_FUZZ_JOBS above 1 runs that many fuzzing processes per fuzzer (libFuzzer's fork
# mode, which goes on after a crash: look into fuzz-artifacts afterwards); otherwise the
# first crash ends that fuzzer's run.
set -eu
seconds=${1:?usage: run_fuzz.sh <seconds> [lexer|frontend|backend|pipeline|all]}
which=${2:-all}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${SOPC_FUZZ_BUILD:-$root/build-fuzz}
jobs=${SOPC_FUZZ_JOBS:-1}
compiler=$(command -v clang++-14 || command -v clang++)

case $which in
  lexer|frontend|backend|pipeline) targets=${which}_fuzz ;;
  all) targets="lexer_fuzz frontend_fuzz backend_fuzz pipeline_fuzz" ;;
  *) echo "run_fuzz.sh: unknown fuzzer '$which' (lexer, frontend, backend, pipeline or all)" >&2; exit 3 ;;
esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" -DSOPC_FUZZ=ON >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets
mkdir -p "$build/fuzz-artifacts"

fork=""
if [ "$jobs" -gt 1 ]; then fork="-fork=$jobs -ignore_crashes=1"; fi

python3 "$here/extract_seeds.py" "$root" "$build/seeds-all" >/dev/null
python3 "$here/extract_seeds.py" "$root" "$build/seeds-valid" --valid >/dev/null

runOne() {
  target=$1
  # Fewer stacked mutations for the fuzzers that should reach code generation: each one more
  # makes it likelier that the program no longer checks.
  depth=5
  case $target in
    lexer_fuzz) seeds="$here/corpus $build/seeds-all" ;;
    frontend_fuzz) seeds=$build/seeds-all ;;
    *) seeds=$build/seeds-valid; depth=2 ;;
  esac
  corpus=$build/fuzz-corpus-${target%_fuzz}
  # A short run (the CI's) starts from the seeds alone: libFuzzer first runs every input of
  # the corpus whatever the time limit, and the kept corpus grows with every long run.
  if [ "$seconds" -lt 120 ]; then corpus=$build/fuzz-corpus-short-${target%_fuzz}; rm -rf "$corpus"; fi
  mkdir -p "$corpus"
  # shellcheck disable=SC2086  # $fork and $seeds are lists
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -mutate_depth=$depth \
    -max_len=8192 -dict="$here/sop.dict" -artifact_prefix="$build/fuzz-artifacts/" $fork \
    "$corpus" $seeds
}

# Each fuzzer's log goes to <build>/fuzz-<target>.log; a failing fuzzer fails the script.
pids=""
for target in $targets; do
  runOne "$target" >"$build/fuzz-$target.log" 2>&1 &
  pids="$pids $!:$target"
done
failed=0
for entry in $pids; do
  if wait "${entry%%:*}"; then
    tail -n 3 "$build/fuzz-${entry#*:}.log" | grep -E 'DONE|reached|Done' || true
  else
    echo "run_fuzz.sh: ${entry#*:} failed, see $build/fuzz-${entry#*:}.log" >&2
    tail -n 40 "$build/fuzz-${entry#*:}.log" >&2
    failed=1
  fi
done
exit $failed
