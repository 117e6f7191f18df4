"""The records a table hands out besides plain numbers and texts."""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Any, NamedTuple, Optional, Tuple, Union

import numpy as np


class Key(NamedTuple):
    """A key triplet: the row id, the tile id and the external id, each
    None when the triplet leaves it out.

    >>> edges = vpftable.open("samples/edg")
    >>> edges[1]["LEFT_EDGE"]
    Key(row=7, tile=1, external=None)
    >>> edges[1]["LEFT_EDGE"].row
    7
    """

    row: Optional[int]
    tile: Optional[int]
    external: Optional[int]


@dataclass(frozen=True)
class Column:
    """One column of a table, as its header defines it.

    >>> column = vpftable.open("samples/edg").columns[-1]
    >>> column.name, column.type, column.count, column.is_coordinate
    ('COORDINATES', 'C', None, True)
    """

    name: str
    type: str  #: the type letter: T I S F R D C Z B Y K X
    count: Optional[int]  #: elements per value; None for a variable count
    key: str  #: the key kind letter as written (P, F, N, ...)
    description: str
    value_table: Optional[str]
    thematic_index: Optional[str]
    narrative_table: Optional[str]

    @property
    def is_coordinate(self) -> bool:
        """Whether the column holds coordinates ('C', 'Z', 'B' or 'Y').

        >>> [c.name for c in vpftable.open("samples/edg").columns if c.is_coordinate]
        ['COORDINATES']
        """
        return self.type in "CZBY"


Coordinates = Union[Tuple[float, ...], "np.ndarray[Any, Any]"]


class Geometry:
    """The geometry of a row, taken from a coordinate column, of the
    positions whose every axis is finite: a Point for a column of one
    coordinate or a value of one such position, else a LineString.  Its
    ``__geo_interface__`` is the geometry alone, as Shapely's ``shape``
    and feature-reading libraries take it.

    >>> geometry = vpftable.open("samples/edg")[1].geometry
    >>> geometry.type, len(geometry.coordinates)
    ('LineString', 3)
    >>> shapely.geometry.shape(geometry).geom_type
    'LineString'
    """

    __slots__ = {
        "type": "'Point' or 'LineString'",
        "coordinates": "a point's tuple, or a NumPy array of (points, 2 or 3)",
    }

    def __init__(self, type: str, coordinates: Coordinates) -> None:
        self.type = type
        self.coordinates = coordinates

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """The geometry as GeoJSON has it, coordinates as lists of floats.

        >>> vpftable.open("samples/edg")[1].geometry.__geo_interface__["coordinates"][0]
        [8.5, 49.75]
        """
        coordinates = self.coordinates
        plain = coordinates.tolist() if isinstance(coordinates, np.ndarray) else list(coordinates)
        return {"type": self.type, "coordinates": plain}

    def __repr__(self) -> str:
        points = 1 if self.type == "Point" else len(self.coordinates)
        return f"<Geometry {self.type} of {points} point{'s' if points != 1 else ''}>"


def _finite(point: Coordinates) -> bool:
    return all(math.isfinite(axis) for axis in point)


def geometry_of(value: Any, single: bool) -> Optional[Geometry]:
    """The geometry of a coordinate value, of its positions whose every
    axis is finite, as tabdump's GeoJSON draws it; None for none."""
    if value is None:
        return None
    if single:
        return Geometry("Point", value) if _finite(value) else None
    if len(value) > 0:
        finite = np.isfinite(value).all(axis=1)
        if not finite.all():
            value = value[finite]
    if len(value) == 0:
        return None
    if len(value) == 1:
        return Geometry("Point", tuple(value[0].tolist()))
    return Geometry("LineString", value)
