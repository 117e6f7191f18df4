"""Tables of both byte orders read from several threads at once: the
library's byte order flag and message streams are process-wide, and
whole-column reads let the GIL go while they walk the rows."""

from __future__ import annotations

from concurrent.futures import ThreadPoolExecutor

import numpy as np

import vpftable
from conftest import assert_row, make_every_type
from table_bytes import Bytes, write_table

ROWS = 4000


def edges(directory, order):
    rows = []
    for n in range(1, ROWS + 1):
        b = Bytes(order == "M").i32(n).i32(n % 7 + 2)
        for i in range(n % 7 + 2):
            b.f32(n + 0.5, -i)
        rows.append(bytes(b.data))
    header = f"{order};Edges;-;ID=I,1,P,Id,:PTS=C,*,N,Points,:;"
    return write_table(directory, "edg", header, rows, order == "M")


def check_columns(path):
    with vpftable.open(path) as table:
        for _ in range(5):
            ids = table.column("ID")
            assert ids.tolist() == list(range(1, ROWS + 1))
            for n, points in enumerate(table.column("PTS"), start=1):
                assert points.shape == (n % 7 + 2, 2) and points[0, 0] == n + 0.5


def check_rows(path, expected):
    with vpftable.open(path) as table:
        for _ in range(200):
            for row, values in zip(table, expected):
                assert_row(row, values)


def check_writes(directory, index):
    path = directory / f"w{index}.tbl"
    with vpftable.create(path, "M;W;-;ID=I,1,P,Id,:PTS=B,*,N,P,:;") as writer:
        for n in range(1, 500):
            writer.append([n, [[n, -n]]])
    with vpftable.open(path) as table:
        np.testing.assert_array_equal(table.column("ID"), np.arange(1, 500))


def test_tables_of_both_orders_from_many_threads(tmp_path):
    (tmp_path / "L").mkdir()
    (tmp_path / "M").mkdir()
    little, little_rows = make_every_type(tmp_path / "L", "L")
    big, big_rows = make_every_type(tmp_path / "M", "M")
    edge_tables = [edges(tmp_path / "L", "L"), edges(tmp_path / "M", "M")]
    with ThreadPoolExecutor(max_workers=8) as pool:
        jobs = [pool.submit(check_columns, path) for path in edge_tables * 2]
        jobs += [pool.submit(check_rows, little, little_rows), pool.submit(check_rows, big, big_rows)]
        jobs += [pool.submit(check_writes, tmp_path, i) for i in range(2)]
        for job in jobs:
            job.result()
