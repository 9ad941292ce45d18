#!/usr/bin/env bash
# Formatting throughput: numbers per second for "%lld", "%f" and "%g" formatted into a 64-byte
# buffer, by the standard library's engine (format_bench.sop, built with sopc) and by the C
# library (format_bench.c, built with x86_64-w64-mingw32-gcc -O2: msvcrt's snprintf, and with
# __USE_MINGW_ANSI_STDIO the mingw one), all run under Wine. Prints each rate and the ratio
# 솝 / C (above 1 means the engine is faster).
# Usage: bench/format/run.sh [path/to/sopc] [numbers per format]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
sopc="${1:-$root/build/sopc}"
count="${2:-1000000}"
[ -x "$sopc" ] || { echo "no compiler at $sopc (build it first)" >&2; exit 1; }
command -v x86_64-w64-mingw32-gcc >/dev/null || { echo "x86_64-w64-mingw32-gcc not found" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$sopc" "$here/format_bench.sop" -o "$work/sop.exe"
x86_64-w64-mingw32-gcc -O2 "$here/format_bench.c" -o "$work/msvcrt.exe"
x86_64-w64-mingw32-gcc -O2 -D__USE_MINGW_ANSI_STDIO=1 "$here/format_bench.c" -o "$work/mingw.exe"

# The C programs write text-mode line ends; drop the carriage returns.
run() { WINEDEBUG=-all wine "$1" "$count" | tr -d '\r' > "$2"; }
run "$work/sop.exe" "$work/sop.txt"
run "$work/msvcrt.exe" "$work/msvcrt.txt"
run "$work/mingw.exe" "$work/mingw.txt"

# Each line: format, count, seconds, numbers per second, bytes written.
printf '%-6s %14s %14s %14s %10s %10s\n' format "솝 /s" "msvcrt /s" "mingw /s" "솝/msvcrt" "솝/mingw"
paste -d' ' "$work/sop.txt" "$work/msvcrt.txt" "$work/mingw.txt" | while read -r f _ _ s sb _ _ _ m mb _ _ _ g gb; do
  [ "$sb" = "$mb" ] && [ "$sb" = "$gb" ] || echo "warning: $f wrote $sb / $mb / $gb bytes" >&2
  awk -v f="$f" -v s="$s" -v m="$m" -v g="$g" \
    'BEGIN { printf "%-6s %14.0f %14.0f %14.0f %10.2f %10.2f\n", f, s, m, g, s / m, s / g }'
done
