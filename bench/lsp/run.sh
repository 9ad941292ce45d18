#!/usr/bin/env bash
# Language server benchmark: how long sopc --lsp takes to answer on a program of about 1,000
# lines (the check after an edit, a hover, a completion), medians of several rounds. Not a
# test; run by hand on a Release build:
#   bench/lsp/run.sh [build-dir] [lines] [rounds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
python3 "$here/measure.py" "$build/sopc" "${2:-1000}" "${3:-15}"
