#!/bin/sh
# Builds the fuzzers with clang and runs them, each for the given number of seconds:
#   run_fuzz.sh <seconds> [lexer|frontend|backend|all]   (default: all, one after the other)
# The lexer fuzzer starts from the snippets in corpus/, the front-end and back-end fuzzers
# from every .sop file of the repository (examples/, tests/lit/, corpus/). The build
# directory is build-fuzz or $SOPC_FUZZ_BUILD; new inputs are kept in <build>/fuzz-corpus
# (lexer), <build>/fuzz-corpus-frontend and <build>/fuzz-corpus-backend, crashes in
# <build>/fuzz-artifacts. $SOPC_FUZZ_JOBS above 1 runs that many fuzzing processes at once
# (libFuzzer's fork mode, which goes on after a crash: look into fuzz-artifacts afterwards);
# otherwise the first crash ends the run.
set -eu
seconds=${1:?usage: run_fuzz.sh <seconds> [lexer|frontend|backend|all]}
which=${2:-all}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${SOPC_FUZZ_BUILD:-$root/build-fuzz}
jobs=${SOPC_FUZZ_JOBS:-1}
compiler=$(command -v clang++-14 || command -v clang++)

case $which in
  lexer) targets=lexer_fuzz ;;
  frontend) targets=frontend_fuzz ;;
  backend) targets=backend_fuzz ;;
  all) targets="lexer_fuzz frontend_fuzz backend_fuzz" ;;
  *) echo "run_fuzz.sh: unknown fuzzer '$which' (lexer, frontend, backend or all)" >&2; exit 3 ;;
esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" -DSOPC_FUZZ=ON >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets
mkdir -p "$build/fuzz-artifacts"

fork=""
if [ "$jobs" -gt 1 ]; then fork="-fork=$jobs -ignore_crashes=1"; fi

# The seeds are copied flat, since inputs in different folders share names.
frontendSeeds() {
  seeds=$build/frontend-seeds
  rm -rf "$seeds"
  mkdir -p "$seeds"
  n=0
  find "$root/examples" "$root/tests/lit" "$here/corpus" -name '*.sop' -not -path '*/Output/*' |
    while read -r file; do
      n=$((n + 1))
      cp "$file" "$seeds/seed$n.sop"
    done
}

for target in $targets; do
  case $target in
    lexer_fuzz) corpus=$build/fuzz-corpus; seeds=$here/corpus ;;
    frontend_fuzz) corpus=$build/fuzz-corpus-frontend; frontendSeeds; seeds=$build/frontend-seeds ;;
    backend_fuzz) corpus=$build/fuzz-corpus-backend; frontendSeeds; seeds=$build/frontend-seeds ;;
  esac
  mkdir -p "$corpus"
  # shellcheck disable=SC2086
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=4096 -dict="$here/sop.dict" -artifact_prefix="$build/fuzz-artifacts/" $fork \
    "$corpus" "$seeds"
done
