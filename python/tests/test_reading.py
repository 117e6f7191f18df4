"""Reading rows and columns of byte-made tables of every type, in both
byte orders, fixed-length and variable-length."""

from __future__ import annotations

import math

import numpy as np
import pytest

import vpftable
from conftest import assert_row, assert_same


def test_every_type_reads_as_documented(every_type, order):
    path, expected = every_type
    with vpftable.open(path) as table:
        assert table.byte_order == order
        assert table.variable_length
        assert len(table) == 3
        for n, values in enumerate(expected, start=1):
            row = table[n]
            assert row.number == n
            assert_row(row, values)
        assert [row.number for row in table] == [1, 2, 3]
        for row, values in zip(table, expected):
            assert_row(row, values)


def test_fixed_length_rows(fixed, order):
    path, expected = fixed
    with vpftable.open(path) as table:
        assert table.byte_order == order
        assert not table.variable_length
        assert len(table) == len(expected)
        for row, values in zip(table, expected):
            assert_row(row, values)


def test_header_and_columns(every_type):
    path, _ = every_type
    with vpftable.open(path) as table:
        assert table.name == "EVERY.TBL"
        assert table.description == "Every type"
        assert table.narrative_table == "notes.doc"
        names = [column.name for column in table.columns]
        assert names[:3] == ["ID", "NAME", "CODE"]
        first, name, code, points, left = (
            table.columns[0],
            table.columns[1],
            table.columns[2],
            table.columns[8],
            table.columns[12],
        )
        assert (first.type, first.count, first.key) == ("I", 1, "P")
        assert first.description == "Row Identifier"
        assert (first.value_table, first.thematic_index, first.narrative_table) == (None,) * 3
        assert (name.type, name.count, name.value_table) == ("T", None, "names.vdt")
        assert (code.count, code.value_table) == (1, None)
        assert (points.thematic_index, points.narrative_table) == ("pts.ti", "pts.doc")
        assert (left.type, left.key) == ("K", "F")


def test_texts_raw_keep_their_bytes(every_type):
    path, _ = every_type
    with vpftable.open(path, raw=True) as table:
        assert table[1]["NAME"] == b"\xc6r\xf8 K\xe5belvej  "
        assert table[2]["LABEL"] == b" " * 8
        assert table[3]["LABEL"] == b"\x80\xa0\xff \xe9   "
        assert table[3]["CODE"] == b"\xe9"
        assert table.column("LABEL")[2] == b"\x80\xa0\xff \xe9   "


def test_row_numbers_at_both_ends_and_outside(fixed):
    path, expected = fixed
    with vpftable.open(path) as table:
        assert table[1]["ID"] == 1
        assert table[len(table)]["ID"] == len(expected)
        assert table[np.int64(2)].number == 2
        assert table[-1].number == len(table) and table[-len(table)].number == 1
        for outside in (0, -len(table) - 1, len(table) + 1, 2**40):
            with pytest.raises(IndexError, match=f"row {outside} outside"):
                table[outside]
        with pytest.raises(TypeError):
            table["1"]


# Slices pick from the row numbers 1 .. 4 as Python slices a sequence,
# negative bounds counted from the end.
@pytest.mark.parametrize(
    "picked, numbers",
    [
        (slice(None), [1, 2, 3, 4]),
        (slice(2, 4), [2, 3]),
        (slice(0, 2), [1]),
        (slice(-2, None), [3, 4]),
        (slice(-9, 2), [1]),
        (slice(5, 9), []),
        (slice(None, None, 2), [1, 3]),
        (slice(None, None, -1), [4, 3, 2, 1]),
        (slice(4, 1, -2), [4, 2]),
        (slice(-1, 0, -1), [4, 3, 2, 1]),
    ],
)
def test_slices_of_rows(fixed, picked, numbers):
    path, expected = fixed
    with vpftable.open(path) as table:
        rows = table[picked]
        assert [row.number for row in rows] == numbers
        for row in rows:
            assert_row(row, expected[row.number - 1])


def test_rows_are_mappings(every_type):
    path, expected = every_type
    with vpftable.open(path) as table:
        row = table[1]
    assert len(row) == len(expected[0])
    assert "ID" in row and "id" not in row
    assert list(row.keys()) == list(expected[0])
    with pytest.raises(KeyError):
        row["MISSING"]
    assert row.get("MISSING") is None
    assert repr(row).startswith("Row(1, {'ID': 1, ")


def test_whole_columns(every_type):
    path, expected = every_type
    with vpftable.open(path) as table:
        ids = table.column("ID")
        assert isinstance(ids, np.ma.MaskedArray) and ids.dtype == np.int32
        assert ids.tolist() == [1, 2, 3]
        shorts = table.column("SHORT")
        assert shorts.dtype == np.int16
        assert shorts.mask.tolist() == [False, True, False]
        assert shorts.compressed().tolist() == [-5, 32767]
        widths = table.column("WIDTH")
        assert type(widths) is np.ndarray and widths.dtype == np.float32
        assert widths[0] == 0.5 and math.isnan(widths[1]) and widths[2] == 0
        weights = table.column("WEIGHTS")
        assert weights.shape == (3, 2) and weights.dtype == np.float32
        assert_same(weights[2], expected[2]["WEIGHTS"])
        points = table.column("PTS")
        assert isinstance(points, list) and len(points) == 3
        one_point = table.column("P3")
        assert [p.shape for p in one_point] == [(1, 3)] * 3
        for name in ("PTS", "P3D", "NAME", "CODE", "WHEN", "LEFT", "NEAR", "HEIGHTS", "DATES", "NONE"):
            values = table.column(name)
            assert isinstance(values, list), name
            for n, value in enumerate(values):
                if name != "P3":
                    assert_same(value, expected[n][name], f"{name} of row {n + 1}")


def test_extent_of_coordinates(every_type):
    path, _ = every_type
    with vpftable.open(path) as table:
        assert table.extent("PTS") == (0.0, -2.5, 3.0, 4.0)
        assert table.extent("P3D") == (0.0, 0.0, 0.0, 4.0, 5.0, 6.0)
        with pytest.raises(ValueError, match="column ID holds no coordinates"):
            table.extent("ID")
        with pytest.raises(KeyError):
            table.extent("MISSING")


def test_closing_twice_is_harmless_and_a_closed_table_refuses(fixed):
    path, _ = fixed
    table = vpftable.open(path)
    table.close()
    table.close()
    assert table.closed
    with pytest.raises(ValueError):
        table[1]
    with pytest.raises(ValueError):
        table.column("ID")
    with pytest.raises(ValueError):
        list(table)
