#!/bin/sh
# exit-code.sh EXE [ARGS...]: runs EXE under Wine through cmd.exe and then prints
# "exit code N" with the whole 32-bit exit code as Windows reports it (a Linux parent of Wine
# sees only the low 8 bits). The program's own streams pass through unchanged.
exe=$1
shift
cd "$(dirname "$exe")" || exit 1
# ".\" keeps cmd.exe from reading a name such as exit-code.exe as its own command "exit".
WINEDEBUG=-all LANG=C.UTF-8 wine cmd /c ".\\$(basename "$exe") $* & echo exit code %ERRORLEVEL%"
# cmd.exe passes the exit code on; the line above is what the tests read.
exit 0
