"""Table.__geo_interface__ timed against tabdump --format geojson; run by
bench/python_geojson.sh.

For each byte order, on the generated edge table of 33 MB (seed 42, about
100,000 rows), runs alternate: tabdump --format geojson to /dev/null (the wall time
of the process), then the table opened, its __geo_interface__ made and
the table closed, timed in this process (the features are freed outside
the timing).  Prints the median of each side and the median of the
pairwise ratios."""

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
             "--out", scratch, "--mb", str(megabytes), "--seed", "42", "--order", order],
            check=True, stdout=subprocess.DEVNULL)
        if not (folder / "edx").exists():
            os.replace(scratch, folder)
    return folder / "edg"


def tabdump(program: Path, path: Path) -> float:
    start = time.perf_counter()
    subprocess.run([program, "--format", "geojson", path], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def geo_interface(path: Path) -> tuple[float, int]:
    start = time.perf_counter()
    with vpftable.open(path) as edges:
        collection = edges.__geo_interface__
    seconds = time.perf_counter() - start
    count = len(collection["features"])
    del collection  # freed outside the timing
    return seconds, count


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--vpfbuild", type=Path, required=True)
    parser.add_argument("--tabdump", type=Path, required=True)
    parser.add_argument("--mb", type=int, default=33)
    options = parser.parse_args()
    runs = int(os.environ.get("RUNS", "5"))
    root = Path(
        os.environ.get("VPFBENCH", Path(os.environ.get("TMPDIR", "/tmp")) / "vpftable-bench")
    )
    summary = []
    for order in "LM":
        path = table(options.vpfbuild, root, options.mb, order)
        tabdump(options.tabdump, path), geo_interface(path)  # warm-up
        dump_times, py_times, ratios = [], [], []
        for _ in range(runs):
            dump_seconds = tabdump(options.tabdump, path)
            py_seconds, count = geo_interface(path)
            dump_times.append(dump_seconds)
            py_times.append(py_seconds)
            ratios.append(py_seconds / dump_seconds)
        name = f"e{options.mb}{order}"
        ratio = statistics.median(ratios)
        print(f"{name}: {count} features")
        print(f"  tabdump --format geojson   {statistics.median(dump_times):.3f} s")
        print(f"  table.__geo_interface__    {statistics.median(py_times):.3f} s  ratio {ratio:.2f}x")
        summary.append(f"{name}:{ratio:.2f}x")
    print("__geo_interface__/tabdump ratio:", " ".join(summary))


if __name__ == "__main__":
    main()
