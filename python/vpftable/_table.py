"""Reading a table: the Table, its rows and its columns."""

from __future__ import annotations

import operator
import os
import warnings
from collections.abc import Iterator, Mapping
from typing import Any, Optional, Union

import numpy as np

from . import _vpftable
from ._errors import (
    DamagedRowError,
    DamagedTableError,
    NotATableError,
    TableWarning,
    shortfall_text,
)
from ._types import Column, Geometry, geometry_of

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

NULL_INT = -2147483647  #: the null value of an 'I' column
NULL_SHORT = -32767  #: the null value of an 'S' column

_ROWS_PER_BATCH = 256
_DAMAGE_CHOICES = ("raise", "skip")


def _message_text(messages: bytes) -> str:
    return " ".join(messages.decode("latin-1").split())


def _open_error(path: bytes, error: int, error_path: bytes, messages: bytes) -> OSError:
    """The exception for a failed open: the OSError subclass that the
    system's error number picks, or NotATableError."""
    name = os.fsdecode(error_path or path)
    if error > 0:
        return OSError(error, os.strerror(error), name)
    return NotATableError(name, _message_text(messages))


def _warn(messages: bytes, stacklevel: int) -> None:
    text = _message_text(messages)
    if text:
        warnings.warn(text, TableWarning, stacklevel=stacklevel + 1)


class _Layout:
    """What every row of one table shares: the column names and where the
    geometry comes from."""

    __slots__ = ("names", "positions", "geometry_position", "geometry_single", "integer_arrays")

    def __init__(self, columns: list[Column], geometry_position: Optional[int]) -> None:
        self.names = _unique_names([column.name for column in columns])
        #: (position, null value) of the integer columns of other than one
        #: element, whose arrays are masked where an element is null
        self.integer_arrays = [
            (position, NULL_INT if column.type == "I" else NULL_SHORT)
            for position, column in enumerate(columns)
            if column.type in "IS" and column.count != 1
        ]
        self.positions: dict[str, int] = {}
        for position, name in enumerate(self.names):
            self.positions.setdefault(name, position)
        self.geometry_position = geometry_position
        self.geometry_single = (
            geometry_position is not None and columns[geometry_position].count == 1
        )


def _unique_names(names: list[str]) -> list[str]:
    """The names as keys that differ: a name given again (by a table written
    by others) is suffixed _2, _3, ..., so that every value is kept."""
    taken = set(names)
    unique: list[str] = []
    seen: dict[str, int] = {}
    for name in names:
        times = seen.get(name, 0) + 1
        seen[name] = times
        if times == 1:
            unique.append(name)
            continue
        key = f"{name}_{times}"
        while key in taken:
            times += 1
            key = f"{name}_{times}"
        taken.add(key)
        unique.append(key)
    return unique


class Row(Mapping[str, Any]):
    """One row of a table: a mapping from column name to value, in column
    order, with the row's number (from 1) in ``number``."""

    __slots__ = ("number", "_values", "_layout")

    def __init__(self, number: int, values: tuple[Any, ...], layout: _Layout) -> None:
        self.number = number
        self._values = values
        self._layout = layout

    def __getitem__(self, name: str) -> Any:
        try:
            return self._values[self._layout.positions[name]]
        except KeyError:
            raise KeyError(name) from None

    def __iter__(self) -> Iterator[str]:
        return iter(self._layout.names)

    def __len__(self) -> int:
        return len(self._values)

    def __contains__(self, name: object) -> bool:
        return name in self._layout.positions

    @property
    def geometry(self) -> Optional[Geometry]:
        """The row's geometry from the table's geometry column; None when
        the table has none or the value has no points."""
        position = self._layout.geometry_position
        if position is None:
            return None
        return geometry_of(self._values[position], self._layout.geometry_single)

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """The row as a GeoJSON-like Feature: the geometry, and the other
        columns as properties (arrays as lists)."""
        geometry = self.geometry
        position = self._layout.geometry_position
        properties = {
            name: _plain(value)
            for index, (name, value) in enumerate(zip(self._layout.names, self._values))
            if index != position
        }
        return {
            "type": "Feature",
            "id": self.number,
            "geometry": geometry.__geo_interface__ if geometry is not None else None,
            "properties": properties,
        }

    def __repr__(self) -> str:
        return f"Row({self.number}, {dict(zip(self._layout.names, self._values))!r})"


def _masked(values: "np.ndarray[Any, Any]", null: int) -> Any:
    """An integer array masked where an element holds the null value."""
    return np.ma.MaskedArray(values, mask=values == null)  # type: ignore[no-untyped-call]


def _with_masks(values: tuple[Any, ...], layout: _Layout) -> tuple[Any, ...]:
    if not layout.integer_arrays:
        return values
    masked = list(values)
    for position, null in layout.integer_arrays:
        if isinstance(masked[position], np.ndarray):
            masked[position] = _masked(masked[position], null)
    return tuple(masked)


def _plain(value: Any) -> Any:
    if isinstance(value, np.ma.MaskedArray):
        return value.tolist()  # type: ignore[no-untyped-call]
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, list):
        return [_plain(item) for item in value]
    return value


class Table:
    """An open table; use :func:`open`.  Rows are numbered from 1, as the
    format numbers them, and are read from the file when asked for."""

    def __init__(
        self,
        reader: _vpftable.Reader,
        path: str,
        raw: bool,
        geometry: Optional[str],
        on_damage: str,
    ) -> None:
        self._reader = reader
        self._raw = raw
        self._on_damage = _checked_damage_choice(on_damage)
        #: the path the table was opened with
        self.path = path
        #: the table's name: the last component of its path, upper case
        self.name: str = reader.name
        #: the description from the table's header
        self.description: str = reader.description
        #: the narrative table named in the header, or None
        self.narrative_table: Optional[str] = reader.narrative_table or None
        #: 'L' (least significant byte first) or 'M' (most significant first)
        self.byte_order = "M" if reader.msb_first else "L"
        #: whether rows have a variable length (and the table an index file)
        self.variable_length: bool = reader.variable_length
        #: the columns in header order
        self.columns = [Column(*definition) for definition in reader.columns()]
        self._row_count: int = reader.row_count
        self._layout = _Layout(self.columns, self._geometry_position(geometry))

    def _geometry_position(self, name: Optional[str]) -> Optional[int]:
        if name is None:
            return next(
                (i for i, column in enumerate(self.columns) if column.is_coordinate), None
            )
        position = self._position(name)
        if not self.columns[position].is_coordinate:
            raise ValueError(f"column {name} holds no coordinates")
        return position

    def _position(self, name: str) -> int:
        for position, column in enumerate(self.columns):
            if column.name == name:
                return position
        raise KeyError(name)

    # ---- life -------------------------------------------------------------

    def close(self) -> None:
        """Closes the table's files; closing again does nothing."""
        self._reader.close()

    @property
    def closed(self) -> bool:
        return not self._reader.is_open

    def __enter__(self) -> Table:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed " if self.closed else ""
        return f"<{state}vpftable.Table {self.name!r} of {self._row_count} rows from {self.path!r}>"

    # ---- rows -------------------------------------------------------------

    def __len__(self) -> int:
        return self._row_count

    def __getitem__(self, number: int) -> Row:
        """Row ``number``, from 1 to ``len(table)``; IndexError outside."""
        if isinstance(number, bool) or not isinstance(number, int):
            number = _row_number(number)
        if not 1 <= number <= self._row_count:
            raise IndexError(f"row {number} outside 1..{self._row_count}")
        values = _with_masks(self._reader.row(number, self._raw), self._layout)
        return Row(number, values, self._layout)

    def __iter__(self) -> Iterator[Row]:
        return self.rows()

    def rows(self, on_damage: Optional[str] = None) -> Iterator[Row]:
        """Every row in order.  ``on_damage`` ('raise' or 'skip', the
        table's choice by default) says what a damaged row does: raise
        DamagedRowError, or be left out with a TableWarning."""
        skip = _checked_damage_choice(on_damage or self._on_damage) == "skip"
        reader, raw, layout = self._reader, self._raw, self._layout
        number = 1
        while number <= self._row_count:
            batch, damaged, number = reader.rows(number, _ROWS_PER_BATCH, raw, skip)
            for row_number, values in batch:
                yield Row(row_number, _with_masks(values, layout), layout)
            if damaged and not skip:
                row_number, reason = damaged[0]
                raise DamagedRowError(row_number, self.path, reason)
            self._warn_skipped(damaged)

    def _warn_skipped(self, damaged: list[tuple[int, str]]) -> None:
        for row_number, reason in damaged:
            warnings.warn(
                f"{self.path}: row {row_number} is damaged and left out ({reason})",
                TableWarning,
                stacklevel=3,
            )

    # ---- columns ----------------------------------------------------------

    def column(self, name: str) -> Any:
        """The whole column, read in one pass at C speed with the GIL
        released:

        - a fixed count of 'F' or 'R' numbers: a NumPy array (shape (n,)
          for one per row, else (n, count)); nulls are NaN;
        - a fixed count of 'I' or 'S' numbers: a NumPy masked array of the
          same shapes, masked where the value is null;
        - coordinates: a list of arrays, one (points, 2) or (points, 3)
          array per row, in the stored precision (views of blocks of a
          quarter MiB that neighbouring rows share);
        - any other column: a list of the values its rows give (arrays of
          'I' or 'S' numbers masked where an element is null).

        A damaged row raises DamagedRowError, or with on_damage='skip' is
        left null (masked, NaN or None) with a TableWarning.
        """
        position = self._position(name)
        values, damaged = self._reader.column(position, self._raw, self._on_damage == "skip")
        self._warn_skipped(damaged)
        column = self.columns[position]
        if column.type in "IS":
            null = NULL_INT if column.type == "I" else NULL_SHORT
            if isinstance(values, np.ndarray):
                return _masked(values, null)
            return [_masked(v, null) if isinstance(v, np.ndarray) else v for v in values]
        return values

    def extent(self, name: str) -> Optional[tuple[float, ...]]:
        """The bounds of a coordinate column over every row, NaN left out:
        (xmin, ymin, xmax, ymax), or (xmin, ymin, zmin, xmax, ymax, zmax)
        for 3-D coordinates; None when the column holds no coordinate."""
        bounds, damaged = self._reader.extent(self._position(name), self._on_damage == "skip")
        self._warn_skipped(damaged)
        return bounds

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """Every row as a Feature of a GeoJSON-like FeatureCollection."""
        return {
            "type": "FeatureCollection",
            "features": [row.__geo_interface__ for row in self],
        }


def _row_number(number: Any) -> int:
    try:
        return operator.index(number)
    except TypeError:
        raise TypeError(f"row numbers are integers, not {type(number).__name__}") from None


def _index_name(path: bytes) -> str:
    """The index file the library reads: the path's last character made an
    'x' of its case, else of the other case."""
    upper = path[-1:].isupper()
    preferred = path[:-1] + (b"X" if upper else b"x")
    other = path[:-1] + (b"x" if upper else b"X")
    if not os.path.exists(preferred) and os.path.exists(other):
        return os.fsdecode(other)
    return os.fsdecode(preferred)


def _checked_damage_choice(choice: str) -> str:
    if choice not in _DAMAGE_CHOICES:
        raise ValueError(f"on_damage is 'raise' or 'skip', not {choice!r}")
    return choice


def open(
    path: PathLike,
    *,
    raw: bool = False,
    geometry: Optional[str] = None,
    on_damage: str = "raise",
) -> Table:
    """Opens a table for reading.

    ``raw=True`` keeps texts as the stored bytes (up to a NUL, trailing
    blanks kept); ``geometry`` names the coordinate column that rows take
    their geometry from (the first one by default); ``on_damage`` is what
    iteration and whole-column reads do with a damaged row ('raise' or
    'skip').

    A table that cannot be opened raises OSError with the path and the
    reason (FileNotFoundError for a missing table or index file), or
    NotATableError for a header the library rejects.  A table whose index
    gives fewer rows than its table file holds raises DamagedTableError,
    or with on_damage='skip' opens with the rows the index gives and a
    TableWarning.
    """
    _checked_damage_choice(on_damage)
    encoded = os.fsencode(path)
    reader, error, error_path, messages = _vpftable.Reader.open(encoded)
    if reader is None:
        raise _open_error(encoded, error, error_path, messages)
    shortfall = reader.index_shortfall()
    if shortfall is None:
        _warn(messages, stacklevel=2)
    else:
        # Said once, in place of the library's word on the index's count.
        facts = (os.fsdecode(encoded), _index_name(encoded), *shortfall)
        if on_damage == "raise":
            reader.close()
            raise DamagedTableError(*facts)
        warnings.warn(shortfall_text(*facts), TableWarning, stacklevel=2)
    try:
        return Table(reader, os.fsdecode(encoded), raw, geometry, on_damage)
    except BaseException:
        reader.close()
        raise

