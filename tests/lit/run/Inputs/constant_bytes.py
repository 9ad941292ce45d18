"""Prints how often an eight-byte float pattern occurs in .rdata and in .text of an
executable: `constant_bytes.py EXE HEX64...`, one line "HEX rdata N text M" per pattern."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "Inputs"))
from pe_image import section  # noqa: E402

rdata, text = section(sys.argv[1], ".rdata"), section(sys.argv[1], ".text")
for pattern in sys.argv[2:]:
    key = struct.pack("<Q", int(pattern, 16))
    print("%s rdata %d text %d" % (pattern, rdata.count(key), text.count(key)))
