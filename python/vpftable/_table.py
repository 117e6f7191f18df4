"""Reading a table: the Table, its rows and its columns."""

from __future__ import annotations

import errno
import operator
import os
import warnings
from collections.abc import Iterator, Mapping
from typing import Any, Optional, Union, overload

import numpy as np

from . import _vpftable
from ._errors import (
    DamagedRowError,
    DamagedTableError,
    NotATableError,
    TableWarning,
    shortfall_text,
)
from ._index import Index, survey, temporary_index
from ._json import has_json_value, json_value
from ._types import Column, Geometry, geometry_of

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

NULL_INT: int = _vpftable.NULL_INT  #: the null value of an 'I' column
NULL_SHORT: int = _vpftable.NULL_SHORT  #: the null value of an 'S' column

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


class _Layout:
    """What every row of one table shares: the columns, where each name is,
    and the columns its Feature takes its id, geometry and properties
    from."""

    __slots__ = (
        "columns",
        "names",
        "positions",
        "geometry_position",
        "geometry_single",
        "id_position",
        "property_positions",
    )

    def __init__(self, columns: list[Column], geometry_position: Optional[int]) -> None:
        self.columns = columns
        self.names = _unique_names([column.name for column in columns])
        self.positions: dict[str, int] = {}
        for position, name in enumerate(self.names):
            self.positions.setdefault(name, position)
        self.geometry_position = geometry_position
        self.geometry_single = (
            geometry_position is not None and columns[geometry_position].count == 1
        )
        first = columns[0] if columns else None
        self.id_position = 0 if first and first.type == "I" and first.count == 1 else None
        self.property_positions = [
            position
            for position, column in enumerate(columns)
            if position not in (self.id_position, geometry_position) and has_json_value(column)
        ]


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
    order, with the row's number (from 1) in ``number``.

    >>> row = vpftable.open("samples/edg")[1]
    >>> row.number, row["ID"], list(row)[:3]
    (1, 1, ['ID', 'START_NODE', 'END_NODE'])
    >>> row["RIGHT_FACE"], "COORDINATES" in row
    (Key(row=1, tile=None, external=None), True)
    """

    __slots__ = {
        "number": "the row's number, from 1",
        "_values": "the values in column order",
        "_layout": "what the table's rows share",
    }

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
        """The row's geometry from the table's geometry column, of its
        positions whose every axis is finite; None when the table has no
        coordinate column or the value no such position.

        >>> vpftable.open("samples/edg")[1].geometry
        <Geometry LineString of 3 points>
        """
        position = self._layout.geometry_position
        if position is None:
            return None
        return geometry_of(self._values[position], self._layout.geometry_single)

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """The row as a GeoJSON-like Feature, as tabdump's GeoJSON shows
        it: the id from the first column when that is one integer, the
        geometry, and every other column but those of type 'X' a property
        (see :mod:`vpftable` for the mapping of values).

        >>> feature = vpftable.open("samples/edg")[1].__geo_interface__
        >>> feature["id"], feature["geometry"]["type"], feature["properties"]["LEFT_EDGE"]
        (1, 'LineString', {'row': 7, 'tile': 1})
        """
        layout, values = self._layout, self._values
        feature: dict[str, Any] = {"type": "Feature"}
        if layout.id_position is not None and values[layout.id_position] is not None:
            feature["id"] = values[layout.id_position]
        geometry = self.geometry
        feature["geometry"] = geometry.__geo_interface__ if geometry is not None else None
        feature["properties"] = {
            layout.names[position]: json_value(values[position], layout.columns[position])
            for position in layout.property_positions
        }
        return feature

    def __repr__(self) -> str:
        return f"Row({self.number}, {dict(zip(self._layout.names, self._values))!r})"


class Table:
    """An open table; use :func:`open`.  Rows are numbered from 1, as the
    format numbers them, and are read from the file when asked for.

    >>> with vpftable.open("samples/edg") as edges:
    ...     print(edges.name, len(edges), edges[1]["ID"], edges[-1].number)
    EDG 12 1 12
    """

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
        self._path = path
        self._name: str = reader.name
        self._description: str = reader.description
        self._narrative_table: Optional[str] = reader.narrative_table or None
        self._byte_order = "M" if reader.msb_first else "L"
        self._variable_length: bool = reader.variable_length
        self._columns = [Column(*definition) for definition in reader.columns()]
        self._row_count: int = reader.row_count
        self._layout = _Layout(self._columns, self._geometry_position(geometry))

    def _geometry_position(self, name: Optional[str]) -> Optional[int]:
        if name is None:
            return next(
                (i for i, column in enumerate(self._columns) if column.is_coordinate), None
            )
        return self._coordinate_position(name)

    def _position(self, name: str) -> int:
        for position, column in enumerate(self._columns):
            if column.name == name:
                return position
        raise KeyError(name)

    def _coordinate_position(self, name: str) -> int:
        position = self._position(name)
        if not self._columns[position].is_coordinate:
            raise ValueError(f"column {name} holds no coordinates")
        return position

    # ---- the header -------------------------------------------------------

    @property
    def path(self) -> str:
        """The path the table was opened with.

        >>> vpftable.open("samples/edg").path
        'samples/edg'
        """
        return self._path

    @property
    def name(self) -> str:
        """The table's name: the last component of its path, upper case.

        >>> vpftable.open("samples/edg").name
        'EDG'
        """
        return self._name

    @property
    def description(self) -> str:
        """The description from the table's header.

        >>> vpftable.open("samples/edg").description
        'Edge Primitive Table'
        """
        return self._description

    @property
    def narrative_table(self) -> Optional[str]:
        """The narrative table the header names, or None.

        >>> vpftable.open("samples/edg").narrative_table is None
        True
        """
        return self._narrative_table

    @property
    def byte_order(self) -> str:
        """'L' (least significant byte first) or 'M' (most significant
        first).

        >>> vpftable.open("samples/edg").byte_order
        'M'
        """
        return self._byte_order

    @property
    def variable_length(self) -> bool:
        """Whether rows have a variable length (and the table an index
        file).

        >>> vpftable.open("samples/edg").variable_length
        True
        """
        return self._variable_length

    @property
    def columns(self) -> list[Column]:
        """The columns in header order.

        >>> [column.name for column in vpftable.open("samples/edg").columns][:2]
        ['ID', 'START_NODE']
        """
        return self._columns

    # ---- life -------------------------------------------------------------

    def close(self) -> None:
        """Closes the table's files; closing again does nothing.

        >>> edges = vpftable.open("samples/edg")
        >>> edges.close(); edges.closed
        True
        """
        self._reader.close()

    @property
    def closed(self) -> bool:
        """Whether the table is closed.

        >>> with vpftable.open("samples/edg") as edges:
        ...     pass
        >>> edges.closed
        True
        """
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
        """The number of rows.

        >>> len(vpftable.open("samples/edg"))
        12
        """
        return self._row_count

    @overload
    def __getitem__(self, number: int) -> Row: ...

    @overload
    def __getitem__(self, number: slice) -> list[Row]: ...

    def __getitem__(self, number: Union[int, slice]) -> Union[Row, list[Row]]:
        """Row ``number``, from 1 to ``len(table)``, or counted from the end
        when negative (-1 the last row); IndexError outside.  A slice
        gives a list of rows, as ``[table[n] for n in range(a, b)]``
        would: ``table[10:20]`` is rows 10 to 19, ``table[1:]`` every row,
        ``table[-2:]`` the last two, ``table[::-1]`` every row backwards.
        A damaged row raises DamagedRowError; in a slice, it follows the
        table's ``on_damage``.

        >>> edges = vpftable.open("samples/edg")
        >>> edges[1].number, edges[-1].number, [row.number for row in edges[10:]]
        (1, 12, [10, 11, 12])
        """
        if isinstance(number, slice):
            return self._rows_of(self._numbers_of(number))
        asked = _row_number(number)
        number = asked + self._row_count + 1 if asked < 0 else asked
        if not 1 <= number <= self._row_count:
            raise IndexError(f"row {asked} outside 1..{self._row_count}")
        return Row(number, self._reader.row(number, self._raw), self._layout)

    def _numbers_of(self, numbers: slice) -> range:
        """The row numbers a slice picks: Python's slice of the numbers
        0 .. len, with 0 (no row) left out."""
        step = 1 if numbers.step is None else _row_number(numbers.step)
        start = numbers.start
        if start is None and step > 0:
            start = 1
        picked = range(self._row_count + 1)[slice(start, numbers.stop, step)]
        if 0 in picked:
            picked = picked[:-1] if step < 0 else picked[1:]
        return picked

    def _rows_of(self, numbers: range) -> list[Row]:
        if numbers.step == 1:
            return list(self._rows_from(numbers.start, numbers.stop, self._on_damage == "skip"))
        rows: list[Row] = []
        for number in numbers:
            rows.extend(self._rows_from(number, number + 1, self._on_damage == "skip"))
        return rows

    def __iter__(self) -> Iterator[Row]:
        """Every row in order, as :meth:`rows` gives them.

        >>> [row["ID"] for row in vpftable.open("samples/edg")][:3]
        [1, 2, 3]
        """
        return self.rows()

    def rows(self, on_damage: Optional[str] = None) -> Iterator[Row]:
        """Every row in order.  ``on_damage`` ('raise' or 'skip', the
        table's choice by default) says what a damaged row does: raise
        DamagedRowError, or be left out with a TableWarning.

        >>> sum(1 for row in vpftable.open("samples/edg").rows(on_damage="skip"))
        12
        """
        skip = _checked_damage_choice(on_damage or self._on_damage) == "skip"
        return self._rows_from(1, self._row_count + 1, skip)

    def _rows_from(self, first: int, end: int, skip: bool) -> Iterator[Row]:
        """Rows first .. end - 1, read a batch at a time."""
        reader, raw, layout = self._reader, self._raw, self._layout
        number = first
        while number < end:
            limit = min(_ROWS_PER_BATCH, end - number)
            batch, damaged, number = reader.rows(number, limit, raw, skip)
            for row_number, values in batch:
                yield Row(row_number, values, layout)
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

        >>> vpftable.open("samples/edg").column("ID")[:5].tolist()
        [1, 2, 3, 4, 5]
        """
        position = self._position(name)
        values, damaged = self._reader.column(position, self._raw, self._on_damage == "skip")
        self._warn_skipped(damaged)
        column = self._columns[position]
        if isinstance(values, np.ndarray) and column.type in "IS":
            null = NULL_INT if column.type == "I" else NULL_SHORT
            return np.ma.MaskedArray(values, mask=values == null)  # type: ignore[no-untyped-call]
        return values

    def extent(self, name: str) -> Optional[tuple[float, ...]]:
        """The bounds of a coordinate column over every row, NaN left out:
        (xmin, ymin, xmax, ymax), or (xmin, ymin, zmin, xmax, ymax, zmax)
        for 3-D coordinates; None when the column holds no coordinate.
        ValueError naming the column for one that is not of coordinates.

        >>> vpftable.open("samples/edg").extent("COORDINATES")
        (8.5, 49.74237823486328, 8.757218360900879, 50.007808685302734)
        """
        position = self._coordinate_position(name)
        bounds, damaged = self._reader.extent(position, self._on_damage == "skip")
        self._warn_skipped(damaged)
        return bounds

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """Every row as a Feature of a GeoJSON-like FeatureCollection, in
        the form of tabdump's GeoJSON (see Row.__geo_interface__), made in
        C++ in one pass.  A damaged row follows the table's ``on_damage``.

        >>> collection = vpftable.open("samples/edg").__geo_interface__
        >>> len(collection["features"]), collection["features"][0]["geometry"]["type"]
        (12, 'LineString')
        """
        position = self._layout.geometry_position
        features, damaged = self._reader.features(
            -1 if position is None else position, self._on_damage == "skip"
        )
        self._warn_skipped(damaged)
        return {"type": "FeatureCollection", "features": features}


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

    >>> with vpftable.open("samples/edg", raw=True) as edges:
    ...     print(edges, edges.byte_order)
    <vpftable.Table 'EDG' of 12 rows from 'samples/edg'> M
    """
    _checked_damage_choice(on_damage)
    encoded = os.fsencode(path)
    reader, error, error_path, message = _vpftable.Reader.open(encoded)
    if reader is None and error == _vpftable.INDEX_DAMAGED:
        reader = _open_with_damaged_index(encoded, on_damage, error_path, message)
    elif reader is None:
        raise _open_error(encoded, error, error_path, message)
    elif reader.variable_length:
        _check_index(reader, encoded, on_damage)
    try:
        return Table(reader, os.fsdecode(encoded), raw, geometry, on_damage)
    except BaseException:
        reader.close()
        raise


def _shortfall_facts(
    path: bytes, index: Index, columns: list[Column], walked: int
) -> Optional[tuple[str, str, int, int, int]]:
    shortfall = survey(os.fsdecode(path), index, columns, walked)
    if shortfall is None:
        return None
    return (os.fsdecode(path), index.path, *shortfall)


def _damaged_index(facts: tuple[str, str, int, int, int], on_damage: str) -> None:
    """Raised as DamagedTableError, or warned once with on_damage='skip'."""
    if on_damage == "raise":
        raise DamagedTableError(*facts)
    warnings.warn(shortfall_text(*facts), TableWarning, stacklevel=4)


def _check_index(reader: _vpftable.Reader, path: bytes, on_damage: str) -> None:
    """An index whose count and entries agree may still lose rows that the
    table file holds past the last one it gives."""
    try:
        index = Index(_index_name(path), reader.msb_first)
        columns = [Column(*definition) for definition in reader.columns()]
        facts = _shortfall_facts(path, index, columns, reader.row_count)
    except OSError:
        return
    if facts is not None:
        try:
            _damaged_index(facts, on_damage)
        except BaseException:
            reader.close()
            raise


def _open_with_damaged_index(
    path: bytes, on_damage: str, error_path: bytes, message: bytes
) -> _vpftable.Reader:
    """A table whose index count disagrees with its entries: damage when
    it loses rows (or counts more than it holds), else opened with the rows
    it gives, as when its damage is skipped."""
    failure = OSError(errno.EIO, _message_text(message), os.fsdecode(error_path or path))
    # The header alone, read beside an index of no rows.
    empty = temporary_index(b"\0" * 8)
    try:
        first, _, _, _ = _vpftable.Reader.open(path, os.fsencode(empty))
    finally:
        os.unlink(empty)
    if first is None:
        raise failure
    try:
        index = Index(os.fsdecode(error_path) or _index_name(path), first.msb_first)
        columns = [Column(*definition) for definition in first.columns()]
    finally:
        first.close()
    facts = _shortfall_facts(path, index, columns, index.rows_given())
    if facts is not None:
        _damaged_index(facts, on_damage)
    repaired = index.repaired()
    try:
        reader, error, error_path, message = _vpftable.Reader.open(path, os.fsencode(repaired))
    finally:
        os.unlink(repaired)
    if reader is None:
        raise _open_error(path, error, error_path, message)
    return reader
