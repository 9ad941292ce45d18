"""Compares the sections of two executables written by sopc: the first written without and the
second with debug information. Every section of the first must be in the second with the
same address and the same bytes, and the second may only add sections named .debug_*
(their names stand in the COFF string table as "/<offset>"). Prints one line per section
of the second: "<name> same", "<name> added" or "<name> DIFFERENT"; then the entry points."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Inputs"))
from pe_image import read_sections as read  # noqa: E402


def main():
    plain_entry, plain = read(sys.argv[1])
    debug_entry, debug = read(sys.argv[2])
    before = {name: (rva, data) for name, rva, data in plain}
    for name, rva, data in debug:
        if name in before:
            print(name, "same" if before.pop(name) == (rva, data) else "DIFFERENT")
        else:
            print(name, "added" if name.startswith(".debug_") else "UNEXPECTED")
    for name in before:
        print(name, "MISSING")
    print("entry", "same" if plain_entry == debug_entry else "DIFFERENT")


if __name__ == "__main__":
    main()
