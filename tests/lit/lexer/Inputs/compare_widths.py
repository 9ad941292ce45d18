"""Compares the compiler's East Asian Width table (one class per line, from U+0000 on) with
Python's unicodedata for every code point.

Python's database answers "F" for code points it has no character for (CPython reads them
from an empty record), and it may be an older Unicode version than Debian's data that the
table is made from. So a code point that Python knows is compared with Python; one that it
does not know is compared with the Debian file the table was generated from.
"""
import os
import sys
import unicodedata

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "..", "scripts"))
import gen_east_asian_width  # noqa: E402

dump = open(sys.argv[1], encoding="ascii").read().split("\n")[:-1]
if len(dump) != 0x110000:
    sys.exit("expected %d lines, got %d" % (0x110000, len(dump)))
if not os.path.exists(gen_east_asian_width.SOURCE):
    sys.exit("%s is missing: install unicode-data (scripts/install-deps.sh)" % gen_east_asian_width.SOURCE)
debian, version = gen_east_asian_width.classes_of(gen_east_asian_width.SOURCE)

bad, by_python, by_file = [], 0, 0
for cp in range(0x110000):
    char = chr(cp)
    if unicodedata.category(char) != "Cn":
        want = unicodedata.east_asian_width(char)
        by_python += 1
    else:
        want = debian[cp]
        by_file += 1
    if dump[cp] != want:
        bad.append("U+%04X: table %s, expected %s" % (cp, dump[cp], want))
print("compared %d code points with Python %s's unicodedata (Unicode %s) and %d with %s"
      % (by_python, sys.version.split()[0], unicodedata.unidata_version, by_file, version))
if bad:
    print("\n".join(bad[:50]))
    sys.exit("%d code points differ" % len(bad))
