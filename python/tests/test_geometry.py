"""__geo_interface__ of rows, their geometries and tables, as Shapely and
GeoJSON writers take them."""

from __future__ import annotations

import json
from pathlib import Path

import numpy as np
import pytest

import vpftable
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
        assert "COORDINATES" not in feature["properties"]
        assert feature["properties"]["ID"] == 1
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
