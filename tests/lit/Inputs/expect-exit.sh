#!/bin/sh
# expect-exit.sh CODE COMMAND...: runs COMMAND; succeeds only when it exits with CODE.
want=$1
shift
"$@"
got=$?
if [ "$got" != "$want" ]; then
  echo "expect-exit: wanted exit code $want, got $got from: $*" >&2
  exit 1
fi
