#!/bin/sh
# two-writers.sh SOPC A.sop B.sop: compiles A and B to the same output at the same moment,
# ten times; each time the output must be byte for byte one of the two executables, and no
# temporary file may be left in the folder.
set -e
sopc=$1 a=$2 b=$3
"$sopc" "$a" -o a.want
"$sopc" "$b" -o b.want
for round in 1 2 3 4 5 6 7 8 9 10; do
  "$sopc" "$a" -o both.exe & first=$!
  "$sopc" "$b" -o both.exe & second=$!
  wait "$first"
  wait "$second"
  if ! cmp -s both.exe a.want && ! cmp -s both.exe b.want; then
    echo "two-writers: round $round left a mixture" >&2
    exit 1
  fi
done
if ls -A | grep -q '^\.sopc-'; then
  echo "two-writers: a temporary was left behind" >&2
  exit 1
fi
