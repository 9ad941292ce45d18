"""Reads the position table of an executable written by sopc and prints, for the functions
named on the command line, one line per entry: "<function> <file>:<line>:<column> +<offset>".
An independent reader of the table's layout (tests/lit/Inputs/pe_image.py), so that the tests
see what the runtime will."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Inputs"))
from pe_image import position_functions, position_header, position_table  # noqa: E402


def main():
    table = position_table(sys.argv[1])
    magic, _, _, _, text_start, text_end, pushed, ready = position_header(table)
    assert magic == 0x4C504F53, hex(magic)
    assert text_start == 0x140001000 and text_end > text_start
    assert 0 < pushed < ready, (pushed, ready)
    for function, start, end, entries in position_functions(table):
        assert start < end, (function, start, end)
        for file, line, column, offset in entries:
            assert offset < end, (function, offset, end)
            if function in sys.argv[2:]:
                print(f"{function} {file or '-'}:{line}:{column} +{offset - start}")


if __name__ == "__main__":
    main()
