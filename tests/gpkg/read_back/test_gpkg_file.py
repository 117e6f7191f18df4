"""A GeoPackage of every geometry type, written by the fixture writer and
read back: each feature's geometry and values as they went in, the
standard's requirements (gpkg_checklist), the R-tree kept in step by its
triggers after edits, the same rows whatever the number of producer
threads, and the sqlite3 shell."""

import os
import shutil
import sqlite3
import struct
import subprocess

import pytest

shapely = pytest.importorskip("shapely")
from shapely.geometry import (LineString, MultiLineString, MultiPoint, MultiPolygon, Point,
                              Polygon)

import fixture_description as fd
import gpkg_checklist

if not fd.WRITER:
    pytest.skip("GPKG_FIXTURE_WRITER is not set", allow_module_level=True)

LAST_CHANGE = "2026-12-30T17:19:15.000Z"

LAKE = Polygon([(0, 0), (4, 0), (4, 3), (0, 3)], [[(1, 1), (1, 2), (2, 2), (2, 1)]])
LAKE_Z = Polygon([(0, 0, 5), (4, 0, 5), (4, 3, 6), (0, 3, 6)],
                 [[(1, 1, 5), (1, 2, 5), (2, 2, 5), (2, 1, 5)]])
ISLANDS = MultiPolygon([LAKE, Polygon([(10, 10), (11, 10), (11, 11), (10, 10)])])


def classes():
    attrs = [("NAME", "TEXT"), ("POP", "INTEGER"), ("HEIGHT", "REAL")]
    keys = [("FACE_ROW", "INTEGER"), ("FACE_TILE", "INTEGER"), ("FACE_EXTERNAL", "INTEGER"),
            ("LEVELS", "TEXT")]
    F = fd.Feature
    return [
        fd.FeatureClass("POINTS", "POINT", attrs, [
            F(1, Point(8.5, 49.75), ["Obermühle", 120, 101.5]),
            F(2, Point(-1.25, 3.5), ["", None, None]),
            F(5, None, [None, -7, 0.1]),
            F(6, Point(), ["empty", 0, -0.0], empty_type="Point"),
        ], description="Towns"),
        fd.FeatureClass("POINTS_Z", "POINT", attrs, [
            F(1, Point(1, 2, 3), ["a", 1, 1.0]), F(2, Point(4, 5, -6.25), ["b", 2, 2.0])]),
        fd.FeatureClass("MULTIPOINTS", "MULTIPOINT", [], [
            F(3, MultiPoint([(0, 0), (1, 1)]), []),
            F(4, Point(7, 8), [])]),  # a single point, written as a multipoint of one
        fd.FeatureClass("LINES", "LINESTRING", attrs, [
            F(1, LineString([(8.5, 49.75), (8.5625, 49.75781), (8.625, 49.75)]),
              ["Main", 3, 2.5]),
            F(2, LineString(), ["none", None, None], empty_type="LineString")]),
        fd.FeatureClass("LINES_Z", "LINESTRING", [], [
            F(1, LineString([(0, 0, 0), (1, 1, 1e-300), (2, 0, 1e300)]), [])]),
        fd.FeatureClass("MULTILINES", "MULTILINESTRING", [], [
            F(1, MultiLineString([[(0, 0), (1, 1)], [(2, 2), (3, 2), (3, 3)]]), []),
            F(2, LineString([(5, 5), (6, 6)]), []),
            F(3, MultiLineString([[(0, 0, 1), (1, 1, 2)]]), [])]),  # z beside 2-D: z 2
        fd.FeatureClass("POLYGONS", "POLYGON", attrs, [
            F(1, LAKE, ["Lake", None, 312.25]),
            F(2, Polygon([(-180, -90), (180, -90), (180, 90), (-180, -90)]), ["World", 1, 0.0])]),
        fd.FeatureClass("POLYGONS_Z", "POLYGON", [], [F(1, LAKE_Z, [])]),
        fd.FeatureClass("MULTIPOLYGONS", "MULTIPOLYGON", [], [
            F(1, ISLANDS, []), F(2, LAKE, []),
            F(3, MultiPolygon(), [], empty_type="MultiPolygon")]),
        fd.FeatureClass("MIXED", "GEOMETRY", keys, [
            F(10, Point(1, 1), [4, 2, None, "[1,2,null]"]),
            F(11, LineString([(0, 0), (1, 0)]), [None, None, None, "[]"]),
            F(12, LAKE, [7, None, 3, '[{"row":1,"tile":2}]'])], srs_id=0,
            identifier="LIB/COV/MIXED"),
        fd.FeatureClass("NOTHING", "POLYGON", attrs, []),
    ]


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("gpkg") / "every_type.gpkg")
    run = fd.write(classes(), path, "--last-change", LAST_CHANGE)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    return path


def test_every_feature_reads_back_as_written(written):
    db = sqlite3.connect(written)
    for c in classes():
        names = ", ".join(['"fid"', '"geom"'] + [f'"{name}"' for name, _ in c.columns])
        rows = db.execute(f'SELECT {names} FROM "{c.table}" ORDER BY fid').fetchall()
        assert [r[0] for r in rows] == [f.fid for f in c.features], c.table
        for row, f in zip(rows, c.features):
            where = f"{c.table} {f.fid}"
            assert list(row[2:]) == f.values, where
            if f.geometry is None:
                assert row[1] is None, where
                continue
            got = gpkg_checklist.Blob(row[1]).geometry()
            if f.geometry.is_empty:
                assert got.is_empty and got.geom_type == f.empty_type, where
                continue
            want = f.geometry
            if c.geometry_type.startswith("MULTI") and not want.geom_type.startswith("Multi"):
                want = {"Point": MultiPoint, "LineString": MultiLineString,
                        "Polygon": MultiPolygon}[want.geom_type]([want])
            assert got.geom_type == want.geom_type, where
            assert got.has_z == want.has_z, where
            assert got.equals_exact(want, 0), f"{where}: {got.wkt} != {want.wkt}"
            if want.has_z:  # equals_exact compares x and y only
                assert got.wkb == want.wkb, where


def test_the_file_meets_the_checklist_of_the_standard(written):
    assert gpkg_checklist.check(written) == []


def test_metadata_rows_say_what_the_classes_are(written):
    db = sqlite3.connect(written)
    columns = {r[0]: r[1:] for r in db.execute(
        "SELECT table_name, geometry_type_name, srs_id, z, m FROM gpkg_geometry_columns")}
    assert columns["POINTS"] == ("POINT", 4326, 0, 0)
    assert columns["POINTS_Z"] == ("POINT", 4326, 1, 0)
    assert columns["MULTILINES"] == ("MULTILINESTRING", 4326, 2, 0)
    assert columns["MIXED"] == ("GEOMETRY", 0, 0, 0)
    contents = db.execute("SELECT table_name, identifier, description, last_change, min_x, "
                          "min_y, max_x, max_y FROM gpkg_contents ORDER BY rowid").fetchall()
    # In the order the classes were added, as the tables in the schema.
    assert [r[0] for r in contents] == [c.table for c in classes()]
    tables = [r[0] for r in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'gpkg%' "
        "AND name NOT LIKE 'rtree%' ORDER BY rowid")]
    assert tables == [c.table for c in classes()]
    by_name = {r[0]: r[1:] for r in contents}
    assert by_name["POINTS"] == ("POINTS", "Towns", LAST_CHANGE, -1.25, 3.5, 8.5, 49.75)
    assert by_name["MIXED"][0] == "LIB/COV/MIXED"
    assert by_name["NOTHING"][3:] == (None, None, None, None)
    # A table of one row per class beside the extension row of each.
    assert db.execute("SELECT count(*) FROM gpkg_extensions").fetchone()[0] == len(classes())


def test_the_blob_header_is_in_the_machine_byte_order_with_its_envelope(written):
    db = sqlite3.connect(written)
    data = db.execute('SELECT geom FROM "POLYGONS_Z" WHERE fid = 1').fetchone()[0]
    little = struct.pack("=I", 1) == struct.pack("<I", 1)
    assert data[:3] == b"GP\x00"
    assert data[3] == (1 if little else 0) | (2 << 1)  # z envelope, not empty
    order = "<" if little else ">"
    assert struct.unpack(order + "i6d", data[4:56]) == (4326, 0, 4, 0, 3, 5, 6)
    assert data[56] == (1 if little else 0)
    assert struct.unpack(order + "I", data[57:61])[0] == 1003  # ISO WKB polygon z
    empty = db.execute('SELECT geom FROM "POINTS" WHERE fid = 6').fetchone()[0]
    assert empty[3] == (1 if little else 0) | 0x10 and len(empty) == 8 + 5 + 16


def _envelope_functions(db):
    def bound(i):
        def call(data):
            if data is None:
                return None
            blob = gpkg_checklist.Blob(data)
            if blob.empty_flag:
                return None
            return blob.envelope[i] if blob.envelope_kind else None
        return call
    for i, name in enumerate(["ST_MinX", "ST_MaxX", "ST_MinY", "ST_MaxY"]):
        db.create_function(name, 1, bound(i))
    db.create_function("ST_IsEmpty", 1,
                       lambda data: None if data is None else int(gpkg_checklist.Blob(data).empty_flag))


def test_the_triggers_keep_the_rtree_in_step_with_edits(written, tmp_path):
    path = str(tmp_path / "edited.gpkg")
    shutil.copy(written, path)
    db = sqlite3.connect(path)
    _envelope_functions(db)
    moved = db.execute('SELECT geom FROM "POLYGONS" WHERE fid = 2').fetchone()[0]
    db.execute('UPDATE "POLYGONS" SET geom = ? WHERE fid = 1', (moved,))
    db.execute('UPDATE "POLYGONS" SET fid = 7 WHERE fid = 2')
    db.execute('INSERT INTO "POLYGONS" (fid, geom) VALUES (9, ?)', (moved,))
    db.execute('DELETE FROM "POLYGONS" WHERE fid = 9')
    db.execute('UPDATE "LINES" SET geom = NULL WHERE fid = 1')
    db.commit()
    assert db.execute('SELECT id, minx, maxx FROM "rtree_POLYGONS_geom" ORDER BY id').fetchall() \
        == [(1, -180, 180), (7, -180, 180)]
    assert db.execute('SELECT count(*) FROM "rtree_LINES_geom"').fetchone()[0] == 0
    db.close()
    assert gpkg_checklist.check(path, exact_extent=False) == []


@pytest.mark.parametrize("way", ["queue", "parts", "shared-parts"])
def test_producer_threads_give_the_same_rows_and_order(written, tmp_path, way):
    for producers, batch in ((1, 1), (4, 1), (3, 2)):
        path = str(tmp_path / f"{way}_{producers}_{batch}.gpkg")
        options = [] if way == "queue" else [f"--{way}"]
        run = fd.write(classes(), path, *options, "--producers", str(producers), "--batch",
                       str(batch), "--last-change", LAST_CHANGE)
        assert run.returncode == 0, run.stderr
        assert gpkg_checklist.contents(path) == gpkg_checklist.contents(written)
        assert gpkg_checklist.check(path) == []


def test_a_failed_write_leaves_the_old_file_and_no_other(tmp_path):
    path = tmp_path / "kept.gpkg"
    path.write_bytes(b"the old file")
    bad = classes()
    bad.append(fd.FeatureClass("POINTS", "POINT", []))  # a second table of the same name
    run = fd.write(bad, str(path))
    assert run.returncode == 1
    assert "kept.gpkg" in run.stderr and "POINTS" in run.stderr
    assert path.read_bytes() == b"the old file"
    assert sorted(os.listdir(tmp_path)) == ["kept.gpkg", "kept.gpkg.txt"]


def test_the_sqlite3_shell_opens_it(written):
    shell = os.environ.get("SQLITE3_SHELL") or shutil.which("sqlite3")
    if not shell:
        pytest.skip("no sqlite3 shell (Debian: sqlite3)")
    run = subprocess.run([shell, "-readonly", written,
                          "PRAGMA integrity_check; SELECT count(*) FROM gpkg_contents; "
                          "SELECT NAME FROM POINTS WHERE fid = 1;"],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["ok", str(len(classes())), "Obermühle"]


@pytest.mark.parametrize("damage, found", [
    ("PRAGMA user_version = 10200", "user_version"),
    ("PRAGMA application_id = 0", "application_id"),
    ("DELETE FROM gpkg_spatial_ref_sys WHERE srs_id = 0", "undefined row 0"),
    ("UPDATE gpkg_contents SET min_x = 0 WHERE table_name = 'POINTS'", "extent"),
    ("UPDATE gpkg_geometry_columns SET z = 0 WHERE table_name = 'POINTS_Z'", "z 0"),
    ("DELETE FROM rtree_LINES_geom", "holds []"),
    ("UPDATE rtree_POLYGONS_geom SET minx = 1 WHERE id = 1", "rtree_POLYGONS_geom 1"),
    ("DELETE FROM gpkg_extensions WHERE table_name = 'LINES'", "gpkg_rtree_index"),
    ("DROP TRIGGER rtree_LINES_geom_update3", "triggers"),
    (lambda blob: blob[:8] + bytes(8) + blob[16:], "envelope"),  # min x 0
    (lambda blob: blob[:4] + bytes(4) + blob[8:], "srs_id"),
    (lambda blob: blob[:3] + bytes([blob[3] | 0x10]) + blob[4:], "empty"),
])
def test_the_checklist_finds_a_file_that_breaks_it(written, tmp_path, damage, found):
    path = str(tmp_path / "damaged.gpkg")
    shutil.copy(written, path)
    db = sqlite3.connect(path)
    _envelope_functions(db)
    if callable(damage):  # a change to the first town's blob
        blob = db.execute("SELECT geom FROM POINTS WHERE fid = 1").fetchone()[0]
        db.execute("UPDATE POINTS SET geom = ? WHERE fid = 1", (damage(blob),))
    else:
        db.execute(damage)
    db.commit()
    db.close()
    failures = gpkg_checklist.check(path)
    assert any(found in f for f in failures), failures
