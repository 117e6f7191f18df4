"""Features cut at tile lines and merged again: each merge is compared with
the union Shapely makes of the same pieces and with the feature before it
was cut.  Tiles are the unit squares; a piece is a feature's part in one
tile, as a tiled coverage stores it."""

import os
import struct
import subprocess

import pytest

shapely = pytest.importorskip("shapely")
from shapely.geometry import (LineString, MultiLineString, MultiPolygon, Polygon, box,
                              mapping, shape)
from shapely.ops import linemerge, unary_union

FIXTURE = os.environ.get("TILEMERGE_FIXTURE", "")
if not FIXTURE:
    pytest.skip("TILEMERGE_FIXTURE is not set", allow_module_level=True)

CODES = {"Polygon": 3, "MultiPolygon": 6, "LineString": 2, "MultiLineString": 5}


def float32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def cut(feature, as_float=False):
    """The feature's pieces, one per tile it meets."""
    x0, y0, x1, y1 = feature.bounds
    pieces = []
    for i in range(int(x0) - 1, int(x1) + 1):
        for j in range(int(y0) - 1, int(y1) + 1):
            part = feature.intersection(box(i, j, i + 1, j + 1))
            kind = "Polygon" if feature.geom_type.endswith("Polygon") else "LineString"
            parts = [g for g in getattr(part, "geoms", [part]) if g.geom_type == kind and not g.is_empty]
            if not parts:
                continue
            if kind == "Polygon":
                piece = parts[0] if len(parts) == 1 else MultiPolygon(parts)
            else:
                piece = parts[0] if len(parts) == 1 else MultiLineString(parts)
            if as_float:
                piece = shape(_rounded(mapping(piece)))
            pieces.append(piece)
    return pieces


def _rounded(value):
    if isinstance(value, dict):
        return {k: _rounded(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_rounded(v) for v in value]
    return float32(value) if isinstance(value, float) else value


def _parts(geometry):
    """Polygon ring counts, run sizes and coordinates of a piece."""
    dims = 3 if geometry.has_z else 2
    polygons, sizes, coords = [], [], []
    for part in getattr(geometry, "geoms", [geometry]):
        rings = [part.exterior, *part.interiors] if part.geom_type == "Polygon" else [part]
        if part.geom_type == "Polygon":
            polygons.append(len(rings))
        for ring in rings:
            sizes.append(len(ring.coords))
            coords += [c for p in ring.coords for c in p[:dims]]
    return dims, polygons, sizes, coords


def _tokens(items):
    return " ".join([str(len(items))] + [repr(float(i)) if isinstance(i, float) else str(i)
                                          for i in items])


def merge(groups, tmp_path, snap=0.0, as_float=False):
    """The merged geometry of each group of pieces, or the failure's text."""
    lines = []
    for pieces in groups:
        lines.append(f"group {snap!r}")
        for p in pieces:
            dims, polygons, sizes, coords = _parts(p)
            lines.append(f"piece {CODES[p.geom_type]} {dims} {int(as_float)} {_tokens(polygons)} "
                         f"{_tokens(sizes)} {_tokens(coords)}")
        lines.append("end")
    source = tmp_path / "pieces.txt"
    source.write_text("\n".join(lines) + "\n")
    run = subprocess.run([FIXTURE, str(source)], capture_output=True, text=True, check=True)
    return [_read(line) for line in run.stdout.splitlines()]


def _read(line):
    words = line.split()
    if words[0] == "failed":
        return line
    kind, dims, as_float = int(words[1]), int(words[2]), int(words[3])
    at = 4
    lists = []
    for _ in range(3):
        count = int(words[at])
        lists.append([float(w) for w in words[at + 1:at + 1 + count]])
        at += 1 + count
    polygons, sizes, coords = [[int(v) for v in lists[0]], [int(v) for v in lists[1]], lists[2]]
    positions = [tuple(coords[i:i + dims]) for i in range(0, len(coords), dims)]
    runs, start = [], 0
    for size in sizes:
        runs.append(positions[start:start + size])
        start += size
    if kind in (2, 5):
        lines = [LineString(r) for r in runs]
        return (lines[0] if kind == 2 else MultiLineString(lines)), as_float
    made, start = [], 0
    for count in polygons:
        made.append(Polygon(runs[start], runs[start + 1:start + count]))
        start += count
    return (made[0] if kind == 3 else MultiPolygon(made)), as_float


def _positions_distinct(ring):
    coords = list(ring.coords)
    return all(a != b for a, b in zip(coords, coords[1:])) and len(set(coords[:-1])) == len(coords) - 1


def check_polygonal(merged, pieces, original):
    union = unary_union(pieces)
    assert merged.is_valid
    assert merged.equals(union), f"{merged.wkt} != {union.wkt}"
    # No sliver and no seam: exactly the feature before it was cut.
    assert merged.symmetric_difference(original).area < 1e-9
    assert merged.geom_type == original.geom_type
    for polygon in getattr(merged, "geoms", [merged]):
        assert polygon.exterior.is_ccw
        assert all(not hole.is_ccw for hole in polygon.interiors)
        assert all(_positions_distinct(r) for r in [polygon.exterior, *polygon.interiors])
    assert sum(len(p.interiors) for p in getattr(merged, "geoms", [merged])) == \
        sum(len(p.interiors) for p in getattr(original, "geoms", [original]))


LAKES = {
    # name: the lake, the number of tiles it must meet
    "in one tile": (Polygon([(0.2, 0.2), (0.8, 0.3), (0.5, 0.9)]), 1),
    "across one tile line": (Polygon([(0.3, 0.2), (1.6, 0.4), (1.4, 0.8), (0.5, 0.7)]), 2),
    "across two tile lines": (Polygon([(0.3, 0.4), (2.7, 0.3), (2.6, 0.6), (0.4, 0.7)]), 3),
    "over a tile corner": (Polygon([(0.25, 0.5), (1.1, 0.2), (1.8, 0.9), (1.3, 1.8),
                                    (0.4, 1.45)]), 4),
    "with a hole across the tile line": (
        Polygon([(0.1, 0.1), (1.9, 0.1), (1.9, 0.9), (0.1, 0.9)],
                [[(0.7, 0.3), (0.7, 0.7), (1.3, 0.7), (1.3, 0.3)]]), 2),
    "with a hole over a tile corner": (
        Polygon([(0.1, 0.1), (1.9, 0.1), (1.9, 1.9), (0.1, 1.9)],
                [[(0.6, 0.6), (0.8, 1.5), (1.4, 1.3), (1.3, 0.7)]]), 4),
    "that leaves a tile and comes back": (  # two pieces in the first tile
        Polygon([(0.2, 0.1), (1.5, 0.1), (1.5, 0.9), (0.2, 0.9), (0.2, 0.7), (1.2, 0.7),
                 (1.2, 0.3), (0.2, 0.3)]), 2),
}


@pytest.mark.parametrize("name", sorted(LAKES))
def test_a_lake_cut_at_tile_lines_is_one_polygon_again(tmp_path, name):
    lake, tiles = LAKES[name]
    pieces = cut(lake)
    assert len(pieces) == tiles
    (merged, _), = merge([pieces], tmp_path)
    check_polygonal(merged, pieces, lake)


def test_pieces_stored_as_floats_merge_without_sliver(tmp_path):
    lake = Polygon([(0.3, 0.2), (1.6, 0.4), (1.4, 1.8), (0.45, 1.7)],
                   [[(0.8, 0.8), (1.2, 0.9), (1.1, 1.3)]])
    pieces = cut(lake, as_float=True)
    assert len(pieces) == 4
    (merged, as_float), = merge([pieces], tmp_path, as_float=True)
    check_polygonal(merged, pieces, unary_union(pieces))
    assert as_float == 1 and len(merged.interiors) == 1


def test_pieces_that_do_not_meet_stay_a_multipolygon(tmp_path):
    apart = MultiPolygon([Polygon([(0.2, 0.2), (1.5, 0.2), (1.5, 0.5), (0.2, 0.5)]),
                          Polygon([(2.2, 0.2), (2.5, 0.2), (2.5, 0.5)])])
    pieces = cut(apart)
    (merged, _), = merge([pieces], tmp_path)
    check_polygonal(merged, pieces, apart)


def test_z_pieces_keep_their_z(tmp_path):
    pieces = [Polygon([(0.5, 0, 3), (1, 0, 3), (1, 1, 4), (0.5, 1, 4)]),
              Polygon([(1, 0, 3), (1.5, 0, 3), (1.5, 1, 4), (1, 1, 4)])]
    (merged, _), = merge([pieces], tmp_path)
    assert merged.has_z and merged.is_valid
    assert merged.equals(Polygon([(0.5, 0), (1.5, 0), (1.5, 1), (0.5, 1)]))
    assert {c[2] for c in merged.exterior.coords} == {3.0, 4.0}


ROADS = {
    "across one tile line": LineString([(0.2, 0.5), (0.9, 0.6), (1.7, 0.4)]),
    "across three tile lines": LineString([(0.1, 0.1), (1.2, 0.3), (2.5, 0.5), (3.6, 0.2)]),
    "through a tile corner": LineString([(0.5, 0.5), (1.0, 1.0), (1.5, 1.5)]),
    "in and out of a tile": LineString([(0.5, 0.2), (1.5, 0.2), (1.5, 0.8), (0.5, 0.8)]),
    "in 3-D": LineString([(0.5, 0.5, 10), (1.5, 0.5, 20), (2.5, 0.5, 30)]),
}


@pytest.mark.parametrize("name", sorted(ROADS))
def test_a_line_cut_at_tile_lines_is_one_line_again(tmp_path, name):
    road = ROADS[name]
    pieces = cut(road)
    assert len(pieces) >= 2
    (merged, _), = merge([pieces], tmp_path)
    assert merged.geom_type == "LineString"
    parts = [part for p in pieces for part in getattr(p, "geoms", [p])]
    assert merged.equals(linemerge(parts)) and merged.has_z == road.has_z
    # The road itself, but for the points on the tile lines (computed, so
    # not exactly on the road's segments).
    assert merged.hausdorff_distance(road) < 1e-12
    assert merged.coords[0] == road.coords[0]  # the direction kept
    assert merged.coords[-1] == road.coords[-1]


def test_a_piece_the_other_way_round_is_turned_to_meet(tmp_path):
    first, second = cut(ROADS["across three tile lines"])[:2]
    turned = LineString(list(second.coords)[::-1])
    (merged, _), = merge([[first, turned]], tmp_path)
    assert merged.geom_type == "LineString"
    assert merged.equals(unary_union([first, second]))


def test_lines_that_do_not_chain_stay_a_multilinestring(tmp_path):
    pieces = [LineString([(0.5, 0.5), (1, 0.5)]), LineString([(1, 0.7), (1.5, 0.7)])]
    (merged, _), = merge([pieces], tmp_path)
    assert merged.geom_type == "MultiLineString" and merged.equals(MultiLineString(pieces))


def test_pieces_of_two_kinds_or_none_are_refused(tmp_path):
    square = Polygon([(0, 0), (1, 0), (1, 1), (0, 1)])
    results = merge([[square, LineString([(0, 0), (1, 1)])], []], tmp_path)
    assert results[0].startswith("failed 1 piece 2:")
    assert results[1] == "failed 1 no pieces"


def test_a_shared_line_stored_apart_is_closed_by_snapping(tmp_path):
    lake, _ = LAKES["with a hole across the tile line"]
    left, right = cut(lake)
    # The right tile stored its side of the tile line a little off.
    moved = shape(_moved_off(mapping(right), 1.0, 1.0 + 1e-9))
    plain, snapped = merge([[left, moved]], tmp_path) + merge([[left, moved]], tmp_path, snap=1e-7)
    assert plain[0].geom_type == "MultiPolygon"  # a gap between the pieces
    merged = snapped[0]
    assert merged.geom_type == "Polygon" and merged.is_valid and len(merged.interiors) == 1
    assert merged.symmetric_difference(lake).area < 1e-8


def _moved_off(value, x, to):
    if isinstance(value, dict):
        return {k: _moved_off(v, x, to) for k, v in value.items()}
    if isinstance(value, (list, tuple)) and value and isinstance(value[0], float):
        return [to if i == 0 and v == x else v for i, v in enumerate(value)]
    if isinstance(value, (list, tuple)):
        return [_moved_off(v, x, to) for v in value]
    return value
