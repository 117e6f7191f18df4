"""__geo_interface__ of rows, their geometries and tables, as Shapely and
GeoJSON writers take them."""

from __future__ import annotations

import json
import math
import os
import subprocess
from pathlib import Path
from typing import Any

import numpy as np
import pytest

import vpftable
from conftest import NULL_FLOAT, make_every_type
from table_bytes import Bytes, write_table

shapely_geometry = pytest.importorskip("shapely.geometry")

SAMPLES = Path(__file__).resolve().parents[2] / "samples"


def test_edges_are_line_strings():
    with vpftable.open(SAMPLES / "edg") as table:
        row = table[1]
        line = shapely_geometry.shape(row.geometry)
        assert line.geom_type == "LineString"
        np.testing.assert_array_equal(np.asarray(line.coords), row["COORDINATES"])
        assert line.coords[0] == (8.5, 49.75)
        feature = row.__geo_interface__
        assert feature["type"] == "Feature" and feature["id"] == 1
        assert feature["geometry"] == row.geometry.__geo_interface__
        # The id is the ID column's, which is no property, as in tabdump.
        assert "COORDINATES" not in feature["properties"]
        assert "ID" not in feature["properties"]
        assert feature["properties"]["LEFT_EDGE"] == {"row": 7, "tile": 1}
        assert shapely_geometry.shape(feature["geometry"]).equals(line)
        json.dumps(feature)  # plain values throughout

        collection = table.__geo_interface__
        assert collection["type"] == "FeatureCollection"
        assert [f["id"] for f in collection["features"]] == list(range(1, len(table) + 1))
        lines = [shapely_geometry.shape(f["geometry"]) for f in collection["features"]]
        bounds = shapely_geometry.MultiLineString(lines).bounds
        assert bounds == pytest.approx(table.extent("COORDINATES"))


def test_points_and_the_geometry_column(every_type):
    path, expected = every_type
    with vpftable.open(path, geometry="P3") as table:
        point = shapely_geometry.shape(table[1].geometry)
        assert point.geom_type == "Point" and point.has_z
        assert (point.x, point.y, point.z) == expected[0]["P3"]
        assert "PTS" in table[1].__geo_interface__["properties"]
    with vpftable.open(path) as table:
        # PTS, the first coordinate column: two points, one, none.
        assert [row.geometry.type if row.geometry else None for row in table] == [
            "LineString",
            "Point",
            None,
        ]
        assert table[3].__geo_interface__["geometry"] is None
        assert shapely_geometry.shape(table[2].geometry).equals(shapely_geometry.Point(0, 0))
    with pytest.raises(ValueError, match="no coordinates"):
        vpftable.open(path, geometry="NAME")
    with pytest.raises(KeyError):
        vpftable.open(path, geometry="NOWHERE")


def test_a_table_without_coordinates_has_no_geometry(tmp_path):
    path = write_table(tmp_path, "ids", "L;Ids;-;ID=I,1,P,Id,:;", [Bytes().i32(1).data])
    with vpftable.open(path) as table:
        assert table[1].geometry is None
        assert table.__geo_interface__["features"][0]["geometry"] is None


def test_features_in_tabdumps_mapping(every_type):
    """Texts of blanks, trimmed dates, nulls inside arrays, key triplets as
    objects, floats as floats, non-finite numbers null; the Feature the
    table makes in C++ is the one a Row makes."""
    path, _ = every_type
    with vpftable.open(path) as table:
        features = table.__geo_interface__["features"]
        rows = list(table)
    first, second, third = (feature["properties"] for feature in features)
    assert [feature["id"] for feature in features] == [1, 2, 3]
    assert "ID" not in first and "PTS" not in first and "NONE" not in first
    assert first["LEFT"] == {"row": 70001, "tile": 65535, "external": 1}
    assert first["NEAR"] == [{"row": 7}, {}]
    assert second["NEAR"] == [{"tile": 258, "external": 0x7FFFFFFF}] and second["LEFT"] == {}
    assert third["LEFT"] == {"row": -1, "tile": 1, "external": 2}
    assert (second["NAME"], second["CODE"], second["LABEL"]) == ("", None, None)
    assert first["WHEN"] == "20240131235958+0100" and first["DATES"] == ["19991231000000", None]
    assert second["HEIGHTS"] == [None] and second["LEVELS"] == [None]
    assert second["WEIGHTS"] == [None, None] and third["WEIGHTS"] == [None, None]
    assert second["SIZES"] == [None] and second["WIDTH"] is None
    assert type(first["WIDTH"]) is float and first["WEIGHTS"] == [1.5, -2.5]
    assert third["P3D"] is None and first["P3"] == [1.0, 2.0, 3.0]
    assert first["P3D"] == [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]
    json.dumps(features, allow_nan=False)
    assert features == [row.__geo_interface__ for row in rows]
    for raw in (False, True):
        with vpftable.open(path, raw=raw, geometry="P3") as table:
            assert table.__geo_interface__["features"] == [r.__geo_interface__ for r in table]


def test_positions_that_cannot_be_drawn_are_left_out(tmp_path):
    """A geometry of the positions whose axes are all finite: a line of
    three with one NaN is a line of two, two with one NaN a point."""
    header = "L;Edges;-;ID=I,1,P,Id,:PTS=C,*,N,Points,:;"
    values = [
        [(0, 0), (math.nan, 1), (2, 2)],
        [(0, 0), (1, math.inf)],
        [(NULL_FLOAT, 0)],
    ]
    rows = []
    for n, points in enumerate(values, start=1):
        b = Bytes().i32(n).i32(len(points))
        for point in points:
            b.f32(*point)
        rows.append(bytes(b.data))
    path = write_table(tmp_path, "edg", header, rows)
    with vpftable.open(path) as table:
        geometries = [feature["geometry"] for feature in table.__geo_interface__["features"]]
        assert [row.geometry.__geo_interface__ if row.geometry else None for row in table] == (
            geometries
        )
        properties = table.__geo_interface__["features"][0]["properties"]
    assert geometries == [
        {"type": "LineString", "coordinates": [[0.0, 0.0], [2.0, 2.0]]},
        {"type": "Point", "coordinates": [0.0, 0.0]},
        None,
    ]
    assert properties == {}


def _same_json(ours: Any, theirs: Any, where: str = "") -> None:
    """Equal as JSON; our floats are the stored ones, where tabdump writes
    the shortest text of a float, so they are compared as close."""
    if isinstance(ours, dict):
        assert isinstance(theirs, dict) and list(ours) == list(theirs), where
        for name in ours:
            _same_json(ours[name], theirs[name], f"{where}.{name}")
    elif isinstance(ours, list):
        assert isinstance(theirs, list) and len(ours) == len(theirs), where
        for i, (a, b) in enumerate(zip(ours, theirs)):
            _same_json(a, b, f"{where}[{i}]")
    elif isinstance(ours, float):
        assert isinstance(theirs, (int, float)), where
        assert math.isclose(ours, theirs, rel_tol=1e-7, abs_tol=1e-300), where
    else:
        assert type(ours) is type(theirs) and ours == theirs, where


@pytest.mark.skipif("VPF_TABDUMP" not in os.environ, reason="tabdump is found in a build tree")
@pytest.mark.parametrize("geometry", [None, "P3"])
def test_the_collection_is_tabdumps_geojson(tmp_path, order, geometry):
    path, _ = make_every_type(tmp_path, order)
    for table_path in (path, SAMPLES / "edg"):
        if table_path != path and geometry:
            continue
        command = [os.environ["VPF_TABDUMP"], "--format", "geojson", str(table_path)]
        if geometry:
            command[1:1] = ["--geometry", geometry]
        dumped = json.loads(subprocess.run(command, check=True, capture_output=True).stdout)
        with vpftable.open(table_path, geometry=geometry) as table:
            _same_json(table.__geo_interface__, dumped)
