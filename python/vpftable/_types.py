"""The records a table hands out besides plain numbers and texts."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any, NamedTuple, Optional, Tuple, Union

import numpy as np


class Key(NamedTuple):
    """A key triplet: the row id, the tile id and the external id, each
    None when the triplet leaves it out."""

    row: Optional[int]
    tile: Optional[int]
    external: Optional[int]


@dataclass(frozen=True)
class Column:
    """One column of a table, as its header defines it."""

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
        return self.type in "CZBY"


Coordinates = Union[Tuple[float, ...], "np.ndarray[Any, Any]"]


class Geometry:
    """The geometry of a row, taken from a coordinate column: a Point for
    a column of one coordinate or a value of one, else a LineString.  Its
    ``__geo_interface__`` is the geometry alone, as Shapely's ``shape``
    and feature-reading libraries take it."""

    __slots__ = ("type", "coordinates")

    def __init__(self, type: str, coordinates: Coordinates) -> None:
        self.type = type
        self.coordinates = coordinates

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        coordinates = self.coordinates
        plain = coordinates.tolist() if isinstance(coordinates, np.ndarray) else list(coordinates)
        return {"type": self.type, "coordinates": plain}

    def __repr__(self) -> str:
        points = 1 if self.type == "Point" else len(self.coordinates)
        return f"<Geometry {self.type} of {points} point{'s' if points != 1 else ''}>"


def geometry_of(value: Any, single: bool) -> Optional[Geometry]:
    """The geometry of a coordinate value; None for none or no points."""
    if value is None:
        return None
    if single:
        return Geometry("Point", value)
    if len(value) == 0:
        return None
    if len(value) == 1:
        return Geometry("Point", tuple(value[0].tolist()))
    return Geometry("LineString", value)
