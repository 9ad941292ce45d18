#!/usr/bin/env python3
"""Rewrites the "=>" lines of this directory's syntax-error tables from the compiler's output.

Run it only after a deliberate change to a message or a position, and review the diff:

    python3 tests/lit/parser/update.py BUILD/sopc [TABLE.test ...]

Without table arguments every .test file here that uses %syntax-cases is updated.
"""
import glob
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "Inputs"))
import syntax_cases  # noqa: E402


def update(sopc, table, workdir):
    lines, cases = syntax_cases.parse(table)
    changed = 0
    for case in cases:
        got = syntax_cases.outcome(sopc, workdir, case)
        if got != case.expect:
            changed += 1
            print(f"{os.path.basename(table)}:{case.first_line}\n  was: {case.expect}\n  now: {got}")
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
                if "%syntax-cases" in f.read():
                    tables.append(path)
    total = 0
    with tempfile.TemporaryDirectory() as workdir:
        for table in tables:
            total += update(sopc, table, workdir)
    print(f"{total} expected lines rewritten")


if __name__ == "__main__":
    main()
