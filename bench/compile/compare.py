#!/usr/bin/env python3
"""Compiles the same generated program with sopc, tcc and gcc -O0 at several sizes and prints
the median wall time and peak memory of each, side by side. Not a test; run by hand on a
Release build (scripts/install-deps.sh bench installs tcc and gcc):

  bench/compile/compare.py [--sopc PATH] [--before PATH] [--runs N] [--sizes 1000,10000,100000,1000000]

--before adds a column for a second sopc (an older build), run in the same rounds.

The runs are interleaved (sopc, tcc, gcc, sopc, ...) so that a slow moment of the shared
machine falls on all three alike. Time is the wall time of the compiler started directly;
peak memory is measured in separate runs under /usr/bin/time (its "Maximum resident set
size"), because a child forked from this script would count the script's own pages. Each
compiler writes an executable: sopc a PE32+ file, tcc and gcc an ELF file for this machine.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
UNIT_LINES = 45  # lines of one generated unit, the same in both languages


def run_once(argv):
    """Wall time of one compile, in ms."""
    t0 = time.perf_counter()
    done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t0
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(argv)}\n{done.stderr.decode(errors='replace')}")
    return elapsed * 1000.0


def peak_kib(argv, work):
    """Peak resident memory of one compile, in KiB, as /usr/bin/time reports it."""
    report = os.path.join(work, "rss")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def generate(units, c, path):
    with open(path, "w") as out:
        argv = [sys.executable, os.path.join(HERE, "gen_program.py")] + (["--c"] if c else []) + [str(units)]
        subprocess.run(argv, stdout=out, check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sopc", default=os.path.join(HERE, "..", "..", "build", "sopc"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--sizes", default="1000,10000,100000,1000000")
    ap.add_argument("--before", help="an older sopc to time in the same rounds")
    ap.add_argument("--rss-runs", type=int, default=3)
    ap.add_argument("--only", default="sopc,tcc,gcc", help="compilers to run, comma-separated")
    args = ap.parse_args()
    compilers = {}
    if args.before:
        compilers["sopc before"] = lambda src, out: [args.before, src, "-o", out]
    compilers.update({
        "sopc": lambda src, out: [args.sopc, src, "-o", out],
        "tcc": lambda src, out: ["tcc", src, "-o", out],
        "gcc -O0": lambda src, out: ["gcc", "-O0", src, "-o", out],
    })
    chosen = [name for name in compilers if name.split()[0] in args.only.split(",")]
    for name in chosen:
        tool = compilers[name]("x", "y")[0]
        if shutil.which(tool) is None and not os.path.exists(tool):
            sys.exit(f"{tool} not found (scripts/install-deps.sh bench)")
    work = tempfile.mkdtemp()
    try:
        print(f"| lines | {' | '.join(f'{n} ms | {n} MiB' for n in chosen)} |")
        print("|---:|" + "---:|---:|" * len(chosen))
        for lines in [int(s) for s in args.sizes.split(",")]:
            units = max(1, round(lines / UNIT_LINES))
            sop, c = os.path.join(work, "p.sop"), os.path.join(work, "p.c")
            generate(units, False, sop)
            generate(units, True, c)
            real = sum(1 for _ in open(sop))
            times = {n: [] for n in chosen}
            rss = {n: [] for n in chosen}
            for run in range(args.runs):
                for name in chosen:
                    source = sop if name.startswith("sopc") else c
                    argv = compilers[name](source, os.path.join(work, "out"))
                    times[name].append(run_once(argv))
                    if run < args.rss_runs:
                        rss[name].append(peak_kib(argv, work))
            cells = []
            for name in chosen:
                cells.append(f"{statistics.median(times[name]):.1f}")
                cells.append(f"{statistics.median(rss[name]) / 1024:.1f}")
            print(f"| {real} | {' | '.join(cells)} |", flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
