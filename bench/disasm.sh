#!/usr/bin/env bash
# The machine code of one function of a compiled program, in Intel syntax, from the code range
# that bench/frame_sizes prints.
#   bench/disasm.sh BUILD_DIR PROGRAM.sop FUNCTION   (OBJDUMP=llvm-objdump to use another objdump)
set -euo pipefail
build="$1" src="$2" fn="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
line=$("$build/bench/frame_sizes" "$src" -o "$work/p.exe" --only "$fn" | grep -F -- "$fn " | head -1)
range=${line##*code }
start=$((${range%-*}))
end=$((${range#*-}))
objdump="${OBJDUMP:-x86_64-w64-mingw32-objdump}"
text=$("$objdump" -h "$work/p.exe" | awk '$2 == ".text" { print "0x" $4 }')
"$objdump" -d -M intel --no-show-raw-insn \
  --start-address=$((text + start)) --stop-address=$((text + end)) "$work/p.exe" |
  sed -n '/^ *[0-9a-f]*:/p'
