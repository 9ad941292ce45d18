"""Runs the syntax-error tables of this directory through the compiler.

A table is a .test file. Lines before the first case and between cases are blank or start
with "#" (the header with its RUN line, and comments). A case is its source text, taken
verbatim (line 1 of the program is the first line of the case), closed by one line:

    => <line>:<column>: <message>    the compile fails with exactly this one diagnostic
    => ok                            `sopc --check` passes silently

Each case is written to WORKDIR/case.sop and compiled there with `sopc case.sop --check`,
so the diagnostic names the file "case.sop"; the expected line leaves the name out.

    syntax_cases.py SOPC TABLE WORKDIR   checks every case, prints the ones that differ and
                                         exits with 1 if there is any.
The "=>" lines are rewritten from the compiler's output only by ../../update_tables.py.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the test folders free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Inputs"))
import diagnostic_outcome  # noqa: E402

FILE_NAME = "case.sop"


class Case:
    def __init__(self, first_line):
        self.first_line = first_line  # 1-based line in the table where the source starts
        self.source = []
        self.expect_index = -1  # 0-based index of the "=>" line
        self.expect = None


def parse(path):
    """Returns (lines, cases); lines are the table's lines without their line ends."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cases = []
    current = None
    for i, line in enumerate(lines):
        if current is None:
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("=>"):
                raise SystemExit(f"{path}:{i + 1}: '=>' line without a source before it")
            current = Case(i + 1)
        if line.startswith("=> ") or line == "=>":
            current.expect_index = i
            current.expect = line[3:]
            cases.append(current)
            current = None
        else:
            current.source.append(line)
    if current is not None:
        raise SystemExit(f"{path}:{current.first_line}: case without '=>' line")
    return lines, cases


def outcome(sopc, workdir, case):
    """The compiler's result for one case, written as an "=>" line would be."""
    return diagnostic_outcome.outcome(sopc, workdir, FILE_NAME, case.source)


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: syntax_cases.py SOPC TABLE WORKDIR")
    sopc, table, workdir = sys.argv[1:]
    os.makedirs(workdir, exist_ok=True)
    _, cases = parse(table)
    if not cases:
        raise SystemExit(f"{table}: no cases")
    failed = 0
    for case in cases:
        got = outcome(os.path.abspath(sopc), workdir, case)
        if got != case.expect:
            failed += 1
            print(f"{table}:{case.first_line}: case differs")
            for line in case.source:
                print(f"    | {line}")
            print(f"  expected: {case.expect}\n  got:      {got}")
    print(f"{len(cases) - failed} of {len(cases)} cases match")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
