#!/bin/sh
# full-disk.sh DIR SIZE SCRIPT: mounts a tmpfs of SIZE bytes on DIR, runs the shell SCRIPT
# in it, unmounts it again (also when SCRIPT fails) and exits with SCRIPT's exit code.
# Mounting needs root: CI runs as root, and the tests that use this require it.
dir=$1 size=$2 script=$3
mkdir -p "$dir" || exit 1
if ! mount -t tmpfs -o size="$size" tmpfs "$dir"; then
  echo "full-disk: cannot mount a tmpfs on $dir" >&2
  exit 1
fi
(cd "$dir" && sh -c "$script")
code=$?
umount "$dir" || code=1
exit "$code"
