#!/bin/sh
# wine-server.sh WINE: the CTest fixture in front of the tests that run programs under Wine.
# It starts a wineserver for the prefix that outlives each program by a minute and warms it
# with one cmd.exe, so that no test pays for a server start or waits for a short-lived server
# to exit. The server ends by itself a minute after the last program of the suite; it is never
# killed, because `wineserver -k` would also kill the programs of any other suite or tool that
# uses the same prefix at the time. A server that is running already is simply used.
wine=$1
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver
export WINEDEBUG=-all
# The server stays in the background, so it must not hold this script's output open: CTest
# waits for the test's output to close, and would wait for the server's whole life.
"$wineserver" -p60 </dev/null >/dev/null 2>&1
WINEDLLOVERRIDES="mscoree=;mshtml=" "$wine" cmd /c exit </dev/null >/dev/null 2>&1
exit 0
