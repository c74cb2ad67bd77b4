"""Writes Python's reading of every code page 437 byte as a C++ table.

The table is an independent peer for tests/cp437_test.cc: each of the 256
bytes as the code point Python's cp437 codec decodes it to, and that code
point's UTF-8 as Python encodes it. Python reads 00h-1Fh and 7Fh as the
control characters, where the PC's font draws graphic glyphs; the test
knows that and checks those bytes against glyphs of its own.
"""

import sys


def main(out_path):
    rows = []
    for byte in range(256):
        char = bytes([byte]).decode("cp437")
        utf8 = char.encode("utf-8")
        escaped = "".join("\\x%02x" % b for b in utf8)
        rows.append('    {0x%04X, "%s", %d},' % (ord(char), escaped, len(utf8)))
    with open(out_path, "w", encoding="ascii") as out:
        out.write("// Generated at build time by tests/scripts/python_cp437.py.\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
