"""The assembled faces of topology_fixture_dump against Shapely's own
polygonization of the same edges: each face is a valid polygon, equal to
one of the polygons that shapely.ops.polygonize makes of its tile's edges,
its outer ring anticlockwise and its holes clockwise; the pieces of a
polygon cut at a tile line make the whole again."""

import json
import subprocess
import sys

from shapely.geometry import box, shape
from shapely.ops import polygonize, unary_union


def check_tile(name, tile):
    edges = [shape(edge) for edge in tile["edges"]]
    expected = list(polygonize(edges))
    pieces = []
    for face, geometry in tile["faces"].items():
        where = f"{name} face {face}"
        assert "damage" not in geometry, f"{where}: {geometry.get('damage')}"
        polygon = shape(geometry)
        assert polygon.geom_type == "Polygon", f"{where}: a {polygon.geom_type}"
        assert polygon.is_valid, f"{where}: not valid"
        assert polygon.exterior.is_ccw, f"{where}: outer ring clockwise"
        assert all(not ring.is_ccw for ring in polygon.interiors), f"{where}: a hole anticlockwise"
        coords = list(polygon.exterior.coords)
        assert len(set(coords)) == len(coords) - 1, f"{where}: a position repeated"
        assert any(polygon.equals(other) for other in expected), \
            f"{where}: {polygon.wkt} is none of {[p.wkt for p in expected]}"
        pieces.append(polygon)
    # Every bounded face of the edges is a face of the fixture.
    assert len(pieces) == len(expected), f"{name}: {len(pieces)} faces, {len(expected)} polygons"
    return pieces


def main():
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    fixtures = [json.loads(line) for line in output.splitlines()]
    assert fixtures, "no fixture printed"
    for fixture in fixtures:
        pieces = []
        for tile in fixture["tiles"]:
            pieces += check_tile(fixture["name"], tile)
        if fixture["name"] == "two_tiles":
            assert unary_union(pieces).equals(box(1, 1, 9, 4)), "two_tiles: the pieces are not the whole"
    print(f"{len(fixtures)} fixtures agree with Shapely's polygonization")


if __name__ == "__main__":
    main()
