#!/usr/bin/env python3
"""The sample database's faces are real: each face's rings, walked from RNG's
start edges by the winged edges of EDG, make the polygons that Shapely's
independent polygonization of the same edges makes, outer rings clockwise
and holes anticlockwise.  Read with tabdump's JSON Lines.  Exits 77 without
Shapely.

usage: check_sample_topology.py TABDUMP SAMPLE_DATABASE
"""
import json
import os
import subprocess
import sys

try:
    from shapely.geometry import LineString, Polygon
    from shapely.ops import polygonize
except ImportError:
    print("Shapely is not installed: skipped")
    sys.exit(77)

# (tabdump finds no index file named as ISO 9660 discs name it, so the
# untiled library's outline, made as the tiled one's, is left out.)
COVERAGES = ["region/tileref", "region/libref", "region/hydro/s/w"]


def rows(tabdump, path):
    out = subprocess.run([tabdump, "--format", "jsonl", path], capture_output=True, check=True)
    return [json.loads(line) for line in out.stdout.decode("utf-8").splitlines()]


def row_id(key):
    return key["row"] if isinstance(key, dict) else key


def find(directory, name):
    for entry in os.listdir(directory):
        if entry.upper().split(";")[0].rstrip(".") == name:
            return os.path.join(directory, entry)
    raise FileNotFoundError(os.path.join(directory, name))


def walk(edges, face, start):
    """The ring of face from edge start, keeping the face on the right."""
    ring, edge = [], start
    forward = row_id(edges[edge]["RIGHT_FACE"]) == face
    first = (edge, forward)
    for _ in range(len(edges) + 1):
        e = edges[edge]
        points = e["COORDINATES"] if forward else e["COORDINATES"][::-1]
        ring.extend(points if not ring else points[1:])
        node = e["END_NODE"] if forward else e["START_NODE"]
        edge = row_id(e["RIGHT_EDGE"] if forward else e["LEFT_EDGE"])
        right, left = row_id(edges[edge]["RIGHT_FACE"]), row_id(edges[edge]["LEFT_FACE"])
        forward = right == face if right != left else edges[edge]["START_NODE"] == node
        if (edge, forward) == first:
            return ring
    raise AssertionError("face %d: the walk from edge %d does not close" % (face, start))


def main():
    tabdump, sample = sys.argv[1], sys.argv[2]
    failures = []
    for coverage in COVERAGES:
        where = os.path.join(sample, coverage)
        edges = {r["ID"]: r for r in rows(tabdump, find(where, "EDG"))}
        rings = rows(tabdump, find(where, "RNG"))
        faces = {}
        for ring in rings:
            points = walk(edges, ring["FACE_ID"], ring["START_EDGE"])
            faces.setdefault(ring["FACE_ID"], []).append(points)
        made = []
        for face, face_rings in sorted(faces.items()):
            if face == 1:
                continue  # the universe face
            outer, holes = face_rings[0], face_rings[1:]
            if Polygon(outer).exterior.is_ccw or any(not Polygon(h).exterior.is_ccw for h in holes):
                failures.append("%s: face %d: rings turn the wrong way" % (coverage, face))
            made.append(Polygon(outer, holes))
        expected = list(polygonize([LineString(e["COORDINATES"]) for e in edges.values()]))
        for polygon in made:
            if not polygon.is_valid or not any(polygon.equals(p) for p in expected):
                failures.append("%s: a face is not one of the polygonization's" % coverage)
        if len(made) != len(expected):
            failures.append("%s: %d faces, %d polygons" % (coverage, len(made), len(expected)))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
