#!/usr/bin/env bash
# Installs the Debian packages that sopc's build and tests need, and only those that are
# missing, without questions. Usage: scripts/install-deps.sh [build|run|test]
#   build  the compiler itself (cmake, ninja, g++, and the JSON headers of its language server)
#   run    also Wine, to run the executables it writes
#   test   also the unit and end-to-end tests, the Windows cross build, Wine, strace (to
#          stop the compiler while it writes its output), the Unicode data of the width
#          table, tmux for the terminal test, clang-format for the format check and gdb (to
#          read the debug information) (default)
#   bench  also the compilers that bench/compile measures sopc against (tcc, gcc)
set -euo pipefail

what="${1:-test}"
packages=(cmake ninja-build g++ nlohmann-json3-dev)
if [ "$what" = run ]; then
  packages+=(wine wine64)
fi
if [ "$what" = bench ]; then
  packages+=(python3 tcc gcc time)
fi
if [ "$what" = test ]; then
  packages+=(python3 libgtest-dev llvm-14 llvm-14-tools clang-14 libclang-rt-14-dev
             g++-mingw-w64-x86-64 wine wine64 nodejs npm strace unicode-data tmux gdb
             clang-format-14)
fi

missing=()
for package in "${packages[@]}"; do
  # A nodejs build that brings its own npm leaves the Debian package npm uninstalled (and
  # unable to install beside it).
  if [ "$package" = npm ] && command -v npm >/dev/null; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# The npm packages of the editor tests (tests/editor: the grammar engine and @vscode/vsce) and
# of the VS Code extension (editors/vscode: vscode-languageclient), from their lock files,
# when they are not there yet.
install_editor_modules() {
  local root folder
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  [ "$what" = test ] || return 0
  for folder in tests/editor editors/vscode; do
    if [ ! -d "$root/$folder/node_modules" ]; then
      echo "install-deps: npm ci in $folder"
      (cd "$root/$folder" && npm ci --no-audit --no-fund)
    fi
  done
}

[ ${#missing[@]} -eq 0 ] && { install_editor_modules; exit 0; }

if ! command -v apt-get >/dev/null; then
  echo "install-deps: apt-get not found; please install: ${missing[*]}" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
install_editor_modules
