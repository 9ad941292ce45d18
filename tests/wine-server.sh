#!/bin/sh
# wine-server.sh start|stop WINE MARKER: the CTest fixture around the tests that run programs
# under Wine. "start" makes a persistent wineserver for the prefix and warms it with one
# cmd.exe, so that no test pays for a server start (or waits for a short-lived server to
# exit); "stop" ends that server again. A server that was already running when the suite
# started belongs to someone else and is left alone: only a server this script started
# (recorded in MARKER) is stopped.
action=$1
wine=$2
marker=$3
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver
export WINEDEBUG=-all
case "$action" in
  start)
    rm -f "$marker"
    # 0: this call became the prefix's server; 2: one is running already. The server stays
    # in the background, so it must not hold this script's output open: CTest waits for the
    # test's output to close, and would wait for the server's whole life.
    if "$wineserver" -p </dev/null >/dev/null 2>&1; then : > "$marker"; fi
    WINEDLLOVERRIDES="mscoree=;mshtml=" "$wine" cmd /c exit >/dev/null 2>&1
    exit 0
    ;;
  stop)
    if [ -f "$marker" ]; then
      rm -f "$marker"
      "$wineserver" -k </dev/null >/dev/null 2>&1
    fi
    exit 0
    ;;
esac
echo "usage: wine-server.sh start|stop WINE MARKER" >&2
exit 3
