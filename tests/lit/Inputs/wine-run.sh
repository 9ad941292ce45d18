#!/bin/sh
# wine-run.sh EXE [ARGS...]: runs a program that sopc wrote under Wine, with its standard
# input, output, error and exit code passed through.
#
# On a busy machine Wine now and then ends a start with exit code 1 before the program has
# run, printing nothing at all. Such a run gets one more try: standard input is kept in a file
# so that the second run reads it again, and the output is held back until the run is
# accepted. A program that really ends with 1 and prints nothing simply does so twice. The
# second try is said on standard error, so that a flaky machine shows in the logs. This is
# the one retry of the suite: lit's %run, exit-code.sh and the unit tests all come here.
# SOPC_WINE_DIRECT=1 runs Wine straight, for tests that talk to the program while it runs.
# SOPC_WINE names the Wine to use (default: wine on the PATH).
export WINEDEBUG=-all
wine=${SOPC_WINE:-wine}
if [ -n "${SOPC_WINE_DIRECT:-}" ]; then exec "$wine" "$@"; fi

dir=$(mktemp -d) || exit 125
trap 'rm -rf "$dir"' EXIT
cat > "$dir/in"
# Both streams are caught in one file when they go to the same place (2>&1), so that their
# lines keep the order in which the program wrote them.
together=0
if [ /dev/fd/1 -ef /dev/fd/2 ]; then together=1; fi
attempt() {
  if [ "$together" = 1 ]; then
    "$wine" "$@" < "$dir/in" > "$dir/out" 2>&1
  else
    "$wine" "$@" < "$dir/in" > "$dir/out" 2> "$dir/err"
  fi
}
attempt "$@"
code=$?
if [ "$code" = 1 ] && [ ! -s "$dir/out" ] && [ ! -s "$dir/err" ]; then
  echo "wine-run: Wine ended the start of $1 with exit code 1 and no output; trying once more" >&2
  attempt "$@"
  code=$?
fi
cat "$dir/out"
if [ -f "$dir/err" ]; then cat "$dir/err" >&2; fi
exit "$code"
