#!/bin/sh
# prompt.sh OUT COMMAND...: runs COMMAND with its standard input on a pipe that stays empty
# until the text "이름?" has reached the file OUT (COMMAND's standard output), then sends one
# line and closes the pipe. Prints whether the prompt was there before any input was sent: a
# program that does not flush its output before it waits for input shows nothing until then.
#
# The program runs straight under Wine, since the test talks to it as it runs; so the one
# retry of wine-run.sh is made here: on a busy machine Wine now and then ends a start with exit
# code 1 before the program has run, printing nothing, and such a start is tried once more.
out=$1
shift
# A program that is gone already must not end this script when the line is written to it.
trap '' PIPE
dir=$(mktemp -d)
attempt() {
  rm -f "$dir/in"
  mkfifo "$dir/in"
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
    # The program ended before it asked: nothing to wait for.
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
    i=$((i + 1))
  done
  echo "솝" >&3 2>/dev/null
  exec 3>&-
  wait $pid
  code=$?
}
attempt "$@"
if [ "$seen" = no ] && [ "$code" = 1 ] && [ ! -s "$out" ]; then
  echo "prompt: Wine ended the start of $1 with exit code 1 and no output; trying once more" >&2
  attempt "$@"
fi
echo "물음이 입력 전에 보임: $seen"
rm -rf "$dir"
