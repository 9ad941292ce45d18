#!/usr/bin/env bash
# Installs what is missing, builds the compiler and checks an example program with it.
# Usage: scripts/example.sh [file.sop]   (default: examples/더하기.sop)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SOPC_BUILD_DIR:-$root/build}"
example="${1:-$root/examples/더하기.sop}"

"$root/scripts/install-deps.sh" build
cmake -S "$root" -B "$build" -G Ninja -DSOPC_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target sopc

"$build/sopc" --version
"$build/sopc" "$example" --check
echo "$example: 검사 통과 (check passed)"
