#!/usr/bin/env python3
"""Rewrites the "=>" lines of the checker's case tables from the current compiler's output.

Use it only after a deliberate change to a message or a position, and review the diff:

    python3 tests/lit/checker/update.py BUILD/sopc [TABLE.test ...]

Without table arguments every .test file of this directory that holds cases is updated.
"""
import glob
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the test folder free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "Inputs"))
import cases  # noqa: E402


def update(sopc, table, workdir):
    lines, table_cases = cases.parse(table)
    changed = 0
    for case in table_cases:
        got = cases.outcome(sopc, workdir, case)
        if got != case.expect:
            changed += 1
            print(f"{os.path.basename(table)}: {case.name}\n  was: {case.expect}\n  now: {got}")
            lines[case.expect_index] = "=> " + got
    if changed:
        with open(table, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines))
    return changed


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: update.py SOPC [TABLE.test ...]")
    sopc = os.path.abspath(sys.argv[1])
    tables = sys.argv[2:]
    if not tables:
        here = os.path.dirname(os.path.abspath(__file__))
        for path in sorted(glob.glob(os.path.join(here, "*.test"))):
            with open(path, encoding="utf-8") as f:
                if "%check-cases" in f.read():
                    tables.append(path)
    total = 0
    with tempfile.TemporaryDirectory() as workdir:
        for table in tables:
            total += update(sopc, table, workdir)
    print(f"{total} expected lines rewritten")


if __name__ == "__main__":
    main()
