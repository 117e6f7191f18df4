#!/usr/bin/env python3
"""Reads tabdump's and tabinfo's output back with other tools' readers.

Random tables of every column type, in both byte orders, with fixed and
variable-length rows, are built by vpfbuild from rows written here; then
tabdump's CSV is read with Python's csv module (its WKT with Shapely), its
JSON Lines and GeoJSON with Python's json module (NaN refused), the GeoJSON
is checked for the structure RFC 7946 gives it, and every value must come
back as it was written.  tabinfo --json is read back on the sample tables,
on a directory tree of them, and on the random tables.

usage: check_table_tools.py VPFBUILD TABDUMP TABINFO SAMPLES_DIR
Exits 77 (skipped) when Shapely is missing (Debian: python3-shapely).
"""
import csv
import io
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    import numpy
    import shapely.wkt
except ImportError:
    print("skipped: the WKT reader is missing; install python3-shapely")
    sys.exit(77)

VPFBUILD, TABDUMP, TABINFO, SAMPLES = sys.argv[1:5]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        if len(failures) < 20:
            print("FAIL:", what)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


F_NULL = struct.unpack("<f", b"\xff\xff\xff\x7f")[0]
INT_NULL, SHORT_NULL = -2147483647, -32767

# name, type, count ('*' for variable); the first must be ID.
VARIABLE_COLUMNS = [
    ("ID", "I", "1"), ("HEIGHTS", "I", "*"), ("SMALL", "S", "1"), ("SMALLS", "S", "3"),
    ("WIDTH", "F", "1"), ("LEVELS", "F", "*"), ("LENGTH", "R", "1"), ("PAIR", "R", "2"),
    ("NAME", "T", "*"), ("LABEL", "T", "12"), ("CODE", "T", "1"), ("WHEN", "D", "1"),
    ("DATES", "D", "*"), ("SHAPE", "C", "*"), ("AT", "C", "1"), ("DEEP", "Z", "*"),
    ("PLACE", "B", "1"), ("TRACK", "Y", "*"), ("LEFT", "K", "1"), ("NEAR", "K", "*"),
    ("NONE", "X", "*"),
]
FIXED_COLUMNS = [c for c in VARIABLE_COLUMNS if c[2] != "*" and c[1] != "K"]
FIXED_COLUMNS.append(("PATH", "C", "3"))

TEXT_BYTES = b"abcXYZ019 ,\"'|\\;:#\t\r" + bytes(range(0x80, 0x100, 7))


class Value:
    """One generated value: the field vpfbuild reads and what it means."""

    def __init__(self, field, value):
        self.field = field
        self.value = value


def escape(field):
    return field.replace(b"\\", b"\\\\").replace(b"|", b"\\|")


def random_float(rng):
    kind = rng.random()
    if kind < 0.05:
        return rng.choice([math.nan, math.inf, -math.inf, None, -0.0])
    if kind < 0.5:
        return f32(round(rng.uniform(-1000, 1000), rng.randint(0, 6)))
    if kind < 0.8:
        return f32(rng.uniform(-180, 180))
    while True:
        x = struct.unpack("<f", struct.pack("<I", rng.getrandbits(32)))[0]
        if math.isfinite(x):
            return x


def float_field(x, double):
    if x is None:
        return b"null"
    if math.isnan(x):
        return b"nan"
    return repr(x).encode()


def coordinate(rng, double):
    x = rng.uniform(-180, 180)
    if rng.random() < 0.3:
        x = round(x, rng.randint(0, 4))
    return x if double else f32(x)


def make_value(rng, kind, count, name):
    fixed = count != "*"
    # The library's writer stores a variable value of no elements as one
    # null element, so every generated value has one at least.
    n = int(count) if fixed else rng.randint(1, 4)
    if kind in "IS":
        null = INT_NULL if kind == "I" else SHORT_NULL
        low, high = (-2**31, 2**31 - 1) if kind == "I" else (-2**15, 2**15 - 1)
        values = [null if rng.random() < 0.1 else rng.randint(low, high) for _ in range(n)]
        if name == "ID":
            values = [rng.randint(-5, 10**6) if rng.random() > 0.05 else INT_NULL]
        return Value(b" ".join(b"null" if v == null else str(v).encode() for v in values),
                     [None if v == null else v for v in values])
    if kind in "FR":
        double = kind == "R"
        values = [random_float(rng) for _ in range(n)]
        if double:
            values = [v if v is None or not math.isfinite(v) or rng.random() < 0.5
                      else rng.uniform(-1e6, 1e6) * 10 ** rng.randint(-30, 30) for v in values]
        return Value(b" ".join(float_field(v, double) for v in values), values)
    if kind == "T":
        if fixed and n == 1:
            text = bytes([rng.choice(TEXT_BYTES.replace(b"\r", b""))])
        else:
            length = rng.randint(0, n) if fixed else rng.randint(0, 30)
            text = bytes(rng.choice(TEXT_BYTES) for _ in range(length))
            if rng.random() < 0.1:
                text = b" " * length
        return Value(escape(text), text.ljust(n) if fixed else text)
    if kind == "D":
        dates = [b"" if rng.random() < 0.15 else
                 ("%04d%02d%02d%02d%02d%02d" % (rng.randint(1900, 2100), rng.randint(1, 12),
                                                 rng.randint(1, 28), rng.randint(0, 23),
                                                 rng.randint(0, 59), rng.randint(0, 59))).encode()
                 for _ in range(n)]
        # A blank is a date of blanks only.
        return Value(b";".join(d or b" " for d in dates), dates)
    if kind in "CZBY":
        axes = 3 if kind in "ZY" else 2
        double = kind in "BY"
        positions = [tuple(coordinate(rng, double) for _ in range(axes)) for _ in range(n)]
        return Value(b";".join(b" ".join(repr(c).encode() for c in p) for p in positions),
                     positions)
    if kind == "K":
        keys = []
        for _ in range(n):
            codes = rng.choice([0x00, 0x40, 0x50, 0xE4, 0xFC, 0x80, 0xC0, 0x14])
            widths = [(codes >> shift) & 3 for shift in (6, 4, 2)]
            top = {0: 0, 1: 255, 2: 65535, 3: 2**31 - 1}
            ids = [rng.randint(0, top[w]) if w else 0 for w in widths]
            keys.append((codes, ids, widths))
        return Value(b";".join(b"%d:%d,%d,%d" % (c, *ids) for c, ids, _ in keys), keys)
    return Value(b"", None)


def build(directory, name, columns, order, rows, rng):
    definition = order + ";Random " + name + ";-;" + "".join(
        "%s=%s,%s,N,%s column,-,-,-,:" % (c, k, n, c) for c, k, n in columns) + ";\n"
    table = []
    lines = []
    for _ in range(rows):
        row = [make_value(rng, k, n, c) for c, k, n in columns]
        table.append(row)
        lines.append(b"|".join(v.field for v in row))
    with open(os.path.join(directory, name + ".def"), "w") as f:
        f.write(definition)
    with open(os.path.join(directory, name + ".rows"), "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    path = os.path.join(directory, name)
    # The texts are arbitrary bytes, stored as they are.
    subprocess.run([VPFBUILD, "--raw", path + ".def", path + ".rows", path], check=True)
    return path, table


def run(program, *args):
    done = subprocess.run([program, *args], capture_output=True)
    check(done.returncode == 0, "%s %s: status %d: %s" % (program, args, done.returncode,
                                                          done.stderr[:300]))
    return done.stdout


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


def parse_int(token):
    # "-0" is the float -0, whose sign Python's int would lose.
    return float(token) if token == "-0" else int(token)


def loads(text):
    return json.loads(text, parse_constant=refuse_constant, parse_int=parse_int)


def digits_of(token):
    mantissa = token.lstrip("-").split("e")[0].replace(".", "").lstrip("0").rstrip("0")
    return len(mantissa) or 1


def shortest_digits(x, double):
    if x == 0:
        return 1
    number = numpy.float64(x) if double else numpy.float32(x)
    return digits_of(numpy.format_float_scientific(number, unique=True, trim="-"))


def is_shortest(token, x, double):
    """As few characters as fixed or scientific notation can take: the
    fewest significant digits, but for the whole digits of a large number
    in fixed notation, which must be shorter than the scientific form."""
    digits = shortest_digits(x, double)
    if "e" in token or "." in token:
        return digits_of(token) == digits
    exponent = abs(int(math.floor(math.log10(abs(x))))) if x else 0
    scientific = digits + (1 if digits > 1 else 0) + 2 + max(2, len(str(exponent)))
    return len(token.lstrip("-")) <= scientific


def same_number(got, want, double):
    if want is None or (isinstance(want, float) and not math.isfinite(want)):
        return False
    return got == want if double else f32(float(got)) == want


def check_number_token(token, want, double, what):
    """A CSV number: nan, inf, -inf, or the shortest form reading back."""
    if want is None:
        check(token == "null", what + ": %r for null" % token)
    elif math.isnan(want):
        check(token == "nan", what + ": %r for NaN" % token)
    elif math.isinf(want):
        check(token == ("inf" if want > 0 else "-inf"), what + ": %r for %r" % (token, want))
    else:
        value = float(token)
        check(value == want if double else f32(value) == want, what + ": %r for %r" % (token, want))
        check(math.copysign(1, value) == math.copysign(1, want), what + ": sign of " + token)
        check(is_shortest(token, want, double), what + ": %r is not the shortest form of %r" % (token, want))


def json_number_ok(got, want, double):
    if want is None or not math.isfinite(want):
        return got is None
    return got is not None and (got == want if double else f32(got) == want) and \
        math.copysign(1, got) == math.copysign(1, want)


def text_of(kind, count, stored):
    """A text or date as every format gives it, or None."""
    if kind == "T":
        trimmed = stored.rstrip(b" ")
        if count != "*" and not trimmed:
            return None
        return trimmed.decode("latin-1")
    trimmed = stored.rstrip(b" ")
    return trimmed.decode("latin-1") if trimmed else None


def expected_json(kind, count, value):
    single = count == "1"
    if kind in "IS":
        return value[0] if single else value
    if kind == "T":
        return text_of(kind, count, value)
    if kind == "D":
        dates = [text_of(kind, count, d) for d in value]
        return dates[0] if single else dates
    if kind == "K":
        objects = [{name: i for name, i, w in zip(("row", "tile", "external"), ids, widths) if w}
                   for _, ids, widths in value]
        return objects[0] if single else objects
    return value


def check_json_value(got, kind, count, value, what):
    double = kind in "RBY"
    if kind in "FR":
        wanted = value if count != "1" else value[:1]
        got_list = got if count != "1" else [got]
        check(isinstance(got_list, list) and len(got_list) == len(wanted), what + ": %r" % got)
        for g, w in zip(got_list or [], wanted):
            check(json_number_ok(g, w, double), what + ": %r for %r" % (g, w))
    elif kind in "CZBY":
        if not value:
            check(got is None, what + ": %r without positions" % got)
            return
        positions = [got] if count == "1" else got
        check(len(positions) == len(value), what + ": %r" % got)
        for g, w in zip(positions, value):
            check(len(g) == len(w) and all(same_number(a, b, double) for a, b in zip(g, w)),
                  what + ": %r for %r" % (g, w))
    else:
        check(got == expected_json(kind, count, value), what + ": %r for %r" % (got, value))


def check_csv_value(field, kind, count, value, what):
    double = kind in "RBY"
    if kind in "IS":
        tokens = [("null" if v is None else str(v)) for v in value]
        if count == "1":
            tokens = ["" if value[0] is None else str(value[0])]
        check(field == " ".join(tokens), what + ": %r" % field)
    elif kind in "FR":
        if count == "1" and value[0] is None:
            check(field == "", what + ": %r for null" % field)
            return
        tokens = field.split(" ") if field else []
        check(len(tokens) == len(value), what + ": %r" % field)
        for token, want in zip(tokens, value):
            check_number_token(token, want, double, what)
    elif kind == "T":
        want = text_of(kind, count, value)
        check(field == (want or ""), what + ": %r for %r" % (field, value))
    elif kind == "D":
        dates = [text_of(kind, count, d) for d in value]
        if count == "1":
            check(field == (dates[0] or ""), what + ": %r" % field)
        else:
            check(field == " ".join(d or "null" for d in dates), what + ": %r" % field)
    elif kind in "CZBY":
        if not value:
            check(field == "", what + ": %r without positions" % field)
            return
        geometry = shapely.wkt.loads(field)
        kind_wanted = "Point" if len(value) == 1 else "LineString"
        check(geometry.geom_type == kind_wanted, what + ": %r" % field)
        coordinates = list(geometry.coords)
        check(len(coordinates) == len(value), what + ": %r" % field)
        for g, w in zip(coordinates, value):
            check(len(g) == len(w) and all(same_number(a, b, double) for a, b in zip(g, w)),
                  what + ": %r for %r" % (g, w))
    elif kind == "K":
        plain = ["/".join(str(i) if width else "-" for i, width in zip(ids, widths))
                 for _, ids, widths in value]
        check(field == " ".join(plain), what + ": %r" % field)


def check_geojson(text, columns, table, what):
    document = loads(text)
    check(document.get("type") == "FeatureCollection", what + ": not a FeatureCollection")
    features = document.get("features")
    check(isinstance(features, list) and len(features) == len(table), what + ": features")
    geometry_at = next(i for i, c in enumerate(columns) if c[1] in "CZBY")
    for n, (feature, row) in enumerate(zip(features, table), 1):
        where = "%s row %d" % (what, n)
        check(feature.get("type") == "Feature", where + ": not a Feature")
        ident = row[0].value[0]
        check(feature.get("id") == ident if ident is not None else "id" not in feature,
              where + ": id %r" % feature.get("id"))
        positions = row[geometry_at].value
        geometry = feature.get("geometry")
        kind = columns[geometry_at][1]
        if not positions:
            check(geometry is None, where + ": geometry %r" % geometry)
        else:
            wanted = "Point" if len(positions) == 1 else "LineString"
            check(geometry["type"] == wanted, where + ": " + geometry["type"])
            got = [geometry["coordinates"]] if wanted == "Point" else geometry["coordinates"]
            check(len(got) == len(positions), where + ": positions")
            for g, w in zip(got, positions):
                check(all(isinstance(a, (int, float)) and math.isfinite(a) for a in g),
                      where + ": position %r" % g)
                check(all(same_number(a, b, kind in "BY") for a, b in zip(g, w)),
                      where + ": %r for %r" % (g, w))
        properties = feature.get("properties")
        shown = [(c, v) for c, v in zip(columns, row) if c[1] != "X"]
        expected_names = [c[0] for c, _ in shown if c[0] not in ("ID", columns[geometry_at][0])]
        check(list(properties) == expected_names, where + ": properties %r" % list(properties))
        for (name, kind, count), value in shown:
            if name in properties:
                check_json_value(properties[name], kind, count, value.value, where + " " + name)


def check_table(path, columns, table):
    what = os.path.basename(path)
    shown = [c for c in columns if c[1] != "X"]
    # CSV, with WKT.
    text = run(TABDUMP, "--format", "csv", path).decode("utf-8")
    records = list(csv.reader(io.StringIO(text, newline="")))
    check(records[0] == [c[0] for c in shown], what + ": CSV header %r" % records[0])
    check(len(records) == len(table) + 1, what + ": %d CSV records" % len(records))
    check(text.endswith("\r\n") and "\r\n".join(text.split("\r\n")) == text,
          what + ": CSV line ends")
    for n, (record, row) in enumerate(zip(records[1:], table), 1):
        check(len(record) == len(shown), "%s row %d: %d fields" % (what, n, len(record)))
        values = [v for c, v in zip(columns, row) if c[1] != "X"]
        for field, (name, kind, count), value in zip(record, shown, values):
            check_csv_value(field, kind, count, value.value, "%s row %d CSV %s" % (what, n, name))
    # JSON Lines.
    lines = run(TABDUMP, "--format", "jsonl", path).decode("utf-8").splitlines()
    check(len(lines) == len(table), what + ": %d JSON lines" % len(lines))
    for n, (line, row) in enumerate(zip(lines, table), 1):
        record = loads(line)
        check(list(record) == ["row"] + [c[0] for c in shown], "%s row %d: keys" % (what, n))
        check(record["row"] == n, "%s row %d: row %r" % (what, n, record["row"]))
        values = [v for c, v in zip(columns, row) if c[1] != "X"]
        for (name, kind, count), value in zip(shown, values):
            check_json_value(record[name], kind, count, value.value,
                             "%s row %d JSON %s" % (what, n, name))
    # GeoJSON.
    check_geojson(run(TABDUMP, "--format", "geojson", path).decode("utf-8"), columns, table,
                  what + " GeoJSON")
    # tabinfo: the extent of each coordinate column.
    info = loads(run(TABINFO, "--json", path))
    check(info["row_count"] == len(table), what + ": row_count")
    check([c["name"] for c in info["columns"]] == [c[0] for c in columns], what + ": columns")
    for i, (name, kind, count) in enumerate(columns):
        extent = info["columns"][i]["extent"]
        if kind not in "CZBY":
            check(extent is None, what + ": extent of " + name)
            continue
        positions = [p for row in table for p in row[i].value]
        axes = 3 if kind in "ZY" else 2
        lows = [min(p[a] for p in positions) for a in range(axes)]
        highs = [max(p[a] for p in positions) for a in range(axes)]
        check(all(same_number(g, w, kind in "BY") for g, w in zip(extent["min"], lows)) and
              all(same_number(g, w, kind in "BY") for g, w in zip(extent["max"], highs)),
              what + ": extent of %s %r" % (name, extent))


def check_samples(work):
    expected = {"edg": (12, 8, "Edge Primitive Table", "M", None),
                "txt": (10, 3, "Text Primitive Table", "L", None),
                "lht": (1, 15, "Library Header Table", "L", 358)}
    for name, (rows, column_count, description, order, length) in expected.items():
        path = os.path.join(SAMPLES, name)
        info = loads(run(TABINFO, "--json", path))
        check(info["path"] == path and info["name"] == name.upper(), name + ": path and name")
        check(info["row_count"] == rows and len(info["columns"]) == column_count,
              name + ": counts")
        check(info["description"] == description and info["narrative_table"] is None,
              name + ": description")
        check(info["byte_order"] == order and info["record_length"] == length, name + ": layout")
        check((info["index_file"] is None) == (length is not None), name + ": index file")
        check(info["columns"][0]["name"] == "ID" and info["columns"][0]["key"] == "P",
              name + ": first column")
        dumped = run(TABDUMP, "--format", "jsonl", path).decode("utf-8").splitlines()
        check(len(dumped) == rows, name + ": rows dumped")
    tree = os.path.join(work, "tree")
    for where in ("a", os.path.join("b", "c")):
        shutil.copytree(SAMPLES, os.path.join(tree, where), ignore=shutil.ignore_patterns("src", "*.sh", "db"))
    listing = loads(run(TABINFO, "--json", tree))
    paths = [item["path"] for item in listing]
    wanted = sorted(os.path.join(tree, where, name) for where in ("a", os.path.join("b", "c"))
                    for name in expected)
    check(paths == wanted, "directory listing: %r" % paths)
    for item in listing:
        rows, columns, description, _, _ = expected[os.path.basename(item["path"])]
        check(item == {"path": item["path"], "row_count": rows, "column_count": columns,
                       "description": description}, "listing item %r" % item)
    both = loads(run(TABINFO, "--json", "--no-extent", os.path.join(SAMPLES, "edg"), tree))
    check(isinstance(both, list) and len(both) == 2 and both[0]["name"] == "EDG" and
          both[1] == listing, "two paths: one array")


def main():
    rng = random.Random(1414)
    with tempfile.TemporaryDirectory() as work:
        for order in "LM":
            for name, columns in (("var", VARIABLE_COLUMNS), ("fix", FIXED_COLUMNS)):
                path, table = build(work, name + order.lower(), columns, order, 600, rng)
                check_table(path, columns, table)
        check_samples(work)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


sys.exit(main())
