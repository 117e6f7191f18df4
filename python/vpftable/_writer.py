"""Writing a table: each Python value turned into the elements the library
stores, checked whole before the row goes to the file."""

from __future__ import annotations

import math
import operator
import os
import struct
import warnings
from collections.abc import Mapping, Sequence
from typing import Any, Optional, Union

import numpy as np

from . import _vpftable
from ._errors import NotATableError, TableWarning
from ._staging import Staging
from ._table import NULL_INT, NULL_SHORT, PathLike, _message_text, _open_error
from ._types import Column

Elements = tuple[Optional[bytes], int]

_FLOAT_MAX = float(np.finfo(np.float32).max)
_DATE_LENGTH = 20
# (struct code, lowest, highest, null) of the number types
_NUMBERS = {
    "I": ("i", -(2**31), 2**31 - 1, NULL_INT),
    "S": ("h", -(2**15), 2**15 - 1, NULL_SHORT),
}
_NULL_FLOAT = struct.pack("=I", 0x7FFFFFFF)
_NULL_DOUBLE = struct.pack("=Q", 0x7FFFFFFFFFFFFFFF)
_KEY = struct.Struct("=iiiB3x")  # row, tile, external, width codes: a vpfh_key


class _Refused(ValueError):
    """A value that a column cannot take; the message says why."""


def _items(column: Column, value: Any, what: str) -> list[Any]:
    """The elements of a value of several elements, their number checked."""
    if value is None:
        return [None] * column.count if column.count is not None else []
    if isinstance(value, (str, bytes, bytearray, Mapping)) or not isinstance(
        value, (Sequence, np.ndarray)
    ):
        raise _Refused(f"takes a sequence of {what}, not {type(value).__name__}")
    # A masked array, as rows and columns give integers, is null where masked.
    if isinstance(value, np.ma.MaskedArray):
        items: list[Any] = value.tolist()  # type: ignore[no-untyped-call]
    else:
        items = list(value)
    if column.count is not None and len(items) != column.count:
        raise _Refused(f"takes {column.count} {what}, not {len(items)}")
    return items


def _several(column: Column, value: Any, what: str) -> list[Any]:
    return [value] if column.count == 1 else _items(column, value, what)


def _integer(item: Any, lowest: int, highest: int) -> int:
    if isinstance(item, (float, np.floating)):
        raise _Refused(f"takes integers, not {item!r}")
    try:
        number = operator.index(item)
    except TypeError:
        raise _Refused(f"takes integers, not {type(item).__name__}") from None
    if not lowest <= number <= highest:
        raise _Refused(f"{number} does not fit in {lowest}..{highest}")
    return number


def _real(item: Any) -> float:
    if isinstance(item, (str, bytes)) or not isinstance(item, (int, float, np.number)):
        raise _Refused(f"takes numbers, not {type(item).__name__}")
    return float(item)


def _single_float(number: float) -> bytes:
    if math.isfinite(number) and abs(number) > _FLOAT_MAX:
        raise _Refused(f"{number!r} does not fit in a 32-bit float")
    return struct.pack("=f", number)


def _numbers(column: Column, value: Any) -> Elements:
    items = _several(column, value, "numbers")
    if column.type in _NUMBERS:
        code, lowest, highest, null = _NUMBERS[column.type]
        numbers = [null if item is None else _integer(item, lowest, highest) for item in items]
        return struct.pack(f"={len(numbers)}{code}", *numbers), len(numbers)
    if column.type == "F":
        parts = [_NULL_FLOAT if item is None else _single_float(_real(item)) for item in items]
    else:
        parts = [_NULL_DOUBLE if item is None else struct.pack("=d", _real(item)) for item in items]
    return b"".join(parts), len(parts)


def _text_bytes(value: Any) -> bytes:
    if value is None:
        return b""
    if isinstance(value, str):
        try:
            return value.encode("latin-1")
        except UnicodeEncodeError:
            raise _Refused("holds characters outside ISO 8859-1") from None
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    raise _Refused(f"takes a str or bytes, not {type(value).__name__}")


def _text(column: Column, value: Any) -> Elements:
    text = _text_bytes(value)
    if b"\0" in text:
        raise _Refused("a text cannot hold a NUL character")
    if column.count is None:
        return text, len(text)
    if len(text) > column.count:
        raise _Refused(f"takes at most {column.count} characters, not {len(text)}")
    return text, column.count


def _date(item: Any) -> bytes:
    date = _text_bytes(item)
    if len(date) > _DATE_LENGTH or b"\0" in date:
        raise _Refused(f"a date is at most {_DATE_LENGTH} characters without a NUL")
    return date.ljust(_DATE_LENGTH)


def _dates(column: Column, value: Any) -> Elements:
    dates = [_date(item) for item in _several(column, value, "dates")]
    return b"".join(dates), len(dates)


def _coordinates(column: Column, value: Any) -> Elements:
    dimensions = 3 if column.type in "ZY" else 2
    stored = np.float32 if column.type in "CZ" else np.float64
    if value is None:
        points = np.zeros((column.count or 0, dimensions))
    else:
        try:
            points = np.array(value, dtype=np.float64)
        except (TypeError, ValueError):
            raise _Refused("takes coordinates of numbers") from None
        if column.count == 1 and points.shape == (dimensions,):
            points = points.reshape(1, dimensions)
        elif points.size == 0 and column.count is None:
            points = points.reshape(0, dimensions)
        if points.ndim != 2 or points.shape[1] != dimensions:
            raise _Refused(f"takes points of {dimensions} numbers, not shape {points.shape}")
    if column.count is not None and len(points) != column.count:
        raise _Refused(f"takes {column.count} points, not {len(points)}")
    if stored is np.float32:
        finite = np.isfinite(points)
        if np.any(np.abs(points[finite]) > _FLOAT_MAX):
            raise _Refused("a coordinate does not fit in a 32-bit float")
    data = np.ascontiguousarray(points, dtype=stored).tobytes()
    return (data if len(points) else None), len(points)


def _key(item: Any) -> bytes:
    if item is None:
        item = (None, None, None)
    if isinstance(item, (str, bytes)) or not isinstance(item, Sequence) or len(item) != 3:
        raise _Refused("a key triplet is (row, tile, external), each an integer or None")
    codes, ids = 0, []
    for shift, part in zip((6, 4, 2), item):
        if part is None:
            ids.append(0)
            continue
        number = _integer(part, -(2**31), 2**31 - 1)
        width_code = 1 if 0 <= number <= 0xFF else 2 if 0 <= number <= 0xFFFF else 3
        codes |= width_code << shift
        ids.append(number)
    return _KEY.pack(*ids, codes)


def _keys(column: Column, value: Any) -> Elements:
    keys = [_key(item) for item in _several(column, value, "key triplets")]
    return b"".join(keys), len(keys)


def _nothing(column: Column, value: Any) -> Elements:
    if value is not None:
        raise _Refused("an 'X' column holds no value")
    return None, 0


_ENCODERS = {
    "T": _text,
    "I": _numbers,
    "S": _numbers,
    "F": _numbers,
    "R": _numbers,
    "D": _dates,
    "C": _coordinates,
    "Z": _coordinates,
    "B": _coordinates,
    "Y": _coordinates,
    "K": _keys,
    "X": _nothing,
}


def encode(column: Column, value: Any) -> Elements:
    """The elements of one value as the handle's vpfh_set takes them; ValueError
    naming the column for a value it cannot take."""
    try:
        return _ENCODERS[column.type](column, value)
    except _Refused as refused:
        raise ValueError(f"column {column.name}: {refused}") from None


class Writer:
    """A table being written; use :func:`create`.  Each :meth:`append`
    writes one row; :meth:`close` completes the index.

    >>> with vpftable.create(scratch / "ids.tbl", "L;Ids;-;ID=I,1,P,Id,:;") as ids:
    ...     ids.append([1])
    1
    """

    def __init__(self, writer: _vpftable.Writer, path: str, staging: Staging) -> None:
        self._writer = writer
        self._staging = staging
        self.path = path
        #: the columns in header order
        self.columns = [Column(*definition) for definition in writer.columns()]
        self._names = {column.name: column for column in self.columns}

    def append(self, values: Union[Mapping[str, Any], Sequence[Any]]) -> int:
        """Appends a row: a mapping from column name to value (a column left
        out is null), or one value per column in order.  Returns the row's
        number.  A value a column cannot take raises ValueError naming the
        column, and nothing of the row is written.  A failed write raises
        OSError, for that row and every later one.

        >>> roads = vpftable.create(scratch / "roads.tbl",
        ...     "L;Roads;-;ID=I,1,P,Id,:NAME=T,*,N,Name,:LINE=C,*,N,Line,:;")
        >>> roads.append({"ID": 1, "NAME": "Ring", "LINE": [(0, 0), (1, 0.5)]})
        1
        >>> roads.append([2, "Ring", [(1, 0.5), (2, 2)]]); roads.close()
        2
        """
        if isinstance(values, Mapping):
            unknown = [name for name in values if name not in self._names]
            if unknown:
                raise ValueError(f"no column named {unknown[0]!r}")
            ordered = [values.get(column.name) for column in self.columns]
        elif isinstance(values, (str, bytes)) or not isinstance(values, (Sequence, np.ndarray)):
            raise TypeError("a row is a mapping or a sequence of values")
        else:
            ordered = list(values)
            if len(ordered) != len(self.columns):
                raise ValueError(f"a row has {len(self.columns)} values, not {len(ordered)}")
        encoded = [encode(column, value) for column, value in zip(self.columns, ordered)]
        self._writer.append(encoded)
        return self._writer.row_count

    def __len__(self) -> int:
        return self._writer.row_count

    def close(self) -> None:
        """Completes the table and puts it in the place of its path;
        closing again does nothing.  Rows wait in the files' buffers until
        then: OSError when they did not all reach the files, and the files
        that were at the path stay as they were.

        >>> ids = vpftable.create(scratch / "ids.tbl", "L;Ids;-;ID=I,1,P,Id,:;")
        >>> ids.close(); ids.closed
        True
        """
        if self.closed:
            return
        try:
            self._writer.close()
        except OSError as error:
            self._staging.abandon()
            staged, public = os.fsdecode(self._staging.path), os.fsdecode(self._staging.target)
            raise OSError(str(error).replace(staged, public)) from None
        except BaseException:
            self._staging.abandon()
            raise
        self._staging.commit()

    def discard(self) -> None:
        """Closes the table without putting it in place: the files that
        were at its path stay as they were."""
        try:
            if not self.closed:
                self._writer.close()
        except OSError:
            pass
        finally:
            self._staging.abandon()

    @property
    def closed(self) -> bool:
        """Whether the table is closed (complete)."""
        return not self._writer.is_open

    def __enter__(self) -> Writer:
        return self

    def __exit__(self, kind: object, *exception: object) -> None:
        """An exception out of the block discards the table; else it is
        closed and put in place."""
        if kind is not None:
            self.discard()
        else:
            self.close()

    def __del__(self) -> None:
        # A writer dropped open completes its table, as one closed does
        # (with a warning when the rows did not reach the files).
        if getattr(self, "_staging", None) is None or self.closed:
            return
        try:
            self.close()
        except OSError as error:
            warnings.warn(str(error), TableWarning, stacklevel=2)

    def __repr__(self) -> str:
        state = "closed " if self.closed else ""
        return f"<{state}vpftable.Writer of {len(self)} rows to {self.path!r}>"


def create(path: PathLike, definition: str) -> Writer:
    """Creates a table from a header definition text, the one the library
    takes (``L;description;narrative;ID=I,1,P,Row Identifier,-,-,-,:...;``,
    ending with ';').  A definition the library rejects raises
    NotATableError and creates no file, and so does a column name given
    twice (ValueError); a file that cannot be created raises OSError.

    The table and its index are written beside ``path`` and take the place
    of the files there only when :meth:`Writer.close` completes them; an
    exception out of a ``with`` block, or a failed close, leaves those
    files as they were.  A ``path`` that is not a regular file (a device, a
    FIFO) is written in place.

    >>> with vpftable.create(scratch / "ids.tbl", "L;Ids;-;ID=I,1,P,Id,:;") as ids:
    ...     ids.append({"ID": 1})
    1
    >>> len(vpftable.open(scratch / "ids.tbl"))
    1
    """
    if not isinstance(definition, str) or not definition.rstrip().endswith(";"):
        raise ValueError("a definition is a str ending with ';'")
    try:
        text = definition.strip().encode("latin-1")
    except UnicodeEncodeError:
        raise ValueError("a definition is ISO 8859-1 text") from None
    encoded = os.fsencode(path)
    staging = Staging(encoded)
    writer, error, error_path, messages = _vpftable.Writer.create(staging.path, text)
    if writer is None:
        staging.abandon()
        if error == _vpftable.NOT_A_TABLE:
            raise NotATableError(os.fsdecode(encoded), _message_text(messages))
        raise _open_error(encoded, error, staging.public_name(error_path), messages)
    names = [definition[0] for definition in writer.columns()]
    for position, name in enumerate(names):
        if name in names[:position]:
            try:
                writer.close()
            except OSError:
                pass
            staging.abandon()
            first = names.index(name)
            raise ValueError(
                f"column {name}: the name is given twice (columns {first} and {position})"
            )
    return Writer(writer, os.fsdecode(encoded), staging)
