"""A byte-by-byte builder of small VPF databases for vpfexport's tests.

Tables are written from their columns and rows as the format lays them
out (header length, header text, rows; an index file beside a table whose
rows vary in length), independently of the library's writer.  Coverages
are untiled, faces and edges named by plain integers.
"""

import os
import struct


class Table:
    def __init__(self, description, columns):
        # columns: (name, type letter, count or -1, value table or "-")
        self.description = description
        self.columns = columns
        self.rows = []

    def row(self, *cells):
        self.rows.append(cells)
        return self

    def header(self):
        text = "L;%s;-;" % self.description
        for name, kind, count, vdt in self.columns:
            key = "P" if name == "ID" else "N"
            text += "%s=%s,%s,%s,%s,%s,-,-,:" % (
                name, kind, "*" if count < 0 else count, key, name, vdt)
        return (text + ";").encode("latin-1")

    def cell(self, kind, count, value):
        if kind == "T":
            data = (value or "").encode("latin-1")
            if count < 0:
                return struct.pack("<i", len(data)) + data
            return data.ljust(count, b" ")[:count]
        if kind == "I":
            return struct.pack("<i", -2147483647 if value is None else value)
        if kind == "S":
            return struct.pack("<h", -32767 if value is None else value)
        if kind == "F":
            return struct.pack("<f", value)
        if kind == "K":
            # A key triplet: its width codes (4-byte ids, or none), then the ids.
            row, tile, ext = value
            code = (3 << 6) | ((3 << 4) if tile else 0) | ((3 << 2) if ext else 0)
            ids = [v for v in (row, tile, ext) if v]
            return bytes([code]) + b"".join(struct.pack("<i", v) for v in ids)
        if kind in "CZ":
            width = 2 if kind == "C" else 3
            data = b"".join(struct.pack("<" + "f" * width, *p) for p in value)
            return (struct.pack("<i", len(value)) if count < 0 else b"") + data
        raise ValueError(kind)

    def write(self, directory, name):
        header = self.header()
        content = struct.pack("<i", len(header)) + header
        first = len(content)
        lengths = []
        for cells in self.rows:
            row = b"".join(self.cell(k, c, v) for (_, k, c, _), v in zip(self.columns, cells))
            lengths.append(len(row))
            content += row
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, name), "wb") as out:
            out.write(content)
        if any(c < 0 for _, _, c, _ in self.columns):
            index = struct.pack("<ii", len(lengths), first - 4)
            offset = first
            for length in lengths:
                index += struct.pack("<ii", offset, length)
                offset += length
            base, dot, ext = name.rpartition(".")
            index_name = (base + "." + ext[:-1] + "x") if dot else name[:-1] + "x"
            with open(os.path.join(directory, index_name), "wb") as out:
                out.write(index)


def I(name):
    return (name, "I", 1, "-")


def T(name, count, vdt="-"):
    return (name, "T", count, vdt)


def database(root, libraries):
    """The database's DHT and LAT; libraries: [(name, box)]."""
    Table("Database Header Table", [I("ID"), T("VPF_VERSION", 10), T("DATABASE_NAME", 8),
                                    T("DATABASE_DESC", 50)]).row(
        1, "2228-D", "TESTDB", "Made for the tests").write(root, "dht")
    lat = Table("Library Attribute Table", [I("ID"), T("LIBRARY_NAME", 8), ("XMIN", "F", 1, "-"),
                                            ("YMIN", "F", 1, "-"), ("XMAX", "F", 1, "-"),
                                            ("YMAX", "F", 1, "-")])
    for n, (name, box) in enumerate(libraries, 1):
        lat.row(n, name, *box)
    lat.write(root, "lat")


def library(directory, name, coverages):
    """LHT, GRT (geographic WGS 84) and CAT; coverages: [(name, level)]."""
    Table("Library Header Table", [I("ID"), T("LIBRARY_NAME", 8), T("DESCRIPTION", 50)]).row(
        1, name, "Test library").write(directory, "lht")
    Table("Geographic Reference Table", [I("ID"), T("DATA_TYPE", 3), T("UNITS", 3),
                                         T("GEO_DATUM_CODE", 3)]).row(
        1, "GEO", "DEC", "WGE").write(directory, "grt")
    cat = Table("Coverage Attribute Table", [I("ID"), T("COVERAGE_NAME", 8),
                                             T("DESCRIPTION", 50), ("LEVEL", "S", 1, "-")])
    for n, (cov, level) in enumerate(coverages, 1):
        cat.row(n, cov, cov + " coverage", level)
    cat.write(directory, "cat")


def fcs(directory, relations):
    """relations: [(class, table1, key1, table2, key2)], written both ways."""
    t = Table("Feature Class Schema", [I("ID"), T("FEATURE_CLASS", 8), T("TABLE1", 12),
                                       T("TABLE1_KEY", 16), T("TABLE2", 12), T("TABLE2_KEY", 16)])
    n = 1
    for cls, t1, k1, t2, k2 in relations:
        t.row(n, cls, t1, k1, t2, k2)
        t.row(n + 1, cls, t2, k2, t1, k1)
        n += 2
    t.write(directory, "fcs")


def faces(directory, edges, rings, face_count):
    """EDG from (coordinates, start node, end node, right face, left face,
    right edge, left edge), a face an id or a key triplet (row, tile,
    external) naming a face across a tile line; RNG from (face, start
    edge); FAC from the first ring of each face."""
    face = ("K", 1, "-") if any(isinstance(e[3], tuple) or isinstance(e[4], tuple)
                                for e in edges) else ("I", 1, "-")
    if face[0] == "K":
        edges = [(c, s, e, *(f if isinstance(f, tuple) else (f, 0, 0) for f in (r, l)), re, le)
                 for c, s, e, r, l, re, le in edges]
    edg = Table("Edge Primitive Table", [I("ID"), I("START_NODE"), I("END_NODE"),
                                         ("RIGHT_FACE",) + face, ("LEFT_FACE",) + face,
                                         I("RIGHT_EDGE"), I("LEFT_EDGE"),
                                         ("COORDINATES", "C", -1, "-")])
    for n, (coords, start, end, right, left, right_edge, left_edge) in enumerate(edges, 1):
        edg.row(n, start, end, right, left, right_edge, left_edge, coords)
    edg.write(directory, "edg")
    rng = Table("Ring Table", [I("ID"), I("FACE_ID"), I("START_EDGE")])
    first = {}
    for n, (face, start_edge) in enumerate(rings, 1):
        rng.row(n, face, start_edge)
        first.setdefault(face, n)
    rng.write(directory, "rng")
    fac = Table("Face Primitive Table", [I("ID"), I("RING_PTR")])
    for face in range(1, face_count + 1):
        fac.row(face, first.get(face, 0))
    fac.write(directory, "fac")


def tileref(lib, tiles):
    """The TILEREF coverage: tiles [(name, (xmin, ymin, xmax, ymax))], tile
    i's face i + 1 (face 1 the universe)."""
    cov = os.path.join(lib, "tileref")
    aft = Table("Tile Reference Area Feature Table", [I("ID"), T("TILE_NAME", 8), I("FAC_ID")])
    fbr = Table("Face Bounding Rectangle Table", [I("ID")] + [(n, "F", 1, "-") for n in
                                                             ("XMIN", "YMIN", "XMAX", "YMAX")])
    fbr.row(1, 0, 0, 0, 0)
    for n, (name, box) in enumerate(tiles, 1):
        aft.row(n, name, n + 1)
        fbr.row(n + 1, *box)
    aft.write(cov, "tileref.aft")
    fbr.write(cov, "fbr")
    fcs(cov, [("TILEREF", "TILEREF.AFT", "FAC_ID", "FAC", "ID")])
    fac = Table("Face Primitive Table", [I("ID"), I("RING_PTR")])
    for n in range(len(tiles) + 1):
        fac.row(n + 1, 0)
    fac.write(cov, "fac")
