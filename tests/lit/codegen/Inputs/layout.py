"""Prints how an executable written by sopc is laid out, for FileCheck: the size of the headers,
the sections in order, how much of .data is in the file, where the exception directory points, which section holds the
UNWIND_INFO records that .pdata names and the position table, and whether the file ends where
the last section's raw data does. Read with the independent reader of tests/lit/Inputs."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Inputs"))
from pe_image import position_table, read_sections  # noqa: E402


def holder(sections, rva):
    return next((name for name, (start, size), _ in sections if start <= rva < start + size), "-")


def main():
    path = sys.argv[1]
    image = open(path, "rb").read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    optional = pe + 24
    headers = struct.unpack_from("<I", image, optional + 60)[0]
    exceptions = struct.unpack_from("<II", image, optional + 112 + 8 * 3)
    _, sections = read_sections(path)
    print("headers", headers)
    print("sections", " ".join(name for name, _, _ in sections))
    print(".data bytes in the file", next(len(data) for name, _, data in sections if name == ".data"))
    pdata = next((rva for name, rva, _ in sections if name == ".pdata"), None)
    print("exception directory", "= .pdata" if pdata == exceptions else f"{exceptions} != {pdata}")
    infos = {holder(sections, struct.unpack_from("<I", data, at + 8)[0])
             for name, _, data in sections if name == ".pdata" for at in range(0, len(data), 12)}
    print("unwind info in", " ".join(sorted(infos)))
    rdata = next(data for name, _, data in sections if name == ".rdata")
    print("position table in .rdata at", "8-aligned" if rdata.find(position_table(path)) % 8 == 0
          else "unaligned offset")
    count = struct.unpack_from("<H", image, pe + 6)[0]
    last = pe + 24 + 240 + 40 * (count - 1)
    raw, offset = struct.unpack_from("<II", image, last + 16)
    strings = struct.unpack_from("<I", image, pe + 12)[0]
    print("file ends", "after the last section" if len(image) == offset + raw or strings
          else f"at {len(image)}, not {offset + raw}")


main()
