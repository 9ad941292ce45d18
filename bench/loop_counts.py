#!/usr/bin/env python3
"""Instructions per loop in objdump output (bench/disasm.sh): for every backward jump, the
number of instructions from its target to the jump itself, and how many of them are divides,
memory accesses and taken-or-not branches. The innermost loops are the shortest ranges.

usage: bench/disasm.sh BUILD PROGRAM.sop FUNCTION | bench/loop_counts.py
"""
import re
import sys

lines = []
for text in sys.stdin:
    m = re.match(r'\s*([0-9a-f]+):\s+(\S+)\s*(.*)', text)
    if m:
        lines.append((int(m.group(1), 16), m.group(2), m.group(3)))
index = {addr: i for i, (addr, _, _) in enumerate(lines)}
for i, (addr, op, args) in enumerate(lines):
    if not op.startswith('j'):
        continue
    m = re.match(r'(0x)?([0-9a-f]+)', args)
    if not m:
        continue
    target = int(m.group(2), 16)
    if target > addr or target not in index:
        continue
    body = lines[index[target]:i + 1]
    divides = sum(1 for _, o, _ in body if o in ('div', 'idiv'))
    memory = sum(1 for _, _, a in body if 'PTR' in a)
    jumps = sum(1 for _, o, _ in body if o.startswith('j'))
    print('loop %#x-%#x: %d instructions, %d divides, %d memory operands, %d jumps'
          % (target, addr, len(body), divides, memory, jumps))
