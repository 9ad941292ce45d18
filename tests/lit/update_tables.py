#!/usr/bin/env python3
"""Rewrites the "=>" lines of the diagnostic tables (checker/*.test with %check-cases,
parser/*.test with %syntax-cases) from the current compiler's output.

Use it only after a deliberate change to a message or a position, and review the diff:

    python3 tests/lit/update_tables.py BUILD/sopc [TABLE.test ...]

Without table arguments every table of both folders is updated.
"""
import glob
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the test folders free of caches
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "checker", "Inputs"))
sys.path.insert(0, os.path.join(here, "parser", "Inputs"))
import cases  # noqa: E402
import syntax_cases  # noqa: E402

# The marker in a table's RUN line names the runner that reads it.
RUNNERS = {"%check-cases": cases, "%syntax-cases": syntax_cases}


def runner_of(table):
    with open(table, encoding="utf-8") as f:
        text = f.read()
    for marker, runner in RUNNERS.items():
        if marker in text:
            return runner
    return None


def case_label(case):
    return case.name if hasattr(case, "name") else f"line {case.first_line}"


def update(sopc, table, runner, workdir):
    lines, table_cases = runner.parse(table)
    changed = 0
    for case in table_cases:
        got = runner.outcome(sopc, workdir, case)
        if got != case.expect:
            changed += 1
            print(f"{os.path.relpath(table, here)}: {case_label(case)}\n"
                  f"  was: {case.expect}\n  now: {got}")
            lines[case.expect_index] = "=> " + got
    if changed:
        with open(table, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines))
    return changed


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: update_tables.py SOPC [TABLE.test ...]")
    sopc = os.path.abspath(sys.argv[1])
    tables = sys.argv[2:] or sorted(glob.glob(os.path.join(here, "checker", "*.test")) +
                                    glob.glob(os.path.join(here, "parser", "*.test")))
    total = 0
    with tempfile.TemporaryDirectory() as workdir:
        for table in tables:
            runner = runner_of(table)
            if runner is None:
                if sys.argv[2:]:
                    raise SystemExit(f"{table}: not a diagnostic table")
                continue
            total += update(sopc, table, runner, workdir)
    print(f"{total} expected lines rewritten")


if __name__ == "__main__":
    main()
