#!/bin/sh
# Usage: wine-gdb.sh WINE GDB EXE COMMANDS
# Starts EXE under Wine's debugger in its gdb mode (winedbg --gdb), which runs gdb connected
# to the stopped process; gdb then runs the commands of the file COMMANDS without questions
# and ends. gdb's answers go to standard output, with Wine's and winedbg's messages. Wine
# passes Korean program names badly, so EXE should have a plain name.
set -eu
wine=$1 gdb=$2 exe=$3 commands=$4
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
# winedbg starts the program named by WINE_GDB with "-x <its own commands>" (connect, prompt).
cat > "$here/gdb" <<WRAPPER
#!/bin/sh
exec "$gdb" -batch -nx -ex 'set ada source-charset UTF-8' "\$@" -x "$commands"
WRAPPER
chmod +x "$here/gdb"
cd "$(dirname "$exe")"
WINE_GDB="$here/gdb" WINEDEBUG=-all timeout 120 "$wine" winedbg --gdb "$(basename "$exe")"
