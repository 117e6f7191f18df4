"""Tables that cannot be opened, damaged rows, and the library's messages:
exceptions and warnings, never the console, never a wait for a key."""

from __future__ import annotations

import os
import pty
import re
import subprocess
import sys
import warnings
from pathlib import Path

import pytest

import vpftable
from table_bytes import Bytes, write_table

EDGES = "L;Edges;-;ID=I,1,P,Id,:PTS=C,*,N,Points,:;"


def edge_row(n: int, points: int) -> bytes:
    b = Bytes().i32(n).i32(points)
    for i in range(points):
        b.f32(n, i)
    return bytes(b.data)


def damaged_edges(directory: Path) -> Path:
    """Three edge rows; the second claims a million points, which run past
    the end of the file."""
    rows = [edge_row(1, 2), Bytes().i32(2).i32(1_000_000).f32(0, 0).data, edge_row(3, 3)]
    return write_table(directory, "edg", EDGES, [bytes(r) for r in rows])


def no_table(directory: Path) -> Path:
    return directory / "missing"


def no_index(directory: Path) -> Path:
    return write_table(directory, "edg", EDGES, [edge_row(1, 2)], index=False)


def a_directory(directory: Path) -> Path:
    (directory / "folder").mkdir()
    return directory / "folder"


def not_a_table(directory: Path) -> Path:
    (directory / "junk").write_bytes(b"not a table at all")
    return directory / "junk"


def header_without_id(directory: Path) -> Path:
    return write_table(directory, "noid", "L;t;-;id=I,1,P,Id,:;", [b"\0\0\0\0"])


@pytest.mark.parametrize(
    "make, error, names_index",
    [
        (no_table, FileNotFoundError, False),
        (no_index, FileNotFoundError, True),
        (a_directory, IsADirectoryError, False),
        (not_a_table, vpftable.NotATableError, False),
        (header_without_id, vpftable.NotATableError, False),
    ],
    ids=lambda value: getattr(value, "__name__", None),
)
def test_open_failures_raise_oserror_with_path_and_reason(tmp_path, capfd, make, error, names_index):
    path = make(tmp_path)
    with pytest.raises(error) as raised:
        vpftable.open(path)
    failed = str(path)[:-1] + "x" if names_index else str(path)
    assert raised.value.filename == failed
    assert failed in str(raised.value)
    if error is not vpftable.NotATableError:
        assert raised.value.errno and raised.value.strerror in str(raised.value)
    assert capfd.readouterr() == ("", "")


def test_header_rejection_gives_the_library_reason(tmp_path):
    with pytest.raises(vpftable.NotATableError, match="the header's first column is not ID"):
        vpftable.open(header_without_id(tmp_path))


@pytest.mark.skipif(os.geteuid() == 0, reason="permissions do not stop root")
def test_unreadable_table_is_a_permission_error(tmp_path):
    path = write_table(tmp_path, "edg", EDGES, [edge_row(1, 2)])
    path.chmod(0)
    with pytest.raises(PermissionError):
        vpftable.open(path)


def test_damaged_row_by_number(tmp_path, capfd):
    path = damaged_edges(tmp_path)
    with vpftable.open(path) as table:
        assert table[1]["ID"] == 1 and table[3]["ID"] == 3
        with pytest.raises(vpftable.DamagedRowError) as raised:
            table[2]
    assert raised.value.row == 2 and raised.value.path == str(path)
    assert "row 2" in str(raised.value)
    assert "column 1 (PTS): count 1000000 runs past the row's end" in raised.value.reason
    assert capfd.readouterr() == ("", "")


def test_iteration_stops_at_a_damaged_row_or_skips_it(tmp_path, capfd):
    path = damaged_edges(tmp_path)
    with vpftable.open(path) as table:
        read = []
        with pytest.raises(vpftable.DamagedRowError) as raised:
            for row in table:
                read.append(row.number)
        assert read == [1] and raised.value.row == 2
        with pytest.warns(vpftable.TableWarning, match="row 2 is damaged"):
            assert [row.number for row in table.rows(on_damage="skip")] == [1, 3]
        for picked in (slice(1, None), slice(None, None, -1)):
            with pytest.raises(vpftable.DamagedRowError):
                table[picked]
        with pytest.raises(vpftable.DamagedRowError):
            table.__geo_interface__
    with vpftable.open(path, on_damage="skip") as table:
        with pytest.warns(vpftable.TableWarning):
            assert [row["ID"] for row in table] == [1, 3]
        with pytest.warns(vpftable.TableWarning):
            assert [row.number for row in table[::-1]] == [3, 1]
        with pytest.warns(vpftable.TableWarning, match="row 2 is damaged"):
            features = table.__geo_interface__["features"]
        assert [feature["id"] for feature in features] == [1, 3]
    with pytest.raises(ValueError):
        vpftable.open(path, on_damage="ignore")
    assert capfd.readouterr() == ("", "")


def test_whole_columns_of_a_damaged_table(tmp_path):
    path = damaged_edges(tmp_path)
    with vpftable.open(path) as table:
        with pytest.raises(vpftable.DamagedRowError) as raised:
            table.column("PTS")
        assert raised.value.row == 2
        with pytest.raises(vpftable.DamagedRowError):
            table.extent("PTS")
    with vpftable.open(path, on_damage="skip") as table, warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        ids = table.column("ID")
        assert ids.mask.tolist() == [False, True, False]
        assert ids.compressed().tolist() == [1, 3]
        points = table.column("PTS")
        assert points[1] is None and points[2].shape == (3, 2)
        assert table.extent("PTS") == (1.0, 0.0, 3.0, 2.0)
    assert all(issubclass(w.category, vpftable.TableWarning) for w in caught)
    assert len(caught) == 3


@pytest.mark.parametrize(
    "damage, said",
    [
        (lambda index: Bytes().i32(9).data + index[4:], "holds 2 entries (its count says 9)"),
        (lambda index: index[:16], "holds 1 entry (its count says 2) for the 2 rows"),
        (lambda index: Bytes().i32(1).data + index[4:16], "holds 1 entry for the 2 rows"),
        (lambda index: b"", "holds 0 entries for the 2 rows"),
    ],
)
def test_an_index_that_loses_rows_is_damage(tmp_path, capfd, damage, said):
    """Raised as DamagedTableError, or with on_damage='skip' a warning and
    the rows the index gives."""
    path = write_table(tmp_path, "edg", EDGES, [edge_row(1, 2), edge_row(2, 2)])
    index = path.with_name("edx")
    index.write_bytes(damage(index.read_bytes()))
    with pytest.raises(vpftable.DamagedTableError, match=re.escape(said)) as raised:
        vpftable.open(path)
    assert raised.value.path == str(path) and raised.value.index == str(index)
    assert raised.value.rows == 2
    with pytest.warns(vpftable.TableWarning, match=re.escape(said)) as caught:
        table = vpftable.open(path, on_damage="skip")
    assert len(caught) == 1
    with table:
        assert [row["ID"] for row in table] == [1, 2][: min(len(table), 2)]
    assert capfd.readouterr() == ("", "")


# Opens the table named on the command line, and says how it went.
OPEN_AND_REPORT = """
import sys, vpftable
try:
    vpftable.open(sys.argv[1])
except OSError as error:
    sys.stderr.write("raised " + type(error).__name__)
"""


@pytest.mark.parametrize("standard_input", ["terminal", "open pipe"])
@pytest.mark.parametrize("missing", ["table", "index"])
def test_no_prompt_and_no_key_wait(tmp_path, standard_input, missing):
    """A missing table would show the data-disc prompt on standard output,
    a missing index wait for RETURN on standard input: neither happens."""
    path = write_table(tmp_path, "edg", EDGES, [edge_row(1, 2)], index=False)
    if missing == "table":
        path = tmp_path / "nothing"
    if standard_input == "terminal":
        keyboard, terminal = pty.openpty()
    else:
        keyboard, terminal = os.pipe()[::-1]
    try:
        done = subprocess.run(
            [sys.executable, "-c", OPEN_AND_REPORT, str(path)],
            stdin=terminal,
            capture_output=True,
            timeout=60,
            env=dict(os.environ),
        )
    finally:
        os.close(keyboard)
        os.close(terminal)
    assert done.stdout == b""
    assert done.stderr == b"raised FileNotFoundError"


# Reads the huge row of the table named on the command line under an
# address-space limit a little above what the interpreter holds, then
# reads the small row after it.
READ_UNDER_A_LIMIT = """
import resource, sys, vpftable
table = vpftable.open(sys.argv[1])
with open("/proc/self/status") as status:
    held = next(int(line.split()[1]) for line in status if line.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (held + 256 * 2**20, resource.RLIM_INFINITY))
for read in (lambda: table[1], lambda: table.column("TEXT"), lambda: list(table)):
    try:
        read()
        print("read")
    except MemoryError:
        print("MemoryError")
print(table[2]["TEXT"], len(table))
table.close()
"""


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizer reserves the address space")
def test_no_memory_is_a_memory_error_and_the_interpreter_lives_on(tmp_path):
    """A row of a gigabyte (a sparse file) finds no memory under the limit:
    each read raises MemoryError, and the table and the process go on."""
    huge = 1 << 30
    path = write_table(tmp_path, "big", "L;t;-;ID=I,1,P,Id,:TEXT=T,*,N,Text,:;", [b""], index=False)
    header = path.read_bytes()
    first = bytes(Bytes().i32(1).i32(huge).data)
    second = bytes(Bytes().i32(2).i32(2).text("ok").data)
    with path.open("wb") as table:
        table.write(header + first)
        table.truncate(len(header) + len(first) + huge)
        table.seek(0, os.SEEK_END)
        table.write(second)
    offsets = [len(header), len(header) + len(first) + huge]
    index = Bytes().i32(2).i32(len(header) - 4)
    index.i32(offsets[0]).i32(len(first) + huge).i32(offsets[1]).i32(len(second))
    path.with_name("bix").write_bytes(bytes(index.data))
    done = subprocess.run(
        [sys.executable, "-c", READ_UNDER_A_LIMIT, str(path)],
        capture_output=True, text=True, timeout=120, env=dict(os.environ),
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n") == ["MemoryError"] * 3 + ["ok 2", ""]
