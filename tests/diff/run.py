#!/usr/bin/env python3
"""Differential test runner: generates random programs (gen_programs.py), compiles each
with sopc, runs it under Wine and compares its output line by line with the expectation.

Usage: run.py --sopc PATH [--count N] [--seed S] [--exprs E] [--workdir DIR] [--jobs J]
              [--flags=OPTIONS] [--keep]
Seeds S, S+1, ..., S+N-1 are used, so any failing program can be regenerated alone with
gen_programs.py. Exit code 0 when every program matched, 1 otherwise. Failing programs are
kept in the work directory with their expected and actual output.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_programs  # noqa: E402


def statement_for_line(source, index):
    """The 쓰기 statement of 시작하기 that prints output line `index` (0-based)."""
    n = -1
    for line in source.splitlines():
        if line.lstrip().startswith('쓰기('):
            n += 1
            if n == index:
                return line.strip()
    return '?'


def run_one(args, seed):
    try:
        source, expected = gen_programs.generate(seed, args.exprs)
    except Exception as e:  # a fault of the generator: name it, keep testing the others
        return seed, 'generator failed: %s: %s' % (type(e).__name__, e)
    base = os.path.join(args.workdir, 'diff%d' % seed)
    with open(base + '.sop', 'w', encoding='utf-8') as f:
        f.write(source)
    with open(base + '.expected', 'w', encoding='utf-8') as f:
        f.write(expected)
    env = dict(os.environ, WINEDEBUG='-all')
    if args.sop_root:
        env['SOP_ROOT'] = args.sop_root
    c = subprocess.run([args.sopc] + args.flags.split() + [base + '.sop', '-o', base + '.exe'],
                       capture_output=True,
                       env=env, timeout=120)
    if c.returncode != 0:
        return seed, 'compile failed (exit %d): %s' % (
            c.returncode, c.stderr.decode('utf-8', 'replace').strip())
    # Under heavy load Wine now and then stalls while its server starts, or ends a process
    # with exit code 1 before it has run (no output at all); a program that really hangs or
    # fails does so the second time too.
    for attempt in (1, 2):
        try:
            r = subprocess.run([args.wine, base + '.exe'], capture_output=True, env=env,
                               timeout=args.timeout)
        except subprocess.TimeoutExpired:
            if attempt == 2:
                return seed, 'program still running after %d seconds, twice' % args.timeout
            continue
        if r.returncode != 1 or r.stdout or r.stderr:
            break
    actual = r.stdout.decode('utf-8', 'replace').replace('\r\n', '\n')
    with open(base + '.actual', 'w', encoding='utf-8') as f:
        f.write(actual)
    if r.returncode != 0:
        return seed, 'program exited with %d after %d lines: %s' % (
            r.returncode, actual.count('\n'), r.stderr.decode('utf-8', 'replace').strip())
    want, got = expected.splitlines(), actual.splitlines()
    for i, (w, g) in enumerate(zip(want, got)):
        if w != g:
            return seed, 'line %d: expected %s, got %s\n    %s' % (
                i + 1, w, g, statement_for_line(source, i))
    if len(want) != len(got):
        return seed, 'expected %d lines, got %d' % (len(want), len(got))
    if not args.keep:
        for ext in ('.sop', '.expected', '.actual', '.exe'):
            os.remove(base + ext)
    return seed, len(want)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument('--sopc', required=True)
    p.add_argument('--count', type=int, default=10)
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('--exprs', type=int, default=200)
    p.add_argument('--workdir')
    p.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    p.add_argument('--wine', default=shutil.which('wine') or 'wine')
    p.add_argument('--sop-root', help='SOP_ROOT for sopc (the folder that holds 표준/)')
    p.add_argument('--flags', default='', help='more options for sopc, such as --핫스왑')
    p.add_argument('--timeout', type=int, default=60, help='seconds one program may run')
    p.add_argument('--keep', action='store_true', help='keep the files of passing programs')
    args = p.parse_args()
    if args.workdir:
        os.makedirs(args.workdir, exist_ok=True)
    else:
        args.workdir = tempfile.mkdtemp(prefix='sop-diff-')
    failures = 0
    lines = 0
    seeds = range(args.seed, args.seed + args.count)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for seed, problem in pool.map(lambda s: run_one(args, s), seeds):
            if isinstance(problem, str):
                failures += 1
                print('FAIL seed %d: %s' % (seed, problem))
            else:
                lines += problem
    print('%d of %d programs matched (%d expressions each; %d output lines compared; '
          'files in %s)' % (args.count - failures, args.count, args.exprs, lines,
                            args.workdir))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
