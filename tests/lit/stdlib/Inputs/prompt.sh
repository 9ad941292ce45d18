#!/bin/sh
# prompt.sh OUT COMMAND...: runs COMMAND with its standard input on a pipe that stays empty
# until the text "이름?" has reached the file OUT (COMMAND's standard output), then sends one
# line and closes the pipe. Prints whether the prompt was there before any input was sent: a
# program that does not flush its output before it waits for input shows nothing until then.
out=$1
shift
dir=$(mktemp -d)
mkfifo "$dir/in"
# The program runs straight under Wine (no second try), since the test talks to it as it runs.
SOPC_WINE_DIRECT=1 "$@" < "$dir/in" > "$out" &
pid=$!
exec 3> "$dir/in"
seen=no
i=0
while [ $i -lt 600 ]; do
  if grep -q '이름?' "$out" 2>/dev/null; then
    seen=yes
    break
  fi
  sleep 0.1
  i=$((i + 1))
done
echo "솝" >&3
exec 3>&-
wait $pid
echo "물음이 입력 전에 보임: $seen"
rm -rf "$dir"
