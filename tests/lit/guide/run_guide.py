#!/usr/bin/env python3
"""Checks every example of the language guide (docs/안내서.md) against the compiler.

Usage: run_guide.py --sopc PATH [--guide FILE] [--wine PATH] [--gdb PATH] [--jobs N] [--workdir DIR]
                    [--keep]

Conventions of the guide (also explained in the guide's own section on them):

  ```sop [option ...]          a complete program; options such as --핫스왑 or --창 go to sopc
  ```sop 조각                  a fragment: shown, never compiled
  ```sop 파일=NAME             a further source file NAME, written beside the next program
                               (for `포함`; NAME may name a subdirectory, lib/x.sop); it is
                               checked through that program
  ```출력 [종료=N] [인자=A,B]   expected standard output of the program run under Wine, exactly;
                               the exit code must be N (default 0), arguments A B are passed
  ```표준오류                  expected standard error of the run of the 출력 block before it
  ```진단 [자세히]             expected standard error of `sopc --check`, exactly (exit code 1);
                               with 자세히 in the snippet form (--진단=자세히)
  ```시험 [종료=N]             expected standard output of `sopc --시험`, exactly: the tests'
                               lines and the closing count; the exit code must be N (default 0)
  ```덤프 OPTION [NAME ...]    expected lines of `sopc OPTION`: for --dump-calls and --dump-risky
                               the lines that mention the example's file; for --dump-ir the
                               functions NAME ... in the order given
  ```gdb                       the program built with -g, read by gdb (-batch): each line
                               "(gdb) COMMAND" gives a command, the lines after it are what gdb
                               answers; "…" in an answer stands for any text (addresses)

One or more of these check blocks must follow a `sop` block directly (blank lines between them
are allowed); a `sop` block with no check block and no 조각 mark is an error, and so is a check
block that follows no program. In compiler output the example's temporary file name is replaced
by 예제.sop, which is the name the guide shows.
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SHOWN_NAME = '예제.sop'
FENCE = re.compile(r'^```(.*)$')


class Example:
    def __init__(self, line, options):
        self.line = line          # 1-based line of the ```sop fence in the guide
        self.options = options    # extra sopc options
        self.source = ''
        self.files = []           # (name, text) of further source files beside the program
        self.checks = []          # (line, kind, words, text)


def parse_guide(text):
    """Splits the guide into examples; returns (examples, fragment count, errors)."""
    examples, errors, fragments = [], [], 0
    lines = text.split('\n')
    i = 0
    pending = None   # the last program block, while check blocks may still follow it
    files = []       # further source files waiting for the next program
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            if lines[i].strip() and pending is not None:
                if not pending.checks:
                    errors.append('%d: a sop block must be followed by a 출력, 진단 or 덤프 '
                                  'block, or be marked 조각' % pending.line)
                pending = None
            i += 1
            continue
        info = m.group(1).split()
        start = i + 1
        j = start
        while j < len(lines) and lines[j] != '```':
            j += 1
        if j == len(lines):
            errors.append('%d: code block is not closed' % (start))
            break
        body = '\n'.join(lines[start:j]) + ('\n' if j > start else '')
        kind = info[0] if info else ''
        if kind == 'sop':
            if pending is not None and not pending.checks:
                errors.append('%d: a sop block must be followed by a 출력, 진단 or 덤프 '
                              'block, or be marked 조각' % pending.line)
            pending = None
            named = [w[len('파일='):] for w in info[1:] if w.startswith('파일=')]
            if '조각' in info[1:]:
                fragments += 1
            elif named:
                files.append((named[0], body))
            else:
                pending = Example(start, info[1:])
                pending.source = body
                pending.files, files = files, []
                examples.append(pending)
        elif kind in ('출력', '표준오류', '진단', '덤프', '시험', 'gdb'):
            if pending is None:
                errors.append('%d: a %s block must follow a sop block' % (start, kind))
            else:
                pending.checks.append((start, kind, info[1:], body))
        elif kind.startswith('sop'):
            errors.append('%d: unknown code block kind %r' % (start, kind))
        i = j + 1
    if pending is not None and not pending.checks:
        errors.append('%d: a sop block must be followed by a 출력, 진단 or 덤프 block, '
                      'or be marked 조각' % pending.line)
    if files:
        errors.append('a 파일= block (%s) is followed by no program' % files[0][0])
    return examples, fragments, errors


def diff(want, got):
    return ''.join(difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                        'guide', 'actual'))


def ir_functions(dump, names):
    """The text of the functions `names` (in that order) in an IR dump."""
    blocks, name, cur = {}, None, []
    for line in dump.splitlines(True):
        if not line.startswith(' '):
            if name is not None:
                blocks.setdefault(name, ''.join(cur))
            m = re.match(r'함수 ([^(]+)\(', line)
            name, cur = (m.group(1) if m else None), [line]
        else:
            cur.append(line)
    if name is not None:
        blocks.setdefault(name, ''.join(cur))
    return ''.join(blocks.get(n, '(no function %s)\n' % n) for n in names)


def gdb_matches(want, got):
    """Does gdb's answer match the block's, where "…" stands for any text within a line?"""
    want_lines, got_lines = want.splitlines(), got.splitlines()
    if len(want_lines) != len(got_lines):
        return False
    for w, g in zip(want_lines, got_lines):
        pattern = '.*'.join(re.escape(piece) for piece in w.split('…'))
        if not re.fullmatch(pattern, g):
            return False
    return True


def check_gdb(args, line, ex, src, base, shown, want):
    """The program built with -g, and the commands of a gdb block run on it."""
    exe = base + '-g.exe'
    c = subprocess.run([args.sopc, '-g'] + ex.options + [src, '-o', exe], capture_output=True,
                       timeout=120)
    if c.returncode != 0:
        return ['%d: does not compile with -g (exit %d)\n%s' % (
            line, c.returncode, shown(c.stderr.decode('utf-8', 'replace')))]
    if not args.gdb:
        return ['%d: gdb not found; install it (scripts/install-deps.sh test)' % line]
    commands = [l[len('(gdb) '):] for l in want.splitlines() if l.startswith('(gdb) ')]
    command = [args.gdb, '-batch', '-nx', '-ex', 'set ada source-charset UTF-8']
    name = os.path.basename(src)
    for text in commands:
        # Each command is echoed, as the block shows it, before gdb's answer.
        command += ['-ex', 'echo (gdb) %s\\n' % text.replace('\\', '\\\\'),
                    '-ex', text.replace(SHOWN_NAME, name)]
    command.append(os.path.basename(exe))
    # Errors go to standard error: one stream keeps them in their place among the answers.
    r = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                       cwd=os.path.dirname(exe), env=dict(os.environ, LANG='C.UTF-8'))
    got = shown(r.stdout.decode('utf-8', 'replace'))
    if not gdb_matches(want, got):
        return ['%d: gdb differs\n%s' % (line, diff(want, got))]
    return []


def run_exe(args, exe, argv):
    env = dict(os.environ, WINEDEBUG='-all')
    r = None
    # Under heavy load Wine now and then ends a process with exit code 1 before it has run
    # (no output at all); a program that really fails does so the second time too.
    for attempt in (1, 2):
        try:
            r = subprocess.run([args.wine, exe] + argv, capture_output=True, env=env,
                               timeout=args.timeout, cwd=os.path.dirname(exe))
        except subprocess.TimeoutExpired:
            if attempt == 2:
                return None
            continue
        if not (r.returncode == 1 and not r.stdout and not r.stderr):
            break
    return r


def check_example(args, index, ex):
    folder = os.path.join(args.workdir, 'ex%d' % ex.line)
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, 'ex%d' % ex.line)
    src = base + '.sop'
    with open(src, 'w', encoding='utf-8') as f:
        f.write(ex.source)
    for fname, text in ex.files:
        path = os.path.join(folder, fname)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    name = os.path.basename(src)

    def shown(text):
        return text.replace(src, SHOWN_NAME).replace(name, SHOWN_NAME)

    problems = []
    built = None
    last_run = None
    for line, kind, words, want in ex.checks:
        if kind == '진단':
            form = ['--진단=자세히'] if '자세히' in words else []
            c = subprocess.run([args.sopc, '--check'] + form + ex.options + [src],
                               capture_output=True, timeout=120)
            got = shown(c.stderr.decode('utf-8', 'replace'))
            if c.returncode != 1:
                problems.append('%d: sopc --check exited with %d, expected 1\n%s'
                                % (line, c.returncode, got))
            elif got != want:
                problems.append('%d: diagnostic differs\n%s' % (line, diff(want, got)))
        elif kind == '덤프':
            if not words:
                problems.append('%d: 덤프 needs an option' % line)
                continue
            c = subprocess.run([args.sopc] + ex.options + [words[0], src],
                               capture_output=True, timeout=120)
            out = shown(c.stdout.decode('utf-8', 'replace'))
            if c.returncode != 0:
                problems.append('%d: sopc %s exited with %d\n%s' % (
                    line, words[0], c.returncode, shown(c.stderr.decode('utf-8', 'replace'))))
                continue
            if words[0] == '--dump-ir':
                got = ir_functions(out, words[1:])
            else:
                got = ''.join(l for l in out.splitlines(True) if SHOWN_NAME + ':' in l)
            if got != want:
                problems.append('%d: %s differs\n%s' % (line, words[0], diff(want, got)))
        elif kind == '시험':
            exit_code = 0
            for w in words:
                if w.startswith('종료='):
                    exit_code = int(w[len('종료='):])
                else:
                    problems.append('%d: unknown word %r on a 시험 block' % (line, w))
            env = dict(os.environ, SOPC_WINE=args.wine)
            c = subprocess.run([args.sopc, '--시험'] + ex.options + [src], capture_output=True,
                               timeout=args.timeout * 4, env=env)
            got = shown(c.stdout.decode('utf-8', 'replace').replace('\r\n', '\n'))
            if got != want:
                problems.append('%d: test run differs\n%s%s' % (
                    line, diff(want, got), shown(c.stderr.decode('utf-8', 'replace'))))
            if c.returncode != exit_code:
                problems.append('%d: sopc --시험 exited with %d, expected %d\n%s' % (
                    line, c.returncode, exit_code, shown(c.stderr.decode('utf-8', 'replace'))))
        elif kind == 'gdb':
            problems += check_gdb(args, line, ex, src, base, shown, want)
        elif kind == '표준오류':
            if last_run is None:
                problems.append('%d: a 표준오류 block must follow a 출력 block that ran' % line)
                continue
            got = shown(last_run.stderr.decode('utf-8', 'replace').replace('\r\n', '\n'))
            if got != want:
                problems.append('%d: standard error differs\n%s' % (line, diff(want, got)))
        else:
            last_run = None
            exit_code, argv = 0, []
            for w in words:
                if w.startswith('종료='):
                    exit_code = int(w[len('종료='):])
                elif w.startswith('인자='):
                    argv = w[len('인자='):].split(',')
                else:
                    problems.append('%d: unknown word %r on a 출력 block' % (line, w))
            if built is None:
                c = subprocess.run([args.sopc] + ex.options + [src, '-o', base + '.exe'],
                                   capture_output=True, timeout=120)
                built = c.returncode == 0
                if not built:
                    problems.append('%d: does not compile (exit %d)\n%s' % (
                        ex.line, c.returncode, shown(c.stderr.decode('utf-8', 'replace'))))
            if not built:
                continue
            r = run_exe(args, base + '.exe', argv)
            last_run = r
            if r is None:
                problems.append('%d: the program still runs after %d seconds, twice'
                                % (line, args.timeout))
                continue
            got = r.stdout.decode('utf-8', 'replace').replace('\r\n', '\n')
            if got != want:
                problems.append('%d: output differs\n%s' % (line, diff(want, got)))
            if r.returncode != exit_code:
                problems.append('%d: exit code %d, expected %d\n%s' % (
                    line, r.returncode, exit_code, r.stderr.decode('utf-8', 'replace')))
    if not problems and not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    return ex, problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument('--sopc', required=True)
    p.add_argument('--guide', default=os.path.join(here, '..', '..', '..', 'docs', '안내서.md'))
    p.add_argument('--wine', default=shutil.which('wine') or 'wine')
    p.add_argument('--gdb', default=shutil.which('gdb'))
    p.add_argument('--jobs', type=int, default=min(8, os.cpu_count() or 1))
    p.add_argument('--timeout', type=int, default=60, help='seconds one program may run')
    p.add_argument('--workdir')
    p.add_argument('--keep', action='store_true', help='keep the files of passing examples')
    args = p.parse_args()
    args.sopc = os.path.abspath(args.sopc)
    with open(args.guide, encoding='utf-8') as f:
        examples, fragments, errors = parse_guide(f.read())
    guide = os.path.basename(args.guide)
    for e in errors:
        print('FAIL %s:%s' % (guide, e))
    if not examples:
        print('FAIL %s: no examples found' % guide)
        return 1
    if args.workdir:
        os.makedirs(args.workdir, exist_ok=True)
    else:
        args.workdir = tempfile.mkdtemp(prefix='sop-guide-')
    args.workdir = os.path.abspath(args.workdir)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for ex, problems in pool.map(lambda ie: check_example(args, *ie), enumerate(examples)):
            for pr in problems:
                failures += 1
                print('FAIL %s:%d (example at line %d): %s' % (guide, int(pr.split(':')[0]),
                                                               ex.line, pr.split(':', 1)[1].strip()))
    checks = sum(len(e.checks) for e in examples)
    print('%d examples, %d checks, %d fragments, %d failures' % (
        len(examples), checks, fragments, failures + len(errors)))
    return 1 if failures or errors else 0


if __name__ == '__main__':
    sys.exit(main())
