"""Reads the position table of an executable written by sopc and prints, for the functions
named on the command line, one line per entry: "<function> <file>:<line>:<column> +<offset>".
An independent reader of the table's layout, so that the tests see what the runtime will."""
import struct
import sys


def sections(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, pe + 6)[0]
    found = {}
    for i in range(count):
        h = pe + 24 + 240 + 40 * i
        name = image[h:h + 8].rstrip(b"\0").decode()
        size, rva, _, offset = struct.unpack_from("<IIII", image, h + 8)
        found[name] = image[offset:offset + size]
    return found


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


def main():
    table = sections(open(sys.argv[1], "rb").read())[".srcmap"]
    magic, functions, files, file_table, text_start, text_end, pushed, ready = struct.unpack_from(
        "<IIIIQQII", table)
    assert magic == 0x4C504F53, hex(magic)
    assert text_start == 0x140001000 and text_end > text_start
    assert 0 < pushed < ready, (pushed, ready)
    names = [text_at(table, struct.unpack_from("<I", table, file_table + 4 * i)[0])
             for i in range(files)]
    starts = [struct.unpack_from("<II", table, 40 + 8 * k) for k in range(functions)]
    for k, (start, lines) in enumerate(starts):
        end = starts[k + 1][0] if k + 1 < functions else text_end - text_start
        assert start < end, (k, start, end)
        name, p = leb(table, lines, False)
        function = text_at(table, name)
        file, p = leb(table, p, False)
        count, p = leb(table, p, False)
        offset, line = start, 0
        for _ in range(count):
            delta, p = leb(table, p, False)
            line_delta, p = leb(table, p, True)
            column, p = leb(table, p, False)
            offset += delta
            line += line_delta
            assert offset < end, (function, offset, end)
            if function in sys.argv[2:]:
                print(f"{function} {names[file - 1] if file else '-'}:{line}:{column} +{offset - start}")


main()
