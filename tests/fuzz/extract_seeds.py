"""Writes fuzzing seeds: every .sop file under examples/, tests/lit/ and tests/fuzz/corpus/,
and every case of the lit tables (the .test files run through %syntax-cases or
%check-cases), each as its own file.

    extract_seeds.py ROOT OUTDIR [--valid]

The seeds are written flat as seedN.sop, since inputs in different folders share names; OUTDIR
is emptied first. With --valid only the cases whose expected outcome is "ok" are taken from the tables (the
programs that check), for the fuzzers that should reach code generation, and comments are
cut out of every seed (the RUN and CHECK lines of the lit files would otherwise be cut in
half by line mutations, and the rest of the file be one unclosed comment); .sop files are
always taken.
"""
import os
import shutil
import sys

sys.dont_write_bytecode = True  # keep the test folders free of caches


def sop_files(root):
    for folder in ("examples", "tests/lit", "tests/fuzz/corpus"):
        for directory, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if d != "Output")
            for name in sorted(files):
                if name.endswith(".sop"):
                    with open(os.path.join(directory, name), "rb") as f:
                        yield f.read()


def table_cases(root, valid_only):
    lit = os.path.join(root, "tests", "lit")
    # The table readers of the two lit folders, by the substitution their RUN lines use.
    sys.path.insert(0, os.path.join(lit, "parser", "Inputs"))
    sys.path.insert(0, os.path.join(lit, "checker", "Inputs"))
    import cases  # noqa: E402
    import syntax_cases  # noqa: E402
    readers = {"%syntax-cases": syntax_cases, "%check-cases": cases}
    for directory, dirs, files in os.walk(lit):
        dirs[:] = sorted(d for d in dirs if d != "Output")
        for name in sorted(files):
            if not name.endswith(".test"):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for word, reader in readers.items():
                if word not in text:
                    continue
                _, cases = reader.parse(path)
                for case in cases:
                    if valid_only and case.expect != "ok":
                        continue
                    yield ("\n".join(case.source) + "\n").encode("utf-8")


def strip_comments(source):
    """The source without its (nested) comments; string and character literals are kept."""
    out = bytearray()
    depth = 0
    quote = None
    i = 0
    while i < len(source):
        two = source[i:i + 2]
        c = source[i:i + 1]
        if depth == 0 and quote is None and c in (b'"', b"'"):
            quote = c
        elif quote is not None:
            if c == b"\\":
                out += two
                i += 2
                continue
            if c == quote or c == b"\n":
                quote = None
        elif two == b"(*":
            depth += 1
            i += 2
            continue
        elif depth > 0 and two == b"*)":
            depth -= 1
            i += 2
            continue
        if depth == 0 or c == b"\n":
            out += c  # line ends inside comments stay, so that lines keep their numbers
        i += 1
    return bytes(out)


def main():
    root, out = sys.argv[1], sys.argv[2]
    valid_only = "--valid" in sys.argv[3:]
    shutil.rmtree(out, ignore_errors=True)  # no seed of an earlier run stays behind
    os.makedirs(out)
    n = 0
    for seed in list(sop_files(root)) + list(table_cases(root, valid_only)):
        n += 1
        with open(os.path.join(out, f"seed{n}.sop"), "wb") as f:
            f.write(strip_comments(seed) if valid_only else seed)
    print(f"{n} seeds in {out}")


if __name__ == "__main__":
    main()
