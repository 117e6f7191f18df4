"""Tables written through the module's writer and read back, and the
values a column refuses."""

from __future__ import annotations

import os
import re
import struct
from pathlib import Path

import numpy as np
import pytest

import vpftable
from conftest import (
    EVERY_TYPE_HEADER,
    FIXED_HEADER,
    assert_row,
    make_every_type,
    make_fixed,
)
from table_bytes import Bytes, write_table


@pytest.mark.parametrize("kind", ["every type", "fixed"])
def test_write_then_read(tmp_path, order, kind, capfd):
    """The values the byte-made tables give, written as mappings and as
    sequences, read back the same; rows of no elements aside."""
    if kind == "every type":
        _, expected = make_every_type(tmp_path, order)
        expected = expected[:2]
        definition = EVERY_TYPE_HEADER.format(order=order)
    else:
        _, expected = make_fixed(tmp_path, order)
        definition = FIXED_HEADER.format(order=order)
    path = tmp_path / "written.tbl"
    with vpftable.create(path, definition) as writer:
        for n, values in enumerate(expected, start=1):
            assert writer.append(values if n % 2 else list(values.values())) == n
        assert len(writer) == len(expected)
    assert writer.closed
    writer.close()
    with vpftable.open(path) as table:
        assert table.byte_order == order
        assert len(table) == len(expected)
        for row, values in zip(table, expected):
            assert_row(row, values)
    assert capfd.readouterr() == ("", "")


def test_values_left_out_are_null_and_empty_values_empty_or_null(tmp_path):
    path = tmp_path / "nulls.tbl"
    with vpftable.create(path, EVERY_TYPE_HEADER.format(order="L")) as writer:
        writer.append({"ID": 1})
        writer.append({"ID": 2, "PTS": [], "HEIGHTS": [], "NEAR": [], "NAME": ""})
    with vpftable.open(path) as table:
        first, second = table[1], table[2]
        assert [heights.mask.tolist() for heights in table.column("HEIGHTS")] == [[True], [True]]
        assert [row["NAME"] for row in table] == ["", ""]
    for row in (first, second):
        assert row["NAME"] == "" and row["CODE"] is None and row["LABEL"] is None
        assert row["SHORT"] is None and row["WIDTH"] is None and row["LENGTH"] is None
        assert row["WHEN"] is None and row["DATES"] == [None, None]
        assert row["LEFT"] == vpftable.Key(None, None, None)
        assert row["P3"] == (0.0, 0.0, 0.0)
        assert np.isnan(row["WEIGHTS"]).all()
        # Variable coordinates of no elements are none, not a point at 0 0;
        # other empty values one null element, read back as null.
        assert row["PTS"].shape == (0, 2) and row.geometry is None
        assert row["HEIGHTS"].mask.tolist() == [True]
        assert row["HEIGHTS"].data.tolist() == [vpftable.NULL_INT]
        assert row["NEAR"] == [vpftable.Key(None, None, None)]


@pytest.mark.parametrize(
    "column, value, reason",
    [
        ("ID", "1", "integers"),
        ("ID", 1.5, "integers"),
        ("ID", 2**31, "does not fit"),
        ("SHORT", -32769, "does not fit"),
        ("WIDTH", 1e39, "32-bit float"),
        ("LENGTH", "0.5", "numbers"),
        ("NAME", "a\0b", "NUL"),
        ("NAME", "\u20ac", "ISO 8859-1"),
        ("NAME", 12, "str or bytes"),
        ("LABEL", "x" * 9, "at most 8"),
        ("WHEN", "x" * 21, "date"),
        ("DATES", ["20240101000000"], "takes 2"),
        ("WEIGHTS", [1.0], "takes 2"),
        ("HEIGHTS", 5, "sequence"),
        ("PTS", [[1, 2, 3]], "points of 2"),
        ("PTS", [["a", "b"]], "numbers"),
        ("P3", (1, 2), "points of 3"),
        ("PTS", [[1e39, 0]], "32-bit float"),
        ("LEFT", (1, 2), "key triplet"),
        ("LEFT", (2**32, None, None), "does not fit"),
        ("NEAR", [(1, 2, 3), "x"], "key triplet"),
        ("NONE", 5, "no value"),
    ],
)
def test_a_refused_value_names_its_column_and_writes_nothing(tmp_path, column, value, reason):
    path = tmp_path / "refused.tbl"
    with vpftable.create(path, EVERY_TYPE_HEADER.format(order="M")) as writer:
        writer.append({"ID": 1})
        with pytest.raises(ValueError, match=f"column {column}: .*{reason}"):
            writer.append({"ID": 2, column: value})
        assert len(writer) == 1
        writer.append({"ID": 3})
    with vpftable.open(path) as table:
        assert [row["ID"] for row in table] == [1, 3]
    # Not a byte of the refused row: the table ends where its last row does.
    index = path.with_name("refused.tbx").read_bytes()
    rows, last_offset, last_length = struct.unpack(">i", index[:4])[0], *struct.unpack(">ii", index[-8:])
    assert rows == 2 and path.stat().st_size == last_offset + last_length


def test_rows_of_the_wrong_shape(tmp_path):
    with vpftable.create(tmp_path / "t.tbl", FIXED_HEADER.format(order="L")) as writer:
        with pytest.raises(ValueError, match="no column named 'id'"):
            writer.append({"id": 1})
        with pytest.raises(ValueError, match="10 values, not 2"):
            writer.append([1, "x"])
        with pytest.raises(TypeError):
            writer.append("ID")
        assert len(writer) == 0
    with pytest.raises(ValueError):
        writer.append({"ID": 1})


def test_create_failures(tmp_path):
    with pytest.raises(vpftable.NotATableError, match="the header's first column is not ID"):
        vpftable.create(tmp_path / "bad.tbl", "L;t;-;id=I,1,P,Id,:;")
    with pytest.raises(vpftable.NotATableError):
        vpftable.create(tmp_path / "bad.tbl", "L;t;-;ID=Q,1,P,Id,:;")
    assert list(tmp_path.iterdir()) == []
    with pytest.raises(ValueError, match="ending with ';'"):
        vpftable.create(tmp_path / "bad.tbl", "L;t;-;ID=I,1,P,Id,:")
    with pytest.raises(FileNotFoundError) as raised:
        vpftable.create(tmp_path / "no" / "such.tbl", "L;t;-;ID=I,1,P,Id,:;")
    assert raised.value.filename == str(tmp_path / "no" / "such.tbl")


def test_a_written_table_reads_as_the_byte_made_one(tmp_path: Path):
    """The writer's file for the byte-made fixed table is that table, byte
    for byte, in both orders."""
    for order in "LM":
        made, expected = make_fixed(tmp_path, order)
        written = tmp_path / f"written{order}.tbl"
        with vpftable.create(written, FIXED_HEADER.format(order=order)) as writer:
            for values in expected:
                writer.append(values)
        assert written.read_bytes() == made.read_bytes()


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full here")
def test_a_table_that_cannot_reach_its_file(tmp_path):
    """Rows wait in the file's buffer: a write that fails shows at the row
    whose transfer failed (and every later one), and at the close."""
    _, expected = make_fixed(tmp_path, "L", count=2)
    writer = vpftable.create("/dev/full", FIXED_HEADER.format(order="L"))
    with pytest.raises(OSError, match=r"cannot append row (\d+): No space left on device") as raised:
        for _ in range(1_000_000):
            writer.append(expected[0])
    failed = re.search(r"row (\d+)", str(raised.value)).group(1)
    assert len(writer) == int(failed) - 1
    with pytest.raises(OSError, match=f"cannot append row {failed}"):
        writer.append(expected[1])
    with pytest.raises(OSError, match="did not reach its files"):
        writer.close()
    assert writer.closed
    writer.close()


def test_a_table_takes_the_place_of_the_old_one_only_when_whole(tmp_path):
    """An exception out of the block leaves the old table and index as they
    were, and nothing beside them; a table closed whole replaces both."""
    path = tmp_path / "edg"
    definition = "L;t;-;ID=I,1,P,Id,-,-,-,:P=C,*,N,Points,-,-,-,:;"
    with vpftable.create(path, definition) as writer:
        writer.append([1, [(1, 2)]])
    table, index = path.read_bytes(), (tmp_path / "edx").read_bytes()
    with pytest.raises(ValueError, match="column P"):
        with vpftable.create(path, definition) as writer:
            writer.append([1, [(1, 2)]])
            writer.append([2, "no points"])
    assert (path.read_bytes(), (tmp_path / "edx").read_bytes()) == (table, index)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["edg", "edx"]
    with vpftable.create(path, definition) as writer:
        writer.append([1, [(1, 2)]])
        writer.append([2, [(3, 4)]])
    assert sorted(p.name for p in tmp_path.iterdir()) == ["edg", "edx"]
    with vpftable.open(path) as reread:
        assert [row["ID"] for row in reread] == [1, 2]
    # A writer dropped open completes its table, as a close does.
    writer = vpftable.create(path, definition)
    writer.append([7, [(1, 2)]])
    del writer
    assert sorted(p.name for p in tmp_path.iterdir()) == ["edg", "edx"]
    with vpftable.open(path) as reread:
        assert [row["ID"] for row in reread] == [7]


def test_a_name_given_twice_is_refused_and_read_back_under_a_suffix(tmp_path):
    """The writer refuses a definition that names a column twice and makes
    no file; a table written by others with such names keeps every value,
    the later one under the name suffixed _2."""
    twice = "L;t;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,-,-,-,-,:NAME=I,1,N,-,-,-,-,:;"
    with pytest.raises(ValueError, match=r"column NAME: the name is given twice \(columns 1 and 2\)"):
        vpftable.create(tmp_path / "tab", twice)
    assert list(tmp_path.iterdir()) == []
    row = Bytes().i32(1).i32(1).text("a").i32(7).data
    path = write_table(tmp_path, "tab", twice, [bytes(row)])
    with vpftable.open(path) as table:
        assert [column.name for column in table.columns] == ["ID", "NAME", "NAME"]
        assert dict(table[1]) == {"ID": 1, "NAME": "a", "NAME_2": 7}
