"""Table and index files made byte by byte, independent of the library's
writer, so that a fault shared by the reader and the writer still shows."""

from __future__ import annotations

import struct
from pathlib import Path
from typing import Optional, Sequence


class Bytes:
    """Appends numbers in a chosen byte order, and text as it stands."""

    def __init__(self, msb_first: bool = False) -> None:
        self.order = ">" if msb_first else "<"
        self.data = bytearray()

    def _put(self, code: str, *values: object) -> Bytes:
        self.data += struct.pack(self.order + code, *values)
        return self

    def u8(self, value: int) -> Bytes:
        self.data.append(value)
        return self

    def i16(self, value: int) -> Bytes:
        return self._put("h", value)

    def u16(self, value: int) -> Bytes:
        return self._put("H", value)

    def i32(self, value: int) -> Bytes:
        return self._put("i", value)

    def u32(self, value: int) -> Bytes:
        return self._put("I", value)

    def f32(self, *values: float) -> Bytes:
        return self._put(f"{len(values)}f", *values)

    def f64(self, *values: float) -> Bytes:
        return self._put(f"{len(values)}d", *values)

    def text(self, value: bytes | str) -> Bytes:
        self.data += value.encode("latin-1") if isinstance(value, str) else value
        return self

    def key(self, size_codes: int, row: int = 0, tile: int = 0, external: int = 0) -> Bytes:
        """A stored key triplet: the size codes, then each id present in the
        width its code gives."""
        self.u8(size_codes)
        for shift, value in ((6, row), (4, tile), (2, external)):
            code = (size_codes >> shift) & 3
            if code == 1:
                self.u8(value & 0xFF)
            elif code == 2:
                self.u16(value & 0xFFFF)
            elif code == 3:
                self.u32(value & 0xFFFFFFFF)
        return self


def table_files(
    header: str, rows: Sequence[bytes], msb_first: bool = False
) -> tuple[bytes, bytes]:
    """The table file (length word, header text, rows) and an index for it:
    the row count, the header length, then each row's offset and length."""
    text = header.encode("latin-1")
    table = Bytes(msb_first).i32(len(text)).text(text)
    index = Bytes(msb_first).i32(len(rows)).i32(len(text))
    for row in rows:
        index.i32(len(table.data)).i32(len(row))
        table.text(row)
    return bytes(table.data), bytes(index.data)


def write_table(
    directory: Path,
    name: str,
    header: str,
    rows: Sequence[bytes],
    msb_first: bool = False,
    index: Optional[bool] = None,
) -> Path:
    """Writes the table as directory/name, and its index (the name with its
    last character replaced by 'x') unless index is False; by default only
    a variable-length table, one whose header holds a '*' count or a 'K'
    column, gets one."""
    table, index_bytes = table_files(header, rows, msb_first)
    path = directory / name
    path.write_bytes(table)
    if index is None:
        index = "*" in header or "=K" in header
    if index:
        path.with_name(name[:-1] + "x").write_bytes(index_bytes)
    return path
