#!/bin/sh
# exit-code.sh EXE [ARGS...]: runs EXE under Wine through cmd.exe and then prints
# "exit code N" with the whole 32-bit exit code as Windows reports it (a Linux parent of Wine
# sees only the low 8 bits). The program's own streams pass through unchanged.
exe=$1
shift
wineRun="$(cd "$(dirname "$0")/../../Inputs" && pwd)/wine-run.sh"
cd "$(dirname "$exe")" || exit 1
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
# ".\" keeps cmd.exe from reading a name such as exit-code.exe as its own command "exit".
# When both streams go to the same place (2>&1), they are caught in one file, so that their
# lines keep the order in which the program wrote them.
together=0
if [ /dev/fd/1 -ef /dev/fd/2 ]; then together=1; fi
run() {
  if [ "$together" = 1 ]; then
    LANG=C.UTF-8 sh "$wineRun" cmd /c ".\\$(basename "$exe") $* & echo exit code %ERRORLEVEL%" \
      >"$out" 2>&1
  else
    LANG=C.UTF-8 sh "$wineRun" cmd /c ".\\$(basename "$exe") $* & echo exit code %ERRORLEVEL%" \
      >"$out" 2>"$err"
  fi
}
# A start that Wine ended before cmd.exe ran gets its one more try in wine-run.sh. On a loaded
# machine cmd.exe under Wine has also, now and then, not found the program beside it ("Can't
# recognize '.\x.exe'", 9009) although the file is there: that too is tried once more.
run "$@"
if grep -q "^exit code 9009" "$out" && grep -q "Can't recognize" "$out" "$err" 2>/dev/null &&
   [ -f "$exe" ]; then
  echo "exit-code: cmd.exe did not find $(basename "$exe") beside it; trying once more" >&2
  run "$@"
fi
cat "$out"
cat "$err" >&2
# cmd.exe passes the exit code on; the line above is what the tests read.
exit 0
