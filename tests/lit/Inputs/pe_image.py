"""Independent readers of what sopc writes into an executable, for the tests: the sections of
the PE file (long names through the COFF string table) and the position table (at the end of
.rdata), read without the compiler's own code, so that the tests see what Windows and the
runtime will."""
import struct


def read_sections(path):
    """(entry point RVA, [(name, (rva, size), bytes in the file)]) of the executable at path."""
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


def section(path, wanted):
    """The bytes of the section named `wanted`."""
    return next(data for name, _, data in read_sections(path)[1] if name == wanted)


def position_table(path):
    """The position table: the bytes of .rdata from the 8-aligned "SOPL" whose header names the
    start of .text (0x140001000), to the end of the section."""
    rdata = section(path, ".rdata")
    for at in range(0, len(rdata) - 40, 8):
        if rdata[at:at + 4] == b"SOPL" and struct.unpack_from("<Q", rdata, at + 16)[0] == 0x140001000:
            return rdata[at:]
    raise ValueError(f"{path}: no position table in .rdata")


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


def position_header(table):
    """magic, function count, file count, file table, .text start and end, and the two offsets of
    the frame pointer's set-up in the table's header."""
    return struct.unpack_from("<IIIIQQII", table)


def position_functions(table):
    """For every function of the position table, in code order: (name, start, end, entries),
    start and end from the start of .text, each entry (file name or None, line, column, offset
    from the start of .text)."""
    _, functions, files, file_table, text_start, text_end, _, _ = position_header(table)
    names = [text_at(table, struct.unpack_from("<I", table, file_table + 4 * i)[0])
             for i in range(files)]
    starts = [struct.unpack_from("<II", table, 40 + 8 * k) for k in range(functions)]
    for k, (start, lines) in enumerate(starts):
        end = starts[k + 1][0] if k + 1 < functions else text_end - text_start
        name, p = leb(table, lines, False)
        file, p = leb(table, p, False)
        count, p = leb(table, p, False)
        offset, line, entries = start, 0, []
        for _ in range(count):
            delta, p = leb(table, p, False)
            line_delta, p = leb(table, p, True)
            column, p = leb(table, p, False)
            offset += delta
            line += line_delta
            entries.append((names[file - 1] if file else None, line, column, offset))
        # A function name may begin with the byte 1, which stands for the prefix "__솝_".
        yield text_at(table, name).replace("\x01", "__솝_", 1), start, end, entries
