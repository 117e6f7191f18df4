"""A GeoPackage 1.3 checklist, written from the standard: the requirements of
the core (file, spatial reference systems, contents), of features (geometry
columns, binary geometry, feature tables) and of the R-tree spatial index
extension that a file of features must meet.  check(path) returns the
requirements the file fails, as texts; an empty list is a pass."""

import math
import re
import sqlite3
import struct
from typing import Dict, List, Optional, Tuple

from shapely import wkb

GEOMETRY_TYPES = ["GEOMETRY", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT",
                  "MULTILINESTRING", "MULTIPOLYGON"]
# Which WKB base types a column of each declared type may hold (the type or
# a subtype of it).
SUBTYPES = {"GEOMETRY": {1, 2, 3, 4, 5, 6, 7}, "POINT": {1}, "LINESTRING": {2},
            "POLYGON": {3}, "MULTIPOINT": {4}, "MULTILINESTRING": {5}, "MULTIPOLYGON": {6}}

TABLE_COLUMNS = {
    "gpkg_spatial_ref_sys": [("srs_name", "TEXT", 1, 0), ("srs_id", "INTEGER", 1, 1),
                             ("organization", "TEXT", 1, 0),
                             ("organization_coordsys_id", "INTEGER", 1, 0),
                             ("definition", "TEXT", 1, 0), ("description", "TEXT", 0, 0)],
    "gpkg_contents": [("table_name", "TEXT", 1, 1), ("data_type", "TEXT", 1, 0),
                      ("identifier", "TEXT", 0, 0), ("description", "TEXT", 0, 0),
                      ("last_change", "DATETIME", 1, 0), ("min_x", "DOUBLE", 0, 0),
                      ("min_y", "DOUBLE", 0, 0), ("max_x", "DOUBLE", 0, 0),
                      ("max_y", "DOUBLE", 0, 0), ("srs_id", "INTEGER", 0, 0)],
    "gpkg_geometry_columns": [("table_name", "TEXT", 1, 1), ("column_name", "TEXT", 1, 2),
                              ("geometry_type_name", "TEXT", 1, 0), ("srs_id", "INTEGER", 1, 0),
                              ("z", "TINYINT", 1, 0), ("m", "TINYINT", 1, 0)],
    "gpkg_extensions": [("table_name", "TEXT", 0, 0), ("column_name", "TEXT", 0, 0),
                        ("extension_name", "TEXT", 1, 0), ("definition", "TEXT", 1, 0),
                        ("scope", "TEXT", 1, 0)],
}

TIME_FORM = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,3})?Z$")


class Blob:
    """A GeoPackage binary geometry, its header read field by field."""

    def __init__(self, data: bytes):
        self.data = data
        self.magic = data[:2]
        self.version = data[2]
        self.flags = data[3]
        self.little = bool(self.flags & 1)
        self.envelope_kind = (self.flags >> 1) & 7
        self.empty_flag = bool(self.flags & 0x10)
        self.extended = bool(self.flags & 0x20)
        self.reserved = self.flags >> 6
        order = "<" if self.little else ">"
        self.srs_id = struct.unpack(order + "i", data[4:8])[0]
        count = {0: 0, 1: 4, 2: 6, 3: 6, 4: 8}.get(self.envelope_kind, 0)
        self.envelope = struct.unpack(order + "d" * count, data[8:8 + 8 * count])
        self.wkb = data[8 + 8 * count:]
        wkb_order = "<" if self.wkb[0] == 1 else ">"
        self.wkb_type = struct.unpack(wkb_order + "I", self.wkb[1:5])[0]

    def geometry(self):
        return wkb.loads(self.wkb)


def _z_range(geometry) -> Optional[Tuple[float, float]]:
    zs = []

    def walk(g):
        if hasattr(g, "geoms"):
            for part in g.geoms:
                walk(part)
        elif g.geom_type == "Polygon":
            for ring in [g.exterior, *g.interiors]:
                zs.extend(c[2] for c in ring.coords)
        else:
            zs.extend(c[2] for c in g.coords)

    walk(geometry)
    return (min(zs), max(zs)) if zs else None


def _columns(db, table):
    return [(r[1], r[2].upper(), r[3], r[5]) for r in db.execute(f'PRAGMA table_info("{table}")')]


def check_core(db, path, failures: List[str]):
    with open(path, "rb") as f:
        head = f.read(100)
    if head[:16] != b"SQLite format 3\x00":
        failures.append("the file is not an SQLite 3 database")
    if struct.unpack(">I", head[68:72])[0] != 0x47504B47:
        failures.append("application_id is not GPKG")
    if struct.unpack(">I", head[60:64])[0] != 10300:
        failures.append("user_version is not 10300")
    if db.execute("PRAGMA integrity_check").fetchall() != [("ok",)]:
        failures.append("PRAGMA integrity_check is not ok")
    if db.execute("PRAGMA foreign_key_check").fetchall():
        failures.append("PRAGMA foreign_key_check finds rows")
    for table, columns in TABLE_COLUMNS.items():
        if _columns(db, table) != columns:
            failures.append(f"{table} has the columns {_columns(db, table)}")
    srs = {r[0]: r for r in db.execute(
        "SELECT srs_id, organization, organization_coordsys_id, definition FROM gpkg_spatial_ref_sys")}
    if srs.get(4326, (0, "", 0, ""))[1:3] != ("EPSG", 4326) or "WGS 84" not in srs[4326][3]:
        failures.append("no EPSG:4326 row")
    for code in (-1, 0):
        if srs.get(code, (0, "", 1, ""))[1:] != ("NONE", code, "undefined"):
            failures.append(f"no undefined row {code}")
    for name, data_type, last_change, srs_id in db.execute(
            "SELECT table_name, data_type, last_change, srs_id FROM gpkg_contents"):
        if not db.execute("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND "
                          "name = ?", (name,)).fetchone():
            failures.append(f"{name} of gpkg_contents is not a table")
        if data_type != "features":
            failures.append(f"{name} has data_type {data_type}")
        if not TIME_FORM.match(last_change or ""):
            failures.append(f"{name}'s last_change {last_change!r}")
        if srs_id not in srs:
            failures.append(f"{name}'s srs_id {srs_id} is not defined")


def check_feature_table(db, table, geometry_column, type_name, srs_id, z, m, extent,
                        exact_extent: bool, failures: List[str]) -> Dict[int, Tuple[float, float, float, float]]:
    """The requirements on one feature table; returns the envelopes of its
    non-empty geometries by fid."""
    columns = _columns(db, table)
    keys = [c for c in columns if c[3] == 1]
    if len(keys) != 1 or keys[0][1] != "INTEGER":
        failures.append(f"{table} has no single INTEGER PRIMARY KEY ({keys})")
    geometry_columns = [c for c in columns if c[0] == geometry_column]
    if len(geometry_columns) != 1 or geometry_columns[0][1] != type_name:
        failures.append(f"{table}.{geometry_column} is declared {geometry_columns}")
    if type_name not in GEOMETRY_TYPES:
        failures.append(f"{table}'s geometry_type_name {type_name}")
    if z not in (0, 1, 2) or m not in (0, 1, 2):
        failures.append(f"{table}'s z {z} m {m}")
    envelopes = {}
    bounds = [math.inf, math.inf, -math.inf, -math.inf]
    key = keys[0][0] if keys else "rowid"
    for fid, data in db.execute(f'SELECT "{key}", "{geometry_column}" FROM "{table}"'):
        if data is None:
            continue
        blob = Blob(data)
        where = f"{table} feature {fid}"
        if blob.magic != b"GP" or blob.version != 0 or blob.reserved or blob.extended:
            failures.append(f"{where} header {data[:4].hex()}")
        if blob.srs_id != srs_id:
            failures.append(f"{where} srs_id {blob.srs_id}, the column's {srs_id}")
        if blob.envelope_kind > 4:
            failures.append(f"{where} envelope kind {blob.envelope_kind}")
        base, has_z = blob.wkb_type % 1000, blob.wkb_type // 1000 in (1, 3)
        if base not in SUBTYPES.get(type_name, set()):
            failures.append(f"{where} of WKB type {blob.wkb_type} in a {type_name} column")
        if (z == 0 and has_z) or (z == 1 and not has_z) or (m == 0 and blob.wkb_type // 1000 >= 2):
            failures.append(f"{where} of WKB type {blob.wkb_type}, z {z} m {m}")
        geometry = blob.geometry()
        if geometry.is_empty != blob.empty_flag:
            failures.append(f"{where} empty {geometry.is_empty}, flag {blob.empty_flag}")
        if geometry.is_empty:
            continue
        env = geometry.bounds  # min x, min y, max x, max y
        expected = (env[0], env[2], env[1], env[3])
        if blob.envelope_kind in (2, 4) and has_z:
            expected += _z_range(geometry)
        if blob.envelope_kind and blob.envelope[:len(expected)] != expected:
            failures.append(f"{where} envelope {blob.envelope}, geometry {expected}")
        envelopes[fid] = expected[:4]
        bounds = [min(bounds[0], env[0]), min(bounds[1], env[1]),
                  max(bounds[2], env[2]), max(bounds[3], env[3])]
    if exact_extent and envelopes and tuple(extent) != tuple(bounds):
        failures.append(f"{table}'s extent {extent}, its geometries' {bounds}")
    if exact_extent and not envelopes and any(v is not None for v in extent):
        failures.append(f"{table} without geometries has the extent {extent}")
    if envelopes and None not in extent and not (
            extent[0] <= bounds[0] and extent[1] <= bounds[1] and extent[2] >= bounds[2]
            and extent[3] >= bounds[3]):
        failures.append(f"{table}'s extent {extent} leaves out geometries within {bounds}")
    return envelopes


def _float_near(stored, exact, outward):
    # The R-tree keeps 32-bit floats, rounded outward.
    if outward < 0 and stored > exact or outward > 0 and stored < exact:
        return False
    return abs(stored - exact) <= 1e-6 * max(1.0, abs(exact))


def check_rtree(db, table, column, envelopes, failures: List[str]):
    name = f"rtree_{table}_{column}"
    rows = db.execute("SELECT extension_name, definition, scope FROM gpkg_extensions WHERE "
                      "table_name = ? AND column_name = ?", (table, column)).fetchall()
    if ("gpkg_rtree_index", "http://www.geopackage.org/spec/#extension_rtree",
            "write-only") not in rows:
        failures.append(f"rtree: no gpkg_rtree_index row for {table}.{column}: {rows}")
    sql = db.execute("SELECT sql FROM sqlite_master WHERE name = ?", (name,)).fetchone()
    if not sql or "USING rtree(id, minx, maxx, miny, maxy)" not in sql[0].replace('"', ""):
        failures.append(f"rtree: {name} is {sql}")
        return
    stored = {r[0]: r[1:] for r in db.execute(f'SELECT id, minx, maxx, miny, maxy FROM "{name}"')}
    if set(stored) != set(envelopes):
        failures.append(f"rtree: {name} holds {sorted(stored)}, the table {sorted(envelopes)}")
    for fid, (min_x, max_x, min_y, max_y) in envelopes.items():
        if fid not in stored:
            continue
        s = stored[fid]
        if not (_float_near(s[0], min_x, -1) and _float_near(s[1], max_x, 1)
                and _float_near(s[2], min_y, -1) and _float_near(s[3], max_y, 1)):
            failures.append(f"rtree: {name} {fid}: {s}, the envelope {min_x, max_x, min_y, max_y}")
    triggers = {r[0] for r in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", (table,))}
    wanted = {f"{name}_{event}" for event in
              ("insert", "update1", "update2", "update3", "update4", "delete")}
    if not wanted <= triggers:
        failures.append(f"rtree: {table} lacks the triggers {sorted(wanted - triggers)}")


def contents(path: str):
    """The schema in its order and every table's rows, for comparing two
    files that must hold the same."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    schema = db.execute("SELECT type, name, sql FROM sqlite_master ORDER BY rowid").fetchall()
    tables = [r[1] for r in schema if r[0] == "table" and not r[1].startswith("sqlite_")]
    rows = {t: db.execute(f'SELECT * FROM "{t}" ORDER BY 1, 2').fetchall() for t in tables}
    db.close()
    return schema, rows


def check(path: str, exact_extent: bool = True) -> List[str]:
    """exact_extent: each extent in gpkg_contents is that of its table's
    geometries, as a writer makes it (after edits it need only hold them)."""
    failures: List[str] = []
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        check_core(db, path, failures)
        contents = {r[0]: r[1:] for r in db.execute(
            "SELECT table_name, min_x, min_y, max_x, max_y FROM gpkg_contents "
            "WHERE data_type = 'features'")}
        geometry_rows = db.execute("SELECT table_name, column_name, geometry_type_name, srs_id, "
                                   "z, m FROM gpkg_geometry_columns").fetchall()
        if sorted(r[0] for r in geometry_rows) != sorted(contents):
            failures.append("gpkg_geometry_columns does not list every feature table once")
        for table, column, type_name, srs_id, z, m in geometry_rows:
            if table not in contents:
                failures.append(f"{table} of gpkg_geometry_columns is not in gpkg_contents")
                continue
            envelopes = check_feature_table(db, table, column, type_name, srs_id, z, m,
                                            contents[table], exact_extent, failures)
            check_rtree(db, table, column, envelopes, failures)
    finally:
        db.close()
    return failures
