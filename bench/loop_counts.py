#!/usr/bin/env python3
"""Instructions per loop in objdump output (bench/disasm.sh): for every backward jump, the
number of instructions from its target to the jump itself, and how many of them are divides,
multiplies, memory accesses, RIP-relative addresses and taken-or-not branches. The innermost
loops are the shortest ranges; --innermost prints only the loops that hold no other loop.
GNU and LLVM objdump (Intel syntax) both work.

usage: bench/disasm.sh BUILD PROGRAM.sop FUNCTION | bench/loop_counts.py [--innermost]
"""
import re
import sys

lines = []
for text in sys.stdin:
    m = re.match(r'\s*([0-9a-f]+):\s+(\S+)\s*(.*)', text)
    if m:
        lines.append((int(m.group(1), 16), m.group(2), m.group(3)))
index = {addr: i for i, (addr, _, _) in enumerate(lines)}
loops = []
for i, (addr, op, args) in enumerate(lines):
    if not op.startswith('j'):
        continue
    m = re.match(r'(0x)?([0-9a-f]+)', args)
    if not m:
        continue
    target = int(m.group(2), 16)
    if target > addr or target not in index:
        continue
    loops.append((index[target], i))
if '--innermost' in sys.argv[1:]:
    loops = [(s, e) for s, e in loops
             if not any((s2, e2) != (s, e) and s <= s2 and e2 <= e for s2, e2 in loops)]
for start, end in loops:
    body = lines[start:end + 1]
    divides = sum(1 for _, o, _ in body if o in ('div', 'idiv'))
    multiplies = sum(1 for _, o, _ in body if o in ('mul', 'imul'))
    memory = sum(1 for _, _, a in body if 'ptr' in a.lower())
    rip = sum(1 for _, _, a in body if 'rip' in a)
    jumps = sum(1 for _, o, _ in body if o.startswith('j'))
    print('loop %#x-%#x: %d instructions, %d divides, %d multiplies, %d memory operands, '
          '%d rip-relative, %d jumps'
          % (lines[start][0], lines[end][0], len(body), divides, multiplies, memory, rip, jumps))
