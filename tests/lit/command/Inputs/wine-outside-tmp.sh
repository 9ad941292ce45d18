#!/bin/sh
# Runs Wine ($TEST_WINE) with the temporary folder it would have had without the test's own
# TMPDIR: Wine keeps its server's socket there, and a second server for the same prefix must
# not start just because a test watches sopc's temporary folder.
unset TMPDIR
exec "$TEST_WINE" "$@"
