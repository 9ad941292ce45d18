#!/usr/bin/env python3
"""Compiles every .sop program of the tests, the examples and the benchmarks with two sopc
builds and reports every difference: exit code, standard output, standard error and the
bytes of the executable, and the outputs of --dump-ir, --dump-calls and --dump-risky.

  tests/compare/compare_builds.py OLD_SOPC NEW_SOPC [--ignore-exe] [--random N]

Each sopc finds the standard library next to itself, so both builds use their own copy.
--ignore-exe compares everything but the executables' bytes (for a change that is meant to
alter the machine code); their sizes are then printed side by side.
--random N adds N programs of the differential tests' generator (seeds 1..N).
Exit code 0 when nothing differs, 1 otherwise.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODES = [[], ["--dump-ir"], ["--dump-calls"], ["--dump-risky"], ["--check"], ["--핫스왑"]]


def programs():
    found = []
    for top in ("tests", "examples", "bench"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            found += [os.path.join(folder, f) for f in files if f.endswith(".sop")]
    return sorted(found)


def compile_one(sopc, src, mode, out):
    argv = [sopc, src] + mode + (["-o", out] if mode in ([], ["--핫스왑"]) else [])
    try:
        done = subprocess.run(argv, capture_output=True, timeout=120, cwd=os.path.dirname(src))
    except subprocess.TimeoutExpired:
        return ("timeout", b"", b"", None)
    exe = None
    if done.returncode == 0 and os.path.exists(out):
        with open(out, "rb") as f:
            exe = f.read()
        os.remove(out)
    return (done.returncode, done.stdout, done.stderr, exe)


def compare(old, new, src, work, ignore_exe):
    problems, sizes = [], []
    for k, mode in enumerate(MODES):
        tag = os.path.join(work, f"{abs(hash(src))}_{k}")
        a = compile_one(old, src, mode, tag + "_old.exe")
        b = compile_one(new, src, mode, tag + "_new.exe")
        what = " ".join(mode) or "exe"
        for name, x, y in (("exit code", a[0], b[0]), ("stdout", a[1], b[1]), ("stderr", a[2], b[2])):
            if x != y:
                problems.append(f"{src} [{what}]: {name} differs")
        if a[3] is not None or b[3] is not None:
            if ignore_exe:
                sizes.append((what, len(a[3] or b""), len(b[3] or b"")))
            elif a[3] != b[3]:
                problems.append(f"{src} [{what}]: executable differs "
                                f"({len(a[3] or b'')} -> {len(b[3] or b'')} bytes)")
    return problems, sizes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--ignore-exe", action="store_true")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--random", type=int, default=0)
    args = ap.parse_args()
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    files = programs()
    problems, total_old, total_new = [], 0, 0
    with tempfile.TemporaryDirectory() as work, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        if args.random:
            sys.path.insert(0, os.path.join(ROOT, "tests", "diff"))
            import gen_programs
            for seed in range(1, args.random + 1):
                path = os.path.join(work, f"random{seed}.sop")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(gen_programs.generate(seed, 40)[0])
                files.append(path)
        for src, (found, sizes) in zip(files, pool.map(
                lambda s: compare(old, new, s, work, args.ignore_exe), files)):
            problems += found
            for what, a, b in sizes:
                total_old += a
                total_new += b
                if what == "exe" and a != b:
                    print(f"{os.path.relpath(src, ROOT)}: {a} -> {b} bytes")
    for p in problems:
        print(p)
    print(f"{len(files)} programs x {len(MODES)} modes compared, {len(problems)} differences")
    if args.ignore_exe:
        print(f"executables in total: {total_old} -> {total_new} bytes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
