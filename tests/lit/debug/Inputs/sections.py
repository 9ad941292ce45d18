"""Compares the sections of two executables written by sopc: the first written without and the
second with debug information. Every section of the first must be in the second with the
same address and the same bytes, and the second may only add sections named .debug_*
(their names stand in the COFF string table as "/<offset>"). Prints one line per section
of the second: "<name> same", "<name> added" or "<name> DIFFERENT"; then the entry points."""
import struct
import sys


def read(path):
    image = open(path, "rb").read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count, _, symbols, nsymbols = struct.unpack_from("<HIII", image, pe + 6)
    strings = symbols + 18 * nsymbols if symbols else None
    entry = struct.unpack_from("<I", image, pe + 24 + 16)[0]
    found = []
    for i in range(count):
        h = pe + 24 + 240 + 40 * i
        name = image[h:h + 8].rstrip(b"\0").decode()
        if name.startswith("/"):
            at = strings + int(name[1:])
            name = image[at:image.index(b"\0", at)].decode()
        size, rva, raw, offset = struct.unpack_from("<IIII", image, h + 8)
        # Bytes past the raw data (zero-filled .data) are not in the file.
        found.append((name, (rva, size), image[offset:offset + min(size, raw)]))
    return entry, found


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
