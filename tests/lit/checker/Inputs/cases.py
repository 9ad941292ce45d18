"""Golden diagnostic cases for the checker, kept as tables inside the .test files.

A table file holds a header (its comments and RUN line) and then cases:

    ## case-name [extra sopc options]
    <source lines, verbatim; line 1 of the program is the line after the header>
    => <line>:<column>: <message>      (the run must fail with exactly this diagnostic)
    => ok                              (the run must pass --check silently)

Lines starting with "#" between a case's "=>" line and the next "##" are comments. Each case
is written to <workdir>/<case-name>.sop and compiled there as `sopc <case-name>.sop --check
[options]`, so the diagnostic names the file by that relative path.

    cases.py SOPC TABLE WORKDIR    checks every case and reports the ones that differ.
The expected lines are rewritten from the compiler's output only by ../../update_tables.py.
"""
import os
import shutil
import sys

sys.dont_write_bytecode = True  # keep the test folders free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Inputs"))
import diagnostic_outcome  # noqa: E402


class Case:
    def __init__(self, name, options, header_index):
        self.name = name
        self.options = options
        self.header_index = header_index  # index of the "##" line in the file
        self.source = []
        self.expect_index = -1  # index of the "=>" line, -1 while missing
        self.expect = None


def parse(path):
    """Returns (lines, cases); lines are the file's lines without their line ends."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    cases = []
    current = None
    for i, line in enumerate(lines):
        if line.startswith("## "):
            if current is not None and current.expect_index < 0:
                raise SystemExit(f"{path}:{current.header_index + 1}: case without '=>' line")
            words = line[3:].split()
            current = Case(words[0], words[1:], i)
            cases.append(current)
        elif current is not None and current.expect_index < 0:
            if line.startswith("=> "):
                current.expect_index = i
                current.expect = line[3:]
            elif line.startswith("#"):
                raise SystemExit(f"{path}:{i + 1}: a comment inside a case's source (write it "
                                 "before the '##' line)")
            else:
                current.source.append(line)
    if current is not None and current.expect_index < 0:
        raise SystemExit(f"{path}:{current.header_index + 1}: case without '=>' line")
    names = [c.name for c in cases]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise SystemExit(f"{path}: case names used twice: {', '.join(duplicates)}")
    return lines, cases


def outcome(sopc, workdir, case):
    """The compiler's result for one case, in the notation of the "=>" lines."""
    return diagnostic_outcome.outcome(sopc, workdir, case.name + ".sop", case.source,
                                      case.options)


def fresh_dir(workdir):
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)


def check(sopc, table, workdir):
    _, cases = parse(table)
    fresh_dir(workdir)
    failures = 0
    for case in cases:
        got = outcome(sopc, workdir, case)
        if got != case.expect:
            failures += 1
            print(f"{table}:{case.expect_index + 1}: case '{case.name}'")
            print(f"  want: {case.expect}")
            print(f"   got: {got}")
    print(f"{len(cases)} cases, {failures} differ")
    if not cases:
        print("no cases found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit("usage: cases.py SOPC TABLE WORKDIR")
    sys.exit(check(os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]))
