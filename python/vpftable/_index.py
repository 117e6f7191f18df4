"""What the index of a variable-length table holds against its table file:
the rows a walk through the index would lose without a word (an index cut
short, emptied, or with a count that disagrees with its entries)."""

from __future__ import annotations

import os
import struct
import tempfile
from typing import Optional

import numpy as np

from ._types import Column

NULL_ID = -2147483647
# Bytes a stored element of each type takes; key triplets vary.
_STORED = {"T": 1, "I": 4, "S": 2, "F": 4, "R": 8, "D": 20, "C": 8, "Z": 12, "B": 16, "Y": 24, "X": 0}
_ID_WIDTHS = (0, 1, 2, 4)


class Index:
    """An index file read whole: its count and the entries it holds."""

    def __init__(self, path: str, msb_first: bool) -> None:
        self.path = path
        self.order = ">" if msb_first else "<"
        with open(path, "rb") as file:
            self.data = file.read()
        self.count: int = struct.unpack(self.order + "i", self.data[:4])[0] if len(self.data) >= 4 else 0
        self.entries = (len(self.data) - 8) // 8 if len(self.data) >= 8 else 0

    def rows_given(self) -> int:
        """The rows a reader takes from it: its count, but no more than its
        entries, and none for a count below 0."""
        return 0 if self.count < 0 else min(self.count, self.entries)

    def end_of_rows(self, rows: int, start: int, table_length: int) -> int:
        """Where the last of the first ``rows`` entries' rows ends within
        the table file; ``start`` when none does.  Rows lie in order as a
        rule: when the last entry's row ends the file, no row follows it."""
        if rows == 0:
            return start
        offset, length = struct.unpack_from(self.order + "ii", self.data, 8 * rows)
        if offset >= 0 and length >= 0 and offset + length == table_length:
            return table_length
        entries = np.frombuffer(self.data, dtype=self.order + "i4", count=2 * rows, offset=8)
        offsets, lengths = entries[0::2].astype(np.int64), entries[1::2].astype(np.int64)
        ends = offsets + lengths
        inside = (offsets >= 0) & (lengths >= 0) & (ends <= table_length)
        return max(start, int(ends[inside].max())) if inside.any() else start

    def repaired(self) -> str:
        """A file of the entries a reader takes, with the count that says
        so: read in place of this index when its damage is passed over.
        The caller removes it."""
        rows = self.rows_given()
        header = struct.pack(self.order + "i", rows) + self.data[4:8].ljust(4, b"\0")
        return temporary_index(header + self.data[8 : 8 + 8 * rows])


def temporary_index(data: bytes) -> str:
    """A file of its own holding an index; the caller removes it."""
    descriptor, path = tempfile.mkstemp(prefix="vpftable-index-")
    with os.fdopen(descriptor, "wb") as file:
        file.write(data)
    return path


def _word(data: bytes, at: int, order: str) -> Optional[int]:
    if at + 4 > len(data):
        return None
    value: int = struct.unpack_from(order + "i", data, at)[0]
    return value


def _stored_row_length(data: bytes, at: int, columns: list[Column], order: str) -> int:
    """The stored length of the whole row at ``at``; 0 when none lies there.
    A first column of one 'I' must hold a row number or the null ID, so
    that zero padding is not taken for rows."""
    start = at
    for position, column in enumerate(columns):
        count = column.count
        if count is None:
            count = _word(data, at, order)
            if count is None or count < 0:
                return 0
            at += 4
        if position == 0 and column.type == "I" and count == 1:
            row_id = _word(data, at, order)
            if row_id is None or (row_id < 1 and row_id != NULL_ID):
                return 0
            at += 4
        elif column.type == "K":
            for _ in range(count):
                if at >= len(data):
                    return 0
                codes = data[at]
                at += 1 + sum(_ID_WIDTHS[(codes >> shift) & 3] for shift in (6, 4, 2))
        else:
            at += count * _STORED.get(column.type, 0)
        if at > len(data):
            return 0
    return at - start


def survey(
    path: str, index: Index, columns: list[Column], walked: int
) -> Optional[tuple[int, int, int]]:
    """(the index's count, its entries, the rows the table file holds) when
    the index gives fewer rows than the table file holds, or a count above
    its entries; None when it accounts for every row.  ``walked`` is the
    number of rows the table was opened with."""
    with open(path, "rb") as file:
        head = file.read(4)
        if len(head) < 4:
            return None
        header_length = struct.unpack(index.order + "i", head)[0] + 4
        table_length = os.fstat(file.fileno()).st_size
        end = index.end_of_rows(min(walked, index.entries), header_length, table_length)
        held = walked
        if end < table_length:
            file.seek(end)
            data = file.read()
            at = 0
            while at < len(data):
                length = _stored_row_length(data, at, columns, index.order)
                if length <= 0:
                    break
                at += length
                held += 1
    if index.count > index.entries or held > walked:
        return index.count, index.entries, held
    return None
