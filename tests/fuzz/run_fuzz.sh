#!/bin/sh
# Builds the lexer fuzzer with clang in build-fuzz and runs it for the given number of seconds,
# starting from the seed snippets in corpus/. New inputs are kept in build-fuzz/fuzz-corpus,
# crashes in build-fuzz/fuzz-artifacts.
set -eu
seconds=${1:?usage: run_fuzz.sh <seconds>}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
compiler=$(command -v clang++-14 || command -v clang++)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" -DSOPC_FUZZ=ON >/dev/null
cmake --build "$build" --target lexer_fuzz

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
exec "$build/tests/fuzz/lexer_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=4096 -dict="$here/sop.dict" -artifact_prefix="$build/fuzz-artifacts/" \
  "$build/fuzz-corpus" "$here/corpus"
