"""Tables of every column type, made byte by byte, with the values each of
their rows must give; and a comparison that knows NumPy arrays and NaN."""

from __future__ import annotations

import math
import struct
from pathlib import Path
from typing import Any, Callable

import numpy as np
import pytest

import vpftable
from table_bytes import Bytes, write_table
from vpftable import Key

NULL_FLOAT = struct.unpack("<f", struct.pack("<I", 0x7FFFFFFF))[0]
NULL_DOUBLE = struct.unpack("<d", struct.pack("<Q", 0x7FFFFFFFFFFFFFFF))[0]
QUIET_NAN = struct.unpack("<f", struct.pack("<I", 0x7FC00000))[0]

# Every type of the format, of one element, of a fixed count and of a
# variable count.
EVERY_TYPE_HEADER = (
    "{order};Every type;notes.doc;ID=I,1,P,Row Identifier,-,-,-,:NAME=T,*,N,Name,names.vdt,-,-,:"
    "CODE=T,1,N,Code,:LABEL=T,8,N,Label,:SHORT=S,1,N,Short,:WIDTH=F,1,N,Width,:"
    "LENGTH=R,1,N,Length,:WHEN=D,1,N,Date,:PTS=C,*,N,Points,-,pts.ti,pts.doc,:"
    "P3=Z,1,N,Point 3f,:P2D=B,1,N,Point 2d,:P3D=Y,*,N,Points 3d,:LEFT=K,1,F,Left,:"
    "NEAR=K,*,N,Near,:NONE=X,*,N,Nothing,:HEIGHTS=I,*,N,Heights,:WEIGHTS=F,2,N,Weights,:"
    "DATES=D,2,N,Dates,:LEVELS=S,*,N,Levels,:SIZES=R,*,N,Sizes,:;"
)

DATE = "20240131235958+0100 "
BLANK_DATE = " " * 20


def masked(values: list[int], dtype: Any, null: int) -> Any:
    """The masked array a row or a column gives for integers: masked where
    null."""
    array = np.array(values, dtype=dtype)
    return np.ma.MaskedArray(array, mask=array == null)


def _row_1(b: Bytes) -> dict[str, Any]:
    b.i32(1)
    b.i32(14).text(b"\xc6r\xf8 K\xe5belvej  ")
    b.text("A").text("ab      ").i16(-5).f32(0.5).f64(0.25).text(DATE)
    b.i32(2).f32(1.5, -2.5, 3.0, 4.0)
    b.f32(1, 2, 3).f64(4, 5)
    b.i32(2).f64(1, 2, 3, 4, 5, 6)
    b.key(0xE4, 70001, 65535, 1)
    b.i32(2).key(0x40, 7).key(0x00)
    b.i32(1)
    b.i32(3).i32(0).i32(100).i32(-200)
    b.f32(1.5, -2.5)
    b.text("19991231000000      ").text(BLANK_DATE)
    b.i32(2).i16(7).i16(-8)
    b.i32(1).f64(1e300)
    return {
        "ID": 1,
        "NAME": "\xc6r\xf8 K\xe5belvej",
        "CODE": "A",
        "LABEL": "ab",
        "SHORT": -5,
        "WIDTH": 0.5,
        "LENGTH": 0.25,
        "WHEN": DATE.rstrip(),
        "PTS": np.array([[1.5, -2.5], [3.0, 4.0]], dtype=np.float32),
        "P3": (1.0, 2.0, 3.0),
        "P2D": (4.0, 5.0),
        "P3D": np.array([[1, 2, 3], [4, 5, 6]], dtype=np.float64),
        "LEFT": Key(70001, 65535, 1),
        "NEAR": [Key(7, None, None), Key(None, None, None)],
        "NONE": None,
        "HEIGHTS": masked([0, 100, -200], np.int32, vpftable.NULL_INT),
        "WEIGHTS": np.array([1.5, -2.5], dtype=np.float32),
        "DATES": ["19991231000000", None],
        "LEVELS": masked([7, -8], np.int16, vpftable.NULL_SHORT),
        "SIZES": np.array([1e300]),
    }


def _row_2(b: Bytes) -> dict[str, Any]:
    """Null values throughout, and texts of blanks: None for a fixed count,
    '' for a variable one; a NaN that is not the null one stays NaN."""
    b.i32(2)
    b.i32(3).text("   ")
    b.text(" ").text(" " * 8).i16(-32767).f32(NULL_FLOAT).f64(NULL_DOUBLE).text(BLANK_DATE)
    b.i32(1).f32(0, 0)
    b.f32(0, 0, 0).f64(0, 0)
    b.i32(1).f64(0, 0, 0)
    b.key(0x00)
    b.i32(1).key(0x2C, 0, 258, 0x7FFFFFFF)
    b.i32(1)
    b.i32(1).i32(-2147483647)
    b.f32(QUIET_NAN, NULL_FLOAT)
    b.text(BLANK_DATE).text(BLANK_DATE)
    b.i32(1).i16(-32767)
    b.i32(1).f64(NULL_DOUBLE)
    return {
        "ID": 2,
        "NAME": "",
        "CODE": None,
        "LABEL": None,
        "SHORT": None,
        "WIDTH": None,
        "LENGTH": None,
        "WHEN": None,
        "PTS": np.zeros((1, 2), dtype=np.float32),
        "P3": (0.0, 0.0, 0.0),
        "P2D": (0.0, 0.0),
        "P3D": np.zeros((1, 3)),
        "LEFT": Key(None, None, None),
        "NEAR": [Key(None, 258, 0x7FFFFFFF)],
        "NONE": None,
        "HEIGHTS": masked([-2147483647], np.int32, vpftable.NULL_INT),
        "WEIGHTS": np.array([math.nan, math.nan], dtype=np.float32),
        "DATES": [None, None],
        "LEVELS": masked([-32767], np.int16, vpftable.NULL_SHORT),
        "SIZES": np.array([math.nan]),
    }


def _row_3(b: Bytes) -> dict[str, Any]:
    """Variable values of no elements; bytes 0x80 to 0xFF in a text."""
    b.i32(3)
    b.i32(0)
    b.text(b"\xe9").text(b"\x80\xa0\xff \xe9   ").i16(32767).f32(-0.0).f64(-1e-300)
    b.text("19700101000000      ")
    b.i32(0)
    b.f32(-1, -2, -3).f64(-4, -5)
    b.i32(0)
    b.key(0xFC, 0xFFFFFFFF, 1, 2)
    b.i32(0)
    b.i32(1)
    b.i32(0)
    b.f32(math.inf, -math.inf)
    b.text("20000229120000      ").text("20000301120000      ")
    b.i32(0)
    b.i32(0)
    return {
        "ID": 3,
        "NAME": "",
        "CODE": "\xe9",
        "LABEL": "\x80\xa0\xff \xe9",
        "SHORT": 32767,
        "WIDTH": -0.0,
        "LENGTH": -1e-300,
        "WHEN": "19700101000000",
        "PTS": np.zeros((0, 2), dtype=np.float32),
        "P3": (-1.0, -2.0, -3.0),
        "P2D": (-4.0, -5.0),
        "P3D": np.zeros((0, 3)),
        "LEFT": Key(-1, 1, 2),
        "NEAR": [],
        "NONE": None,
        "HEIGHTS": masked([], np.int32, vpftable.NULL_INT),
        "WEIGHTS": np.array([math.inf, -math.inf], dtype=np.float32),
        "DATES": ["20000229120000", "20000301120000"],
        "LEVELS": masked([], np.int16, vpftable.NULL_SHORT),
        "SIZES": np.zeros(0),
    }


EVERY_TYPE_ROWS: list[Callable[[Bytes], dict[str, Any]]] = [_row_1, _row_2, _row_3]

# A fixed-length table: no variable count, no key triplet, no index file.
FIXED_HEADER = (
    "{order};Fixed rows;-;ID=I,1,P,Id,:NAME=T,6,N,Name,:X=F,1,N,x,:Y=R,1,N,y,:"
    "WHEN=D,1,N,When,:PT=C,1,N,Point,:PTS=B,2,N,Points,:P3=Y,1,N,Point,:N=S,2,N,Shorts,:"
    "CODES=T,1,N,Code,:;"
)


def _fixed_row(n: int, b: Bytes) -> dict[str, Any]:
    name = ("row %d" % n).ljust(6)[:6]
    b.i32(n).text(name).f32(n / 2).f64(-n / 4).text(DATE)
    b.f32(n, -n).f64(1, 2, 3, 4 + n).f64(n, n, n).i16(n).i16(-n).text("\xfc")
    return {
        "ID": n,
        "NAME": name.rstrip(" "),
        "X": n / 2,
        "Y": -n / 4,
        "WHEN": DATE.rstrip(),
        "PT": (float(n), float(-n)),
        "PTS": np.array([[1, 2], [3, 4 + n]], dtype=np.float64),
        "P3": (float(n),) * 3,
        "N": np.array([n, -n], dtype=np.int16),
        "CODES": "\xfc",
    }


def make_every_type(directory: Path, order: str) -> tuple[Path, list[dict[str, Any]]]:
    rows, expected = [], []
    for make_row in EVERY_TYPE_ROWS:
        b = Bytes(order == "M")
        expected.append(make_row(b))
        rows.append(bytes(b.data))
    header = EVERY_TYPE_HEADER.format(order=order)
    return write_table(directory, "every.tbl", header, rows, order == "M"), expected


def make_fixed(directory: Path, order: str, count: int = 4) -> tuple[Path, list[dict[str, Any]]]:
    rows, expected = [], []
    for n in range(1, count + 1):
        b = Bytes(order == "M")
        expected.append(_fixed_row(n, b))
        rows.append(bytes(b.data))
    header = FIXED_HEADER.format(order=order)
    return write_table(directory, "fixed.tbl", header, rows, order == "M"), expected


@pytest.fixture(params=["L", "M"])
def order(request: pytest.FixtureRequest) -> str:
    return request.param


@pytest.fixture
def every_type(tmp_path: Path, order: str) -> tuple[Path, list[dict[str, Any]]]:
    return make_every_type(tmp_path, order)


@pytest.fixture
def fixed(tmp_path: Path, order: str) -> tuple[Path, list[dict[str, Any]]]:
    return make_fixed(tmp_path, order)


def assert_same(actual: Any, expected: Any, where: str = "") -> None:
    """Equal values of equal types; arrays of the same dtype and shape, NaN
    equal to NaN, and -0.0 told from 0.0; masked arrays of the same mask."""
    if isinstance(expected, np.ma.MaskedArray):
        assert isinstance(actual, np.ma.MaskedArray), where
        assert actual.mask.tolist() == expected.mask.tolist(), where
        assert_same(actual.data, expected.data, where)
        return
    if isinstance(expected, np.ndarray):
        assert isinstance(actual, np.ndarray), where
        assert actual.dtype == expected.dtype, where
        assert actual.shape == expected.shape, where
        np.testing.assert_array_equal(actual, expected, err_msg=where)
        return
    assert type(actual) is type(expected), f"{where}: {actual!r} is not {expected!r}"
    if isinstance(expected, float):
        assert actual == expected or (math.isnan(actual) and math.isnan(expected)), where
        assert math.copysign(1, actual) == math.copysign(1, expected), where
    elif isinstance(expected, (list, tuple)) and not isinstance(expected, Key):
        assert len(actual) == len(expected), where
        for i, (a, e) in enumerate(zip(actual, expected)):
            assert_same(a, e, f"{where}[{i}]")
    else:
        assert actual == expected, where


def assert_row(row: Any, expected: dict[str, Any]) -> None:
    assert list(row) == list(expected)
    for name, value in expected.items():
        assert_same(row[name], value, name)
