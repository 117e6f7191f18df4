"""The Python module's whole-column read timed against the C row walk, and
the iteration of every row as Row objects; run by bench/python_column.sh.

For each table, runs alternate: the C row walk (bench/row_walk.c: the
table opened, read_next_row and extract_field of COORDINATES for every
row, the table closed; timed inside the program), then table.column
("COORDINATES") from the open to the close, timed in this process.  The
median of each side and the median of the pairwise ratios are printed,
then the median time of iterating every row as a Row."""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import vpftable


def table(vpfbuild: Path, root: Path, megabytes: int, order: str) -> Path:
    """The edge table e<MB><order> of bench/gen_edges.py, generated once
    into root, as bench/edge_tables.sh names and caches it."""
    folder = root / f"e{megabytes}{order}"
    if not (folder / "edx").exists():
        root.mkdir(parents=True, exist_ok=True)
        scratch = Path(tempfile.mkdtemp(dir=root, prefix=".gen."))
        subprocess.run(
            [sys.executable, Path(__file__).with_name("gen_edges.py"), "--vpfbuild", vpfbuild,
             "--out", scratch, "--mb", str(megabytes), "--seed", "42",
             "--order", order],
            check=True, stdout=subprocess.DEVNULL)
        if not (folder / "edx").exists():
            os.replace(scratch, folder)
    return folder / "edg"


def c_walk(walk: Path, path: Path) -> tuple[float, int]:
    done = subprocess.run([walk, path, "COORDINATES"], check=True, capture_output=True, text=True)
    seconds, _rows, elements = done.stdout.split()
    return float(seconds), int(elements)


def python_column(path: Path) -> tuple[float, int]:
    start = time.perf_counter()
    with vpftable.open(path) as edges:
        column = edges.column("COORDINATES")
    seconds = time.perf_counter() - start
    elements = sum(len(points) for points in column)
    del column  # freed outside the timing
    return seconds, elements


def python_rows(path: Path) -> float:
    start = time.perf_counter()
    with vpftable.open(path) as edges:
        for _row in edges:
            pass
    return time.perf_counter() - start


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("sizes", nargs="*", type=int, default=[100])
    parser.add_argument("--vpfbuild", type=Path, required=True)
    parser.add_argument("--walk", type=Path, required=True)
    options = parser.parse_args()
    runs = int(os.environ.get("RUNS", "5"))
    root = Path(os.environ.get("VPFBENCH", Path(os.environ.get("TMPDIR", "/tmp")) / "vpftable-bench"))
    summary = []
    for megabytes in options.sizes:
        for order in "LM":
            path = table(options.vpfbuild, root, megabytes, order)
            c_walk(options.walk, path), python_column(path)  # warm-up
            c_times, py_times, ratios = [], [], []
            for _ in range(runs):
                c_seconds, c_elements = c_walk(options.walk, path)
                py_seconds, py_elements = python_column(path)
                if c_elements != py_elements:
                    raise SystemExit(f"{path}: {py_elements} coordinates, the C walk {c_elements}")
                c_times.append(c_seconds)
                py_times.append(py_seconds)
                ratios.append(py_seconds / c_seconds)
            row_times = [python_rows(path) for _ in range(max(1, runs // 2))]
            with vpftable.open(path) as edges:
                rows = len(edges)
            name = f"e{megabytes}{order}"
            ratio = statistics.median(ratios)
            row_seconds = statistics.median(row_times)
            print(f"{name}: {rows} rows, {c_elements} coordinates")
            print(f"  C row walk (read_next_row + extract_field)  {statistics.median(c_times):.3f} s")
            print(f"  table.column('COORDINATES')                 {statistics.median(py_times):.3f} s"
                  f"  ratio {ratio:.2f}x")
            print(f"  for row in table (Row objects)              {row_seconds:.3f} s"
                  f"  {row_seconds / rows * 1e6:.2f} us a row")
            summary.append(f"{name}:{ratio:.2f}x/{row_seconds:.2f}s")
    print("column/C-walk ratio and row iteration:", " ".join(summary))


if __name__ == "__main__":
    main()
