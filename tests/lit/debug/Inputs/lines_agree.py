"""Checks that two independent records of where code came from agree: for every entry of the
position table (.srcmap, read from the executable) the DWARF line table (as llvm-dwarfdump
prints it) must give the same file and line at that address. Both are taken while the code is
emitted and moved when jumps are sized, so a fault in either shows here. Inlined bodies differ
by design (the table names the call, DWARF the callee), so the program is built without
inlining (--핫스왑). Prints "<n> entries agree" or one line per disagreement.

Usage: lines_agree.py EXE DWARFDUMP"""
import bisect
import codecs
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sections import read  # noqa: E402


def leb(table, p, signed):
    value, shift = 0, 0
    while True:
        byte = table[p]
        p += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            if signed and byte & 0x40:
                value -= 1 << shift
            return value, p


def text_at(table, offset):
    return table[offset:table.index(b"\0", offset)].decode()


def position_entries(exe):
    """(address, file name, line) for every entry of the position table."""
    table = next(data for name, _, data in read(exe)[1] if name == ".srcmap")
    _, functions, files, file_table, text_start, _ = struct.unpack_from("<IIIIQQ", table)
    names = [text_at(table, struct.unpack_from("<I", table, file_table + 4 * i)[0])
             for i in range(files)]
    entries = []
    for k in range(functions):
        start, lines = struct.unpack_from("<II", table, 40 + 8 * k)
        _, p = leb(table, lines, False)
        file, p = leb(table, p, False)
        count, p = leb(table, p, False)
        offset, line = start, 0
        for _ in range(count):
            delta, p = leb(table, p, False)
            line_delta, p = leb(table, p, True)
            _, p = leb(table, p, False)
            offset += delta
            line += line_delta
            if file:
                entries.append((text_start + offset, names[file - 1], line))
    return entries


def line_rows(exe, dwarfdump):
    """The rows of the line program as (address, file name, line, ends a sequence)."""
    out = subprocess.run([dwarfdump, "--debug-line", exe], capture_output=True, text=True,
                         check=True).stdout
    files, rows, current = {}, [], None
    for text in out.splitlines():
        m = re.match(r"file_names\[\s*(\d+)\]:", text)
        if m:
            current = int(m.group(1))
            continue
        m = re.match(r'\s+name: "(.*)"', text)
        if m and current is not None:
            files[current] = codecs.escape_decode(m.group(1))[0].decode("utf-8")
            current = None
            continue
        m = re.match(r"0x([0-9a-f]{16})\s+(\d+)\s+\d+\s+(\d+)\s.*?(end_sequence)?\s*$", text)
        if m:
            rows.append((int(m.group(1), 16), files[int(m.group(3))], int(m.group(2)),
                         m.group(4) is not None))
    return rows


def main():
    exe, dwarfdump = sys.argv[1:3]
    rows = line_rows(exe, dwarfdump)
    addresses = [r[0] for r in rows]
    bad = 0
    entries = position_entries(exe)
    for address, name, line in entries:
        # The last row at or before the address; rows of one address: the last one applies.
        k = bisect.bisect_right(addresses, address) - 1
        while k >= 0 and rows[k][3] and rows[k][0] == address:
            k -= 1  # an end_sequence at this address ends the function before
        if k < 0 or rows[k][3]:
            print("no row for 0x%x (%s:%d)" % (address, name, line))
            bad += 1
            continue
        _, file, row_line, _ = rows[k]
        if not file.endswith(name) or row_line != line:
            print("0x%x: position table %s:%d, line table %s:%d" % (address, name, line, file,
                                                                     row_line))
            bad += 1
    if not bad:
        print("%d entries agree" % len(entries))


main()
