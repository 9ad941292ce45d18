#!/usr/bin/env bash
# Start-up time of the compiler: how long `sopc tiny.sop --check` takes on a file of a few
# lines, standard library included. Uses hyperfine when it is installed; otherwise times a
# loop and subtracts the cost of starting /bin/true the same way.
# Usage: bench/startup/run.sh [path/to/sopc] [runs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sopc="${1:-$root/build/sopc}"
runs="${2:-200}"
[ -x "$sopc" ] || { echo "no compiler at $sopc (build it first)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tiny="$work/tiny.sop"
printf '(* 시작 시간 측정용 *)\n[시작하기]는 -> 정수 {\n    반환 0.\n}\n' > "$tiny"
"$sopc" "$tiny" --check  # fails loudly if the file does not compile

if command -v hyperfine >/dev/null; then
  exec hyperfine --warmup 20 --runs "$runs" -N "$sopc $tiny --check"
fi

# Microseconds for `runs` runs of the command.
loop() {
  local start end
  start=$EPOCHREALTIME
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) ))
}
loop "$sopc" "$tiny" --check >/dev/null  # warm the file cache
base=$(loop /bin/true)
total=$(loop "$sopc" "$tiny" --check)
per=$(( (total - base) / runs ))
echo "sopc start-up on a tiny file: ${per} µs per run (${runs} runs, process start excluded)"
