#!/usr/bin/env python3
"""Writes a large tiled VPF database for timing vpfinfo: one library of
1,000 tiles (a 40 x 25 grid, TILEREF with its rectangles) and 20 coverages,
each with three feature classes (area, line, point, the line class through a
join table), both VDTs and a small face table in every tile directory.
Tables are made byte by byte here, independent of the library's writer.

    bench/make_database.py DIRECTORY [TILES_ACROSS TILES_DOWN COVERAGES]

Also writes DIRECTORY.tables: the header tables vpfinfo reads, one path a
line, for timing tabinfo --no-extent on the same tables.
"""
import os
import struct
import sys


def table(path, description, columns, rows):
    """columns: (name, type, count); rows of values; T fixed or '*'."""
    head = "L;%s;-;" % description
    for name, kind, count in columns:
        head += "%s=%s,%s,%s,%s,-,-,-,:" % (name, kind, count, "P" if name == "ID" else "N", name)
    head += ";"
    data = [struct.pack("<i", len(head)) + head.encode()]
    lengths = []
    for row in rows:
        out = b""
        for (name, kind, count), value in zip(columns, row):
            if kind == "T":
                text = str(value).encode("latin-1")
                if count == "*":
                    out += struct.pack("<i", len(text)) + text
                else:
                    out += text[:count].ljust(count)
            elif kind == "I":
                out += struct.pack("<i", value)
            elif kind == "S":
                out += struct.pack("<h", value)
            elif kind == "F":
                out += struct.pack("<f", value)
        lengths.append(len(out))
        data.append(out)
    with open(path, "wb") as f:
        f.write(b"".join(data))
    if any(count == "*" for _, _, count in columns):
        offset = len(data[0])
        index = struct.pack("<ii", len(rows), offset - 4)
        for length in lengths:
            index += struct.pack("<ii", offset, length)
            offset += length
        with open(path[:-1] + "x", "wb") as f:
            f.write(index)


def main():
    root = sys.argv[1]
    across, down, coverages = (int(a) for a in sys.argv[2:5]) if len(sys.argv) > 4 else (40, 25, 20)
    headers = []

    def put(path, *args):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        table(full, *args)
        headers.append(full)

    put("dht", "Database Header Table", [("ID", "I", 1), ("VPF_VERSION", "T", 10),
        ("DATABASE_NAME", "T", 8), ("DATABASE_DESC", "T", 100)], [(1, "2228-D", "BIG", "Large")])
    put("lat", "Library Attribute Table", [("ID", "I", 1), ("LIBRARY_NAME", "T", 8),
        ("XMIN", "F", 1), ("YMIN", "F", 1), ("XMAX", "F", 1), ("YMAX", "F", 1)],
        [(1, "WORLD", 0, 0, across, down)])
    put("world/lht", "Library Header Table", [("ID", "I", 1), ("LIBRARY_NAME", "T", 8),
        ("DESCRIPTION", "T", 100)], [(1, "WORLD", "Tiled library")])
    put("world/grt", "Geographic Reference Table", [("ID", "I", 1), ("DATA_TYPE", "T", 3),
        ("UNITS", "T", 3), ("ELLIPSOID", "T", 15), ("GEO_DATUM_CODE", "T", 3)],
        [(1, "GEO", "DEC", "WGS 84", "WGE")])
    names = ["cov%02d" % i for i in range(coverages)]
    put("world/cat", "Coverage Attribute Table", [("ID", "I", 1), ("COVERAGE_NAME", "T", 8),
        ("DESCRIPTION", "T", 50), ("LEVEL", "S", 1)],
        [(1, "tileref", "Tiles", 3)] + [(i + 2, n, "Coverage " + n, 3) for i, n in enumerate(names)])
    tiles = [("%s\\%d" % (chr(ord("a") + r // 26) + chr(ord("a") + r % 26), c), r, c)
             for r in range(down) for c in range(across)]
    put("world/tileref/tileref.aft", "Tile Reference", [("ID", "I", 1), ("TILE_NAME", "T", 8),
        ("FAC_ID", "I", 1)], [(i + 1, t[0], i + 2) for i, t in enumerate(tiles)])
    put("world/tileref/fbr", "Face Bounding Rectangles", [("ID", "I", 1), ("XMIN", "F", 1),
        ("YMIN", "F", 1), ("XMAX", "F", 1), ("YMAX", "F", 1)],
        [(1, 0, 0, across, down)] + [(i + 2, c, r, c + 1, r + 1) for i, (_, r, c) in enumerate(tiles)])
    put("world/tileref/fcs", "Feature Class Schema", [("ID", "I", 1), ("FEATURE_CLASS", "T", 8),
        ("TABLE1", "T", 12), ("TABLE1_KEY", "T", 16), ("TABLE2", "T", 12), ("TABLE2_KEY", "T", 16)],
        [(1, "TILEREF", "TILEREF.AFT", "FAC_ID", "FAC", "ID"), (2, "TILEREF", "FAC", "ID", "TILEREF.AFT", "FAC_ID")])
    table(os.path.join(root, "world/tileref/fac"), "Faces", [("ID", "I", 1)], [(1,)])
    fcs_columns = [("ID", "I", 1), ("FEATURE_CLASS", "T", 8), ("TABLE1", "T", 12),
                   ("TABLE1_KEY", "T", 16), ("TABLE2", "T", 12), ("TABLE2_KEY", "T", 16)]
    for n in names:
        relations = [("AREAA", "AREAA.AFT", "FAC_ID", "FAC", "ID"),
                     ("LINEL", "LINEL.LFT", "ID", "LINEL.LJT", "LFT_ID"),
                     ("LINEL", "LINEL.LJT", "EDG_ID", "FAC", "ID"),
                     ("POINTP", "POINTP.PFT", "END_ID", "FAC", "ID")]
        rows = []
        for c, t1, k1, t2, k2 in relations:
            rows += [(len(rows) + 1, c, t1, k1, t2, k2), (len(rows) + 2, c, t2, k2, t1, k1)]
        put("world/%s/fcs" % n, "Feature Class Schema", fcs_columns, rows)
        put("world/%s/fca" % n, "Feature Class Attributes", [("ID", "I", 1), ("FCLASS", "T", 8),
            ("TYPE", "T", 1), ("DESCR", "T", 50)],
            [(1, "AREAA", "A", "Areas"), (2, "LINEL", "L", "Lines"), (3, "POINTP", "P", "Points")])
        put("world/%s/int.vdt" % n, "Integer Value Descriptions", [("ID", "I", 1), ("TABLE", "T", 12),
            ("ATTRIBUTE", "T", 16), ("VALUE", "S", 1), ("DESCRIPTION", "T", 50)],
            [(v, "areaa.aft", "KIND", v, "Kind %d" % v) for v in range(1, 11)])
        put("world/%s/char.vdt" % n, "Character Value Descriptions", [("ID", "I", 1), ("TABLE", "T", 12),
            ("ATTRIBUTE", "T", 16), ("VALUE", "T", 5), ("DESCRIPTION", "T", 50)],
            [(1, "linel.lft", "F_CODE", "AP030", "Road")])
        feature = [("ID", "I", 1), ("F_CODE", "T", 5), ("NAM", "T", "*"), ("KIND", "S", 1), ("TILE_ID", "S", 1)]
        for cls, key in (("areaa.aft", "FAC_ID"), ("linel.lft", None), ("pointp.pft", "END_ID")):
            columns = feature + ([(key, "I", 1)] if key else [])
            put("world/%s/%s" % (n, cls), "Features", columns,
                [(i + 1, "AP030", "Feature %d" % i, i % 10 + 1, i % len(tiles) + 1) + ((1,) if key else ())
                 for i in range(200)])
        put("world/%s/linel.ljt" % n, "Joins", [("ID", "I", 1), ("LFT_ID", "I", 1), ("EDG_ID", "I", 1),
            ("TILE_ID", "S", 1)], [(i + 1, i + 1, 1, i % len(tiles) + 1) for i in range(200)])
        for name, _, _ in tiles:
            where = os.path.join(root, "world", n, *name.split("\\"))
            os.makedirs(where, exist_ok=True)
            table(os.path.join(where, "fac"), "Faces", [("ID", "I", 1)], [(1,)])
    with open(root.rstrip("/") + ".tables", "w") as f:
        f.write("\n".join(headers) + "\n")


if __name__ == "__main__":
    main()
