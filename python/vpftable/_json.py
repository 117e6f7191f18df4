"""A row's values as tabdump's JSON shows them, in plain Python objects:
the properties and the geometry of a GeoJSON-like Feature.

The extension makes the same objects for a whole table at once
(``json_values.cpp``); a single Row makes its own from its values here.
The mapping:

- a null number, and any number that is not finite, is None, alone or
  inside a list;
- a text loses its trailing blanks; one of a fixed count that holds only
  blanks is None, one of a variable count ''; raw texts are decoded as
  ISO 8859-1 the same way;
- a date loses its trailing blanks, and is None when all blanks;
- coordinates are a list ``[x, y]`` (or with z) for a column of one
  coordinate, else a list of them; None for a value of no positions;
- a key triplet is a dict of the ids it holds, of ``row``, ``tile`` and
  ``external``;
- arrays are lists; floats stay Python floats.
"""

from __future__ import annotations

import math
from typing import Any, Optional

import numpy as np

from ._types import Column, Key


def _number(value: Any) -> Any:
    if isinstance(value, float) and not math.isfinite(value):
        return None
    return value


def _numbers(values: Any) -> list[Any]:
    return [_number(value) for value in values.tolist()]


def _text(value: Any, column: Column) -> Optional[str]:
    text = value.decode("latin-1") if isinstance(value, bytes) else value
    text = text.rstrip(" ")
    if not text and column.count is not None:
        return None
    return str(text)


def _key(key: Key) -> dict[str, int]:
    ids = {"row": key.row, "tile": key.tile, "external": key.external}
    return {name: id for name, id in ids.items() if id is not None}


def _positions(value: Any) -> Any:
    if isinstance(value, tuple):
        return [_number(axis) for axis in value]
    if len(value) == 0:
        return None
    return [[_number(axis) for axis in point] for point in value.tolist()]


def json_value(value: Any, column: Column) -> Any:
    """The value of a row's column as tabdump's JSON has it."""
    if value is None:
        return None
    kind = column.type
    if kind == "T":
        return _text(value, column)
    if kind in "IS":
        return value.tolist() if isinstance(value, np.ndarray) else value
    if kind in "FR":
        return _numbers(value) if isinstance(value, np.ndarray) else _number(value)
    if kind == "D":
        return value
    if column.is_coordinate:
        return _positions(value)
    if kind == "K":
        return [_key(key) for key in value] if isinstance(value, list) else _key(value)
    return None


def has_json_value(column: Column) -> bool:
    """Whether tabdump's JSON shows the column: every type but 'X'."""
    return column.type in "TISFRDCZBYK"
