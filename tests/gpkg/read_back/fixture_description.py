"""The fixture writer's description of classes and rows, made from Shapely
geometries, and the run of the writer on it."""

import os
import subprocess
from dataclasses import dataclass, field
from typing import Any, List, Optional

from shapely.geometry.base import BaseGeometry

WRITER = os.environ.get("GPKG_FIXTURE_WRITER", "")

# vpf_geometry_type codes.
TYPE_CODES = {"Point": 1, "LineString": 2, "Polygon": 3, "MultiPoint": 4,
              "MultiLineString": 5, "MultiPolygon": 6}


@dataclass
class Feature:
    fid: int
    geometry: Optional[BaseGeometry]  # None: no geometry (SQL NULL)
    values: List[Any]
    # For an empty geometry, its type (Shapely's empty geometries have none).
    empty_type: str = ""


@dataclass
class FeatureClass:
    table: str
    geometry_type: str  # the column's declared type
    columns: List[tuple]  # (name, INTEGER|REAL|TEXT)
    features: List[Feature] = field(default_factory=list)
    srs_id: int = 4326
    identifier: str = ""
    description: str = ""


def _positions(coords, dims):
    return [c for p in coords for c in tuple(p)[:dims]]


def _runs(geometry: BaseGeometry):
    """Polygon ring counts, run sizes and coordinates of a geometry."""
    kind = geometry.geom_type
    dims = 3 if geometry.has_z else 2
    if kind == "Point":
        return [], [1], _positions(geometry.coords, dims)
    if kind == "LineString":
        return [], [len(geometry.coords)], _positions(geometry.coords, dims)
    if kind == "Polygon":
        rings = [geometry.exterior] + list(geometry.interiors)
        return ([len(rings)], [len(r.coords) for r in rings],
                [c for r in rings for c in _positions(r.coords, dims)])
    polygons, sizes, coords = [], [], []
    for part in geometry.geoms:
        p, s, c = _runs(part)
        polygons += p
        sizes += s
        coords += c
    return polygons, sizes, coords


def _value(value) -> str:
    if value is None:
        return "n"
    if isinstance(value, bool) or isinstance(value, int):
        return f"i:{int(value)}"
    if isinstance(value, float):
        return f"r:{value!r}"
    return "t:" + str(value).encode("utf-8").hex()


def _hex(text: str) -> str:
    return text.encode("utf-8").hex() or "-"


def _list(items) -> str:
    return " ".join([str(len(items))] + [repr(i) if isinstance(i, float) else str(i)
                                          for i in items])


def description(classes: List[FeatureClass]) -> str:
    lines = []
    for c in classes:
        columns = " ".join(f"{name}:{kind}" for name, kind in c.columns)
        lines.append(f"class {c.table} {c.identifier or c.table} {_hex(c.description)} "
                     f"{c.geometry_type} {c.srs_id} {len(c.columns)} {columns}")
    for index, c in enumerate(classes):
        for f in c.features:
            if f.geometry is None:
                head = "0 2 0 0 0"
            elif f.geometry.is_empty:
                head = f"{TYPE_CODES[f.empty_type]} 2 0 0 0"
            else:
                polygons, sizes, coords = _runs(f.geometry)
                dims = 3 if f.geometry.has_z else 2
                head = (f"{TYPE_CODES[f.geometry.geom_type]} {dims} {_list(polygons)} "
                        f"{_list(sizes)} {_list([float(c) for c in coords])}")
            values = " ".join(_value(v) for v in f.values)
            lines.append(f"row {index} {f.fid} {head} {values}")
        lines.append(f"finish {index}")
    return "\n".join(lines) + "\n"


def write(classes: List[FeatureClass], output: str, *options: str) -> subprocess.CompletedProcess:
    source = output + ".txt"
    with open(source, "w", encoding="ascii") as f:
        f.write(description(classes))
    return subprocess.run([WRITER, *options, source, output], capture_output=True, text=True,
                          check=False)
