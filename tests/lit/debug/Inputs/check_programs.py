"""Compiles each program twice, without and with -g (and the given options both times), and
checks that the debug information verifies (llvm-dwarfdump --verify), that every range of a
location list is a non-empty part of its function's code, and that the program's
own sections are the same in both executables (sections.py). Prints one line per program:
"ok <file>", "skip <file>: ..." (it does not compile even without -g) or "FAIL <file>: <why>",
then "<n> programs".

Usage: check_programs.py SOPC DWARFDUMP WORKDIR [--option OPT ...] FILE..."""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from sections import read  # noqa: E402


SKIP = 'skip'


def ranges_outside_functions(dwarfdump, exe):
    """Location-list ranges that are empty or reach outside the function they are in."""
    out = subprocess.run([dwarfdump, '--debug-info', exe], capture_output=True, text=True).stdout
    problems, low, high, in_function = [], None, None, False
    for line in out.splitlines():
        if re.match(r'0x[0-9a-f]+:\s{3}DW_TAG_', line):  # a child of the unit
            in_function = 'DW_TAG_subprogram' in line
            low = high = None
        m = re.search(r'DW_AT_(low|high)_pc\s+\(0x([0-9a-f]+)\)', line)
        if m and in_function:  # the function's own come before those of its inlined calls
            if m.group(1) == 'low' and low is None:
                low = int(m.group(2), 16)
            elif m.group(1) == 'high' and high is None:
                high = int(m.group(2), 16)
        m = re.match(r'\s+\[0x([0-9a-f]+), 0x([0-9a-f]+)\): ', line)
        if m and in_function:
            start, end = int(m.group(1), 16), int(m.group(2), 16)
            if not (low is not None and high is not None and low <= start < end <= high):
                problems.append('[0x%x, 0x%x) not in [0x%x, 0x%x)' % (start, end, low or 0,
                                                                    high or 0))
    return problems


def check(sopc, dwarfdump, workdir, options, path):
    base = os.path.join(workdir, os.path.basename(path))
    plain, debug = base + '.exe', base + '-g.exe'
    c = subprocess.run([sopc] + options + [path, '-o', plain], capture_output=True)
    if c.returncode != 0:
        return SKIP  # a program for other options (교체 needs --핫스왑)
    c = subprocess.run([sopc, '-g'] + options + [path, '-o', debug], capture_output=True)
    if c.returncode != 0:
        return 'sopc -g exited with %d: %s' % (c.returncode, c.stderr.decode('utf-8', 'replace'))
    v = subprocess.run([dwarfdump, '--verify', debug], capture_output=True, text=True)
    if v.returncode != 0 or 'No errors.' not in v.stdout:
        return 'llvm-dwarfdump --verify:\n' + v.stdout + v.stderr
    outside = ranges_outside_functions(dwarfdump, debug)
    if outside:
        return 'location ranges outside their function: ' + '; '.join(outside[:3])
    before = {name: (place, data) for name, place, data in read(plain)[1]}
    for name, place, data in read(debug)[1]:
        if name in before:
            if before.pop(name) != (place, data):
                return 'section %s differs' % name
        elif not name.startswith('.debug_'):
            return 'unexpected section %s' % name
    if before:
        return 'sections missing with -g: %s' % ', '.join(before)
    return None


def main():
    sopc, dwarfdump, workdir = sys.argv[1:4]
    rest = sys.argv[4:]
    options, files = [], []
    while rest:
        if rest[0] == '--option':
            options.append(rest[1])
            rest = rest[2:]
        else:
            files.append(rest.pop(0))
    os.makedirs(workdir, exist_ok=True)
    for path in files:
        problem = check(sopc, dwarfdump, workdir, options, path)
        if problem is None:
            print('ok %s' % path)
        elif problem is SKIP:
            print('skip %s: does not compile with these options' % path)
        else:
            print('FAIL %s: %s' % (path, problem))
    print('%d programs' % len(files))


main()
