#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

    fuzz/make_corpus.py [SOURCE_DIRECTORY]

Seeds come from the bundled samples and from a few small tables made here
byte by byte: one of every column type, in both byte orders, a fixed-length
one and one without rows.  The same sources always give the same bytes.

The files named by their SHA-1 are not made here: they are what long runs
of the targets found, merged (-merge=1, inputs up to 512 bytes for the
table target and 256 for the others) to the fewest files that keep the
coverage, so that a short run starts where the long ones got to.
"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
corpus = os.path.join(here, "corpus")


def read(*parts):
    with open(os.path.join(source, *parts), "rb") as f:
        return f.read()


def write(target, name, data):
    directory = os.path.join(corpus, target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


class Table:
    """A table file and its index, numbers in one byte order."""

    def __init__(self, header, msb_first=False):
        self.order = ">" if msb_first else "<"
        self.header = header.encode()
        self.rows = []

    def i32(self, v):
        return struct.pack(self.order + "i", v)

    def table_bytes(self):
        return self.i32(len(self.header)) + self.header + b"".join(self.rows)

    def index_bytes(self):
        out = [self.i32(len(self.rows)), self.i32(len(self.header))]
        offset = 4 + len(self.header)
        for row in self.rows:
            out += [self.i32(offset), self.i32(len(row))]
            offset += len(row)
        return b"".join(out)


EVERY_TYPE = ("L;Every type;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,Name,-,-,-,:"
              "CODE=T,1,N,Code,-,-,-,:SHORT=S,1,N,Short,-,-,-,:F=F,1,N,Float,-,-,-,:"
              "R=R,1,N,Double,-,-,-,:WHEN=D,1,N,Date,-,-,-,:PTS=C,*,N,Points,-,-,-,:"
              "Z=Z,1,N,3f,-,-,-,:B=B,1,N,2d,-,-,-,:Y=Y,1,N,3d,-,-,-,:"
              "KEY=K,1,N,Key,-,-,-,:KEYS=K,*,N,Keys,-,-,-,:NOTHING=X,1,N,Null,-,-,-,:;")


def every_type(msb_first):
    t = Table(EVERY_TYPE if not msb_first else "M" + EVERY_TYPE[1:], msb_first)
    o = t.order
    for n in (1, 2, 3):
        name = b"row" * n
        row = struct.pack(o + "i", n)
        row += struct.pack(o + "i", len(name)) + name
        row += b"ABC"[n - 1:n]
        row += struct.pack(o + "hfd", -n, n * 0.5, n * 0.25)
        row += b"1999123123595900000"[:19] + bytes([0x30 + n])
        row += struct.pack(o + "i", n) + b"".join(struct.pack(o + "ff", i, -i) for i in range(n))
        row += struct.pack(o + "fff", 1, 2, 3) + struct.pack(o + "dd", 4, 5)
        row += struct.pack(o + "ddd", 6, 7, 8)
        row += bytes([0xE4]) + struct.pack(o + "i", 70000 + n) + struct.pack(o + "H", 65535) + bytes([n])
        row += struct.pack(o + "i", 2) + bytes([0x40, n]) + bytes([0])
        t.rows.append(row)
    return t


def fixed_table():
    t = Table("L;Fixed;-;ID=I,1,P,Id,-,-,-,:NAME=T,5,N,Name,-,-,-,:PT=C,1,N,Point,-,-,-,:;")
    for n in (1, 2):
        t.rows.append(struct.pack("<i", n) + b"abcde" + struct.pack("<ff", n, n))
    return t


def table_input(table, index):
    return struct.pack(">H", len(table)) + table + index


def header_text(table):
    (length,) = struct.unpack("<i", table[:4])
    if table[4:5] in (b"M", b"m"):
        (length,) = struct.unpack(">i", table[:4])
    return table[4:4 + length]


def ring_walk_input(built_links, dimensions, edges, ring_ptrs, rings):
    """A tile of edges (start and end node, right and left face, right and
    left edge, coordinates), face ring pointers and rings (face, start
    edge) as fuzz_ring_walk reads it."""
    data = bytearray([ord("B") if built_links else 0, dimensions - 2, len(edges), len(ring_ptrs),
                      len(rings)])
    for *fields, coords in edges:
        positions = len(coords) // dimensions - (2 if built_links else 0)
        data += struct.pack(f"{len(fields) + 1 + len(coords)}b", *fields, positions, *coords)
    data += struct.pack(f"{len(ring_ptrs)}b", *ring_ptrs)
    data += struct.pack(f"{2 * len(rings)}b", *(v for ring in rings for v in ring))
    return bytes(data)


def ring_walk_seeds():
    # A lake with an island that holds a pond, its links found by the target.
    lake = [(0, 0, 1, 2, 0, 0, [0, 0, 10, 0]), (0, 0, 1, 2, 0, 0, [10, 0, 10, 10]),
            (0, 0, 1, 2, 0, 0, [10, 10, 0, 10]), (0, 0, 1, 2, 0, 0, [0, 10, 0, 0]),
            (0, 0, 2, 3, 0, 0, [2, 2, 8, 2, 8, 8]), (0, 0, 3, 2, 0, 0, [2, 2, 2, 8, 8, 8]),
            (0, 0, 4, 3, 0, 0, [4, 4, 4, 6, 6, 6, 6, 4, 4, 4])]
    rings = [(1, 1), (2, 1), (2, 5), (3, 6), (3, 7), (4, 7)]
    write("ring_walk", "lake_island_pond", ring_walk_input(True, 2, lake, [1, 2, 4, 6], rings))
    # A square of one closed edge with a dangling edge, links given.
    square = [(1, 1, 2, 1, 2, 1, [0, 0, 0, 4, 4, 4, 4, 0, 0, 0]),
              (1, 2, 2, 2, 2, 1, [0, 0, 1, 1, 2, 1])]
    write("ring_walk", "dangling", ring_walk_input(False, 2, square, [1, 2], [(1, 1), (2, 1)]))
    # A 3-D line of two edges.
    line = [(1, 2, 1, 1, 0, 0, [0, 0, 1, 1, 1, 2]), (2, 3, 1, 1, 0, 0, [1, 1, 2, 2, 3, 3])]
    write("ring_walk", "line_3d", ring_walk_input(False, 3, line, [0], []))


def main():
    ring_walk_seeds()
    samples = [("edg", "edx"), ("txt", "txx"), ("lht", None)]
    for table, index in samples:
        data = read("samples", table)
        write("table_bytes", table, table_input(data, read("samples", index) if index else b""))
        write("definition_text", table, header_text(data) + b"\0" + bytes(range(1, 200)))
        write("text_definitions", table + ".def", read("samples", "src", table + ".def"))

    for name, t in (("every_type", every_type(False)), ("every_type_msb", every_type(True)),
                    ("fixed", fixed_table())):
        write("table_bytes", name, table_input(t.table_bytes(), t.index_bytes()))
        write("definition_text", name, t.header + b"\0" + b"".join(t.rows)[:300])
    empty = Table("L;Empty;-;ID=I,1,P,Id,-,-,-,:TEXT=T,*,N,Text,-,-,-,:;")
    write("table_bytes", "no_rows", table_input(empty.table_bytes(), empty.index_bytes()))

    write("text_definitions", "quoted.def",
          b"# comment line\n"
          b"L;\"Quoted \\: description\";-;\\\n"
          b"ID=I,1,P,#comment\\Row Identifier,-,-,-,:\\\n"
          b"\tNAME=T,12,N,Name,VALUES.VDT,-,notes.doc,:;\n"
          b"trailing line\n")
    write("text_definitions", "continued.def", b"L;d;-;ID=I,1,P,Id,:\\\r\nX=X,1,N,x,:;\\")

    # The database target: the sample database's tables in the target's
    # order of files, each after its length in two bytes.
    def database_input(*files):
        data = b""
        for parts in files:
            content = read("samples", "db", *parts) if parts else b""
            data += struct.pack("<H", len(content)) + content
        return data

    trans = ("region", "trans")
    write("database", "sample", database_input(
        ("dht",), ("lat",), ("region", "lht"), ("region", "cat"), ("region", "grt"),
        ("region", "tileref", "tileref.aft"), ("region", "tileref", "fbr"),
        trans + ("fcs",), trans + ("fca",), trans + ("int.vdt",), trans + ("char.vdt",),
        trans + ("roadl.lft",), trans + ("roadl.lfx",), ("region", "lineage.doc"),
        ("region", "lineage.dox"), trans + ("n", "w", "edg"), trans + ("n", "w", "edx")))
    # Under 4 KiB, as CI's runs take them: the header tables left out.
    write("database", "hydro", database_input(
        (), ("lat",), (), ("region", "cat"), (),
        ("region", "tileref", "tileref.aft"), ("region", "tileref", "fbr"),
        ("region", "hydro", "fcs"), ("region", "hydro", "fca"), ("region", "hydro", "int.vdt"),
        ("region", "hydro", "char.vdt"), ("region", "hydro", "lakea.aft"), (), (), (),
        ("region", "hydro", "s", "w", "edg"), ("region", "hydro", "s", "w", "edx")))


if __name__ == "__main__":
    main()
