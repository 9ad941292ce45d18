"""Checks that two independent records of where code came from agree: for every entry of the
position table (read from the executable) the DWARF line table (as llvm-dwarfdump
prints it) must give the same file and line at that address. Both are taken while the code is
emitted and moved when jumps are sized, so a fault in either shows here. Inlined bodies differ
by design (the table names the call, DWARF the callee), so the program is built without
inlining (--핫스왑). Prints "<n> entries agree" or one line per disagreement.

Usage: lines_agree.py EXE DWARFDUMP"""
import bisect
import codecs
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Inputs"))
from pe_image import position_functions, position_header, position_table  # noqa: E402


def position_entries(exe):
    """(address, file name, line) for every entry of the position table."""
    table = position_table(exe)
    text_start = position_header(table)[4]
    return [(text_start + offset, file, line)
            for _, _, _, entries in position_functions(table)
            for file, line, _, offset in entries if file]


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
