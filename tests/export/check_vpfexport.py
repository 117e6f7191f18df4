"""vpfexport on byte-made coverages and on the sample database, its output
read back by other readers: Python's json, sqlite3 and Shapely.

    check_vpfexport.py VPFEXPORT SAMPLE_DB

Exits 77 (skipped) without Shapely.
"""

import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import shapely
    import shapely.wkb
    from shapely.geometry import LineString, Polygon, shape, box
    from shapely.ops import polygonize, unary_union
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gpkg",
                                "read_back"))
import gpkg_checklist  # noqa: E402
import vpf_bytes as vb  # noqa: E402

PROGRAM = SAMPLE = None

OUTER = [(0, 0), (0, 10), (10, 10), (10, 0), (0, 0)]  # clockwise
ISLAND = [(3, 3), (7, 3), (7, 7), (3, 7), (3, 3)]  # anticlockwise: it runs the other way
POND = [(4, 4), (4, 6), (6, 6), (6, 4), (4, 4)]  # clockwise


def run(*args):
    done = subprocess.run([PROGRAM, *args], capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def build_lakes(root, extra_features=(), class_name="LAKEA", library="LIB", coverage="HYDRO"):
    """A lake with an island that holds a pond: three nested rings, each a
    face bounded by one closed edge, the middle one drawn anticlockwise."""
    vb.database(root, [(library, (0, 0, 10, 10))])
    # A name that leads out is written in a directory of a plain name.
    lib = os.path.join(root, library.lower() if "/" not in library and "." not in library
                       else "lib")
    vb.library(lib, library, [(coverage, 3)])
    cov = os.path.join(lib, coverage.lower() if "/" not in coverage and "." not in coverage
                       else "cov")
    table = class_name + ".AFT"
    vb.fcs(cov, [(class_name, table, "FAC_ID", "FAC", "ID")])
    vb.faces(cov,
             [(OUTER, 1, 1, 2, 1, 1, 1), (ISLAND, 2, 2, 2, 3, 2, 2), (POND, 3, 3, 4, 3, 3, 3)],
             [(1, 1), (2, 1), (2, 2), (3, 2), (3, 3), (4, 3)], 5)
    aft = vb.Table("Lake Area Feature Table",
                   [vb.I("ID"), vb.T("F_CODE", 5, "char.vdt"), ("HYC", "S", 1, "int.vdt"),
                    vb.T("NAM", -1), vb.I("FAC_ID")])
    aft.row(1, "BH080", 8, "Clearwater Lake", 2)
    aft.row(2, "BA030", None, "Heron Island", 3)
    aft.row(3, "BH080", 6, "Little Pond", 4)
    for row in extra_features:
        aft.row(*row)
    aft.write(cov, table.lower())
    vdt_columns = [vb.I("ID"), vb.T("TABLE", 12), vb.T("ATTRIBUTE", 16)]
    vb.Table("Character Value Description Table",
             vdt_columns + [vb.T("VALUE", 8), vb.T("DESCRIPTION", 50)]).row(
        1, table, "F_CODE", "BH080", "Lake/Pond").row(
        2, table, "F_CODE", "BA030", "Island").write(cov, "char.vdt")
    vb.Table("Integer Value Description Table",
             vdt_columns + [("VALUE", "S", 1, "-"), vb.T("DESCRIPTION", 50)]).row(
        1, table, "HYC", 8, "Perennial").row(2, table, "HYC", 6, "Intermittent").write(
        cov, "int.vdt")
    return cov


def expected_lakes():
    return {1: Polygon(OUTER, [ISLAND]), 2: Polygon(ISLAND, [POND]), 3: Polygon(POND)}


def features_of(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def gpkg_geometry(blob):
    """The WKB after a GeoPackage geometry header."""
    assert blob[:2] == b"GP", blob[:2]
    flags = blob[3]
    envelope = {0: 0, 1: 32, 2: 48, 3: 48, 4: 64}[(flags >> 1) & 7]
    return shapely.wkb.loads(bytes(blob[8 + envelope:]))


class NestedRings(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "db")
        build_lakes(self.root)

    def tearDown(self):
        self.tmp.cleanup()

    def test_polygons_valid_oriented_and_equal_to_the_built_ones(self):
        status, out, err = run("--class", "lakea", self.root)
        self.assertEqual(status, 0, err)
        collection = json.loads(out)
        self.assertEqual(collection["type"], "FeatureCollection")
        got = {f["id"]: f for f in collection["features"]}
        self.assertEqual(sorted(got), [1, 2, 3])
        # The faces tile the square as an independent polygonization does.
        edges = [LineString(ring) for ring in (OUTER, ISLAND, POND)]
        pieces = list(polygonize(unary_union(edges)))
        self.assertEqual(len(pieces), 3)
        for fid, want in expected_lakes().items():
            geometry = shape(got[fid]["geometry"])
            self.assertTrue(geometry.is_valid, fid)
            self.assertTrue(geometry.equals(want), (fid, geometry.wkt))
            self.assertTrue(any(geometry.equals(p) for p in pieces), fid)
            # RFC 7946: outer rings anticlockwise, holes clockwise.
            self.assertTrue(geometry.exterior.is_ccw, fid)
            for hole in geometry.interiors:
                self.assertFalse(hole.is_ccw, fid)

    def test_properties_and_decoded_values(self):
        status, out, err = run("--format", "geojsonseq", "--decode", self.root)
        self.assertEqual(status, 0, err)
        features = features_of(out)
        self.assertEqual([f["class"] for f in features], ["LIB/HYDRO/LAKEA"] * 3)
        first, second = features[0]["properties"], features[1]["properties"]
        self.assertEqual(first, {"F_CODE": "BH080", "F_CODE_DESCRIPTION": "Lake/Pond",
                                 "HYC": 8, "HYC_DESCRIPTION": "Perennial",
                                 "NAM": "Clearwater Lake", "FAC_ID": 2})
        self.assertIsNone(second["HYC"])
        self.assertIsNone(second["HYC_DESCRIPTION"])
        self.assertEqual(second["F_CODE_DESCRIPTION"], "Island")

    def test_geopackage_equal_to_geojson(self):
        status, out, err = run("--format", "geojsonseq", self.root)
        self.assertEqual(status, 0, err)
        from_json = {f["id"]: shape(f["geometry"]) for f in features_of(out)}
        path = os.path.join(self.tmp.name, "lakes.gpkg")
        status, _, err = run("--format", "gpkg", "--decode", "-o", path, self.root)
        self.assertEqual(status, 0, err)
        db = sqlite3.connect(path)
        self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
        self.assertEqual(db.execute("PRAGMA application_id").fetchone()[0], 0x47504B47)
        self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 10300)
        rows = db.execute("SELECT fid, geom, F_CODE_DESCRIPTION, HYC FROM LAKEA ORDER BY fid")
        rows = rows.fetchall()
        self.assertEqual([r[0] for r in rows], [1, 2, 3])
        for fid, blob, description, hyc in rows:
            self.assertTrue(gpkg_geometry(blob).equals(from_json[fid]), fid)
        self.assertEqual(rows[1][2], "Island")
        self.assertIsNone(rows[1][3])
        kind = db.execute("SELECT geometry_type_name, srs_id FROM gpkg_geometry_columns").fetchone()
        self.assertEqual(kind, ("POLYGON", 4326))
        self.assertEqual(db.execute("SELECT count(*) FROM rtree_LAKEA_geom").fetchone()[0], 3)

    def test_hostile_faces_reported_and_skipped(self):
        # A face without rings, and a face outside the face table.
        root = os.path.join(self.tmp.name, "hostile")
        build_lakes(root, extra_features=[(4, "BH080", 8, "Ringless", 5),
                                          (5, "BH080", 8, "Nowhere", 99)])
        status, out, err = run("--format", "geojsonseq", root)
        self.assertEqual(status, 2, err)
        self.assertEqual([f["id"] for f in features_of(out)], [1, 2, 3])
        self.assertIn("feature 4", err)
        self.assertIn("feature 5", err)


    def test_links_that_circle_without_coming_back(self):
        # Face 3's walk goes from edge 2 to edge 3, whose RIGHT_EDGE names
        # itself: it never comes back to edge 2.
        root = os.path.join(self.tmp.name, "circle")
        vb.database(root, [("LIB", (0, 0, 10, 10))])
        lib = os.path.join(root, "lib")
        vb.library(lib, "LIB", [("HYDRO", 3)])
        cov = os.path.join(lib, "hydro")
        vb.fcs(cov, [("LAKEA", "LAKEA.AFT", "FAC_ID", "FAC", "ID")])
        vb.faces(cov, [(OUTER, 1, 1, 2, 1, 1, 1),
                       ([(20, 0), (20, 5), (25, 5)], 2, 3, 3, 1, 3, 3),
                       ([(25, 5), (25, 0), (22, 0)], 3, 4, 3, 1, 3, 3)],
                 [(1, 1), (2, 1), (3, 2)], 3)
        aft = vb.Table("Lakes", [vb.I("ID"), vb.I("FAC_ID")])
        aft.row(1, 2).row(2, 3).write(cov, "lakea.aft")
        status, out, err = run("--format", "geojsonseq", root)
        self.assertEqual(status, 2, err)
        self.assertEqual([f["id"] for f in features_of(out)], [1])
        self.assertIn("LIB/HYDRO/LAKEA: feature 2: ", err)


class HostileNames(unittest.TestCase):
    """Names from LAT, CAT and FCS that would lead out of -o DIR."""

    def check_contained(self, library="LIB", coverage="HYDRO", class_name="LAKEA"):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "db")
            os.makedirs(root)
            build_lakes(root, library=library, coverage=coverage, class_name=class_name)
            out_dir = os.path.join(tmp, "out")
            status, _, err = run("-o", out_dir, root)
            self.assertEqual(status, 2, err)
            self.assertLessEqual(set(os.listdir(tmp)), {"db", "out"})
            for where, _, files in os.walk(tmp):
                for name in files:
                    path = os.path.realpath(os.path.join(where, name))
                    self.assertTrue(path.startswith(os.path.realpath(root) + os.sep) or
                                    path.startswith(os.path.realpath(out_dir) + os.sep), path)
            self.assertFalse(os.path.exists("/tmp/EVIL.geojson"))

    def test_names_leading_out(self):
        for names in ({"class_name": "../../EVIL"}, {"class_name": "/tmp/EVIL"},
                      {"coverage": ".."}, {"library": "../x"}, {"library": "/tmp"}):
            with self.subTest(**names):
                self.check_contained(**names)


def build_squares(root, side=50):
    """side x side unit squares, each a face of one closed edge and a
    feature of its own: more features than one job's share of rows."""
    vb.database(root, [("LIB", (0, 0, side, side))])
    lib = os.path.join(root, "lib")
    vb.library(lib, "LIB", [("HYDRO", 3)])
    cov = os.path.join(lib, "hydro")
    vb.fcs(cov, [("LAKEA", "LAKEA.AFT", "FAC_ID", "FAC", "ID")])
    edges, rings = [], [(1, 1)]
    aft = vb.Table("Lakes", [vb.I("ID"), ("HYC", "S", 1, "-"), vb.I("FAC_ID")])
    for n in range(side * side):
        x, y = n % side, n // side
        square = [(x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y), (x, y)]
        edges.append((square, n + 1, n + 1, n + 2, 1, n + 1, n + 1))
        rings.append((n + 2, n + 1))
        aft.row(n + 1, n % 7, n + 2)
    vb.faces(cov, edges, rings, side * side + 1)
    aft.write(cov, "lakea.aft")


class ManyFeatures(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.tmp.name, "db")
        build_squares(self.root)

    def tearDown(self):
        self.tmp.cleanup()

    def test_same_output_whatever_the_jobs(self):
        outputs, tables = set(), set()
        for jobs in ("1", "2", "8"):
            status, out, err = run("--format", "geojsonseq", "-j", jobs, self.root)
            self.assertEqual(status, 0, err)
            outputs.add(out)
            out_dir = os.path.join(self.tmp.name, "dir" + jobs)
            status, _, err = run("-o", out_dir, "-j", jobs, self.root)
            self.assertEqual(status, 0, err)
            with open(os.path.join(out_dir, "LIB", "HYDRO", "LAKEA.geojson")) as f:
                outputs.add(json.dumps(json.load(f)["features"]) + "\n")
            path = os.path.join(self.tmp.name, jobs + ".gpkg")
            status, _, err = run("--format", "gpkg", "-j", jobs, "-o", path, self.root)
            self.assertEqual(status, 0, err)
            db = sqlite3.connect(path)
            tables.add(repr(db.execute("SELECT * FROM LAKEA ORDER BY fid").fetchall()))
            db.close()
        self.assertEqual(len(tables), 1)
        lines = [o for o in outputs if o.startswith("{")]
        self.assertEqual(len(lines), 1)
        features = features_of(lines[0])
        self.assertEqual([f["id"] for f in features], list(range(1, 2501)))
        collections = [json.loads(o) for o in outputs if o.startswith("[")]
        self.assertEqual(len(collections), 1)
        self.assertEqual([f["id"] for f in collections[0]], list(range(1, 2501)))

    def test_bbox_and_where_against_brute_force(self):
        status, out, err = run("--format", "geojsonseq", self.root)
        everything = features_of(out)
        query = box(10.5, 20.5, 13, 22)
        want = [f["id"] for f in everything
                if box(*shape(f["geometry"]).bounds).intersects(query)
                and f["properties"]["HYC"] == 3]
        status, out, err = run("--format", "geojsonseq", "-j", "4", "--bbox", "10.5,20.5,13,22",
                               "--where", "HYC=3", self.root)
        self.assertEqual(status, 0, err)
        self.assertEqual([f["id"] for f in features_of(out)], want)
        self.assertTrue(want)


def build_two_tiles(root, names=("Lake", "Lake")):
    """Tiles A [0,1]x[0,1] and B [1,2]x[0,1]; a lake [0.5,1.5]x[0.25,0.75]
    cut by the tile line x = 1 into a piece a tile, the line's edge in each
    tile naming the face across; names: the pieces' NAM."""
    vb.database(root, [("LIB", (0, 0, 2, 1))])
    lib = os.path.join(root, "lib")
    vb.library(lib, "LIB", [("TILEREF", 3), ("HYDRO", 3)])
    vb.tileref(lib, [("A", (0, 0, 1, 1)), ("B", (1, 0, 2, 1))])
    cov = os.path.join(lib, "hydro")
    vb.fcs(cov, [("LAKEA", "LAKEA.AFT", "FAC_ID", "FAC", "ID")])
    # Tile A: the U round the piece clockwise, then the tile line's edge
    # walked back (the piece on its left, B's face 2 on its right).
    vb.faces(os.path.join(cov, "a"),
             [([(1, 0.25), (0.5, 0.25), (0.5, 0.75), (1, 0.75)], 1, 2, 2, 1, 2, 2),
              ([(1, 0.25), (1, 0.75)], 1, 2, (1, 2, 2), 2, 1, 1)],
             [(1, 1), (2, 1)], 2)
    vb.faces(os.path.join(cov, "b"),
             [([(1, 0.75), (1.5, 0.75), (1.5, 0.25), (1, 0.25)], 1, 2, 2, 1, 2, 2),
              ([(1, 0.25), (1, 0.75)], 2, 1, 2, (1, 1, 2), 1, 1)],
             [(1, 1), (2, 1)], 2)
    aft = vb.Table("Lakes", [vb.I("ID"), vb.T("NAM", 8), vb.I("FAC_ID"), ("TILE_ID", "S", 1, "-")])
    aft.row(1, names[0], 2, 1).row(2, names[1], 2, 2)
    aft.write(cov, "lakea.aft")


class MergeTiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def export(self, root, *args):
        status, out, err = run("--format", "geojsonseq", "--class", "lakea", *args, root)
        self.assertEqual(status, 0, err)
        return features_of(out)

    def test_a_lake_across_a_tile_line_is_one_polygon(self):
        root = os.path.join(self.tmp.name, "db")
        build_two_tiles(root)
        pieces = self.export(root)
        self.assertEqual([f["id"] for f in pieces], [1, 2])
        union = unary_union([shape(f["geometry"]) for f in pieces])
        for jobs in ("1", "8"):
            merged = self.export(root, "--merge-tiles", "-j", jobs)
            self.assertEqual([f["id"] for f in merged], [1])
            self.assertEqual(merged[0]["properties"]["merged_ids"], [2])
            geometry = shape(merged[0]["geometry"])
            self.assertEqual(geometry.geom_type, "Polygon")
            self.assertTrue(geometry.is_valid)
            self.assertTrue(geometry.equals(union))
            self.assertTrue(geometry.equals(box(0.5, 0.25, 1.5, 0.75)))
            self.assertTrue(geometry.exterior.is_ccw)
        path = os.path.join(self.tmp.name, "m.gpkg")
        status, _, err = run("--format", "gpkg", "--merge-tiles", "--class", "lakea", "-o", path,
                             root)
        self.assertEqual(status, 0, err)
        db = sqlite3.connect(path)
        rows = db.execute("SELECT fid, merged_ids, geom FROM LAKEA").fetchall()
        self.assertEqual([(r[0], r[1]) for r in rows], [(1, "[2]")])
        self.assertTrue(gpkg_geometry(rows[0][2]).equals(union))

    def test_neighbours_with_different_attributes_stay_apart(self):
        root = os.path.join(self.tmp.name, "db")
        build_two_tiles(root, names=("Lake", "Mere"))
        self.assertEqual([f["id"] for f in self.export(root, "--merge-tiles")], [1, 2])


class SampleDatabase(unittest.TestCase):
    def test_a_road_across_a_tile_line_is_one_line(self):
        roads = self.all_features("--class", "roadl")
        merged = self.all_features("--class", "roadl", "--merge-tiles", "-j", "2")
        self.assertEqual([f["id"] for f in merged], [1, 3])
        self.assertEqual(merged[0]["properties"]["merged_ids"], [2])
        self.assertNotIn("merged_ids", merged[1]["properties"])
        whole = shape(merged[0]["geometry"])
        self.assertEqual(whole.geom_type, "LineString")
        pieces = unary_union([shape(f["geometry"]) for f in roads[:2]])
        self.assertTrue(whole.equals(pieces))

    def all_features(self, *args):
        status, out, err = run("--format", "geojsonseq", *args, SAMPLE)
        self.assertEqual(status, 0, err)
        return features_of(out)

    def test_bbox_against_brute_force(self):
        everything = self.all_features()
        for bounds in ((8, 49, 9, 50), (8.45, 49.5, 8.5, 49.55), (9.4, 50.4, 9.6, 50.7),
                       (20, 20, 21, 21)):
            with self.subTest(bounds=bounds):
                query = box(*bounds)
                want = [(f["class"], f["id"]) for f in everything
                        if f["geometry"] and box(*shape(f["geometry"]).bounds).intersects(query)]
                got = [(f["class"], f["id"])
                       for f in self.all_features("--bbox", ",".join(map(str, bounds)))]
                self.assertEqual(got, want)

    def test_where_against_brute_force(self):
        roads = self.all_features("--class", "roadl")
        for conditions in (["F_CODE=AP030"], ["RST=1"], ["F_CODE=AP030", "RST=2"], ["RST=9"]):
            with self.subTest(conditions=conditions):
                want = [f["id"] for f in roads
                        if all(str(f["properties"][c.split("=")[0]]) == c.split("=")[1]
                               for c in conditions)]
                args = ["--class", "roadl"]
                for c in conditions:
                    args += ["--where", c]
                self.assertEqual([f["id"] for f in self.all_features(*args)], want)

    def test_geopackage_of_the_sample_database_meets_the_checklist(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "sample.gpkg")
            status, _, err = run("--format", "gpkg", "--decode", "-j", "4", "-o", path, SAMPLE)
            self.assertEqual(status, 0, err)
            self.assertEqual(gpkg_checklist.check(path), [])
            db = sqlite3.connect(path)
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            tables = [r[0] for r in db.execute("SELECT table_name FROM gpkg_contents")]
            self.assertEqual(len(tables), 9)
            # Every feature equal to the GeoJSON export's.
            lines = self.all_features()
            by_class = {}
            for f in lines:
                by_class.setdefault(f["class"], {})[f["id"]] = shape(f["geometry"])
            identifiers = dict(db.execute("SELECT table_name, identifier FROM gpkg_contents"))
            for table in tables:
                want = by_class.get(identifiers[table], {})
                rows = db.execute('SELECT fid, geom FROM "%s"' % table).fetchall()
                self.assertEqual(sorted(r[0] for r in rows), sorted(want), table)
                # GeoJSON gives a float the shortest digits that read back as
                # the float, the GeoPackage the float widened; a class of
                # several primitives a feature is declared with the multi
                # type, its single parts written as multis of one.
                for fid, blob in rows:
                    got = gpkg_geometry(blob)
                    if got.geom_type.startswith("Multi") and len(got.geoms) == 1:
                        got = got.geoms[0]
                    self.assertTrue(got.equals_exact(want[fid], 1e-5), (table, fid))
            db.close()

    def test_where_over_classes_that_lack_the_attribute(self):
        # Classes without NAM cannot hold a feature named so: left out.
        got = self.all_features("--where", "NAM=Lake Road")
        self.assertEqual([(f["class"], f["id"]) for f in got],
                         [("REGION/trans/ROADL", 1), ("REGION/trans/ROADL", 2)])

    def test_same_output_whatever_the_jobs(self):
        with tempfile.TemporaryDirectory() as tmp:
            lines, tables = set(), set()
            for jobs in ("1", "2", "8"):
                status, out, err = run("--format", "geojsonseq", "-j", jobs, SAMPLE)
                self.assertEqual(status, 0, err)
                lines.add(out)
                path = os.path.join(tmp, jobs + ".gpkg")
                status, _, err = run("--format", "gpkg", "-j", jobs, "-o", path, SAMPLE)
                self.assertEqual(status, 0, err)
                db = sqlite3.connect(path)
                names = [r[0] for r in db.execute(
                    "SELECT table_name FROM gpkg_contents ORDER BY rowid")]
                dump = [names]
                for name in names:
                    dump.append(db.execute('SELECT * FROM "%s" ORDER BY fid' % name).fetchall())
                tables.add(repr(dump))
                db.close()
            self.assertEqual(len(lines), 1)
            self.assertEqual(len(tables), 1)

    def test_progress_only_when_asked_off_a_terminal_and_never_with_quiet(self):
        status, out, err = run("--format", "geojsonseq", SAMPLE)
        self.assertEqual((status, err), (0, ""))
        status, out_shown, err = run("--format", "geojsonseq", "--progress", SAMPLE)
        self.assertEqual(status, 0, err)
        self.assertEqual(out_shown, out)
        self.assertIn("\r\033[Kclasses ", err)
        self.assertIn("/9, tiles ", err)
        self.assertTrue(err.endswith("\r\033[K"), repr(err))
        status, _, err = run("--format", "geojsonseq", "--quiet", SAMPLE)
        self.assertEqual((status, err), (0, ""))

    def test_usage_errors(self):
        for args in (["--class", "nosuch"], ["--library", "nowhere"], ["--bbox", "1,2,3"],
                     ["--format", "geojsonseq", "--where", "NOPE=1"], ["--where", "RST"],
                     ["--format", "shp"], ["--format", "gpkg"], []):
            with self.subTest(args=args):
                status, out, err = run(*args, SAMPLE) if args != [] else run(SAMPLE)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
        status, _, err = run("--class", "nosuch", SAMPLE)
        self.assertIn("LAKEA", err)

    def test_a_path_that_does_not_open(self):
        status, out, err = run("/nonexistent/db")
        self.assertEqual((status, out), (1, ""))
        self.assertTrue(err.startswith("vpfexport: /nonexistent/db: "), err)


if __name__ == "__main__":
    PROGRAM, SAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
