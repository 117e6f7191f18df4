"""Tables read from several Python threads at once against the same work
done in turn on one thread; run by bench/python_threads.sh.

The work on one table: open it, read its coordinate column whole
(table.column("COORDINATES")) and iterate every row as a Row, close it.
Eight tables (copies of the generated edge table of bench/gen_edges.py,
half of each byte order) are worked once in turn on one thread, then by
eight threads at once, one table each; runs alternate, and the medians
of each side and of the pairwise ratios (one thread's time over eight
threads') are printed."""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import vpftable

THREADS = 8


def generated(vpfbuild: Path, root: Path, megabytes: int, order: str) -> Path:
    """The edge table e<MB><order> of bench/gen_edges.py (seed 42), made
    once into root, as bench/python_column.py names and caches it."""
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
    return folder


def tables(vpfbuild: Path, root: Path, megabytes: int, into: Path) -> list[Path]:
    """Eight tables of their own files, four of each byte order."""
    paths = []
    for n in range(THREADS):
        source = generated(vpfbuild, root, megabytes, "LM"[n % 2])
        folder = into / f"t{n}"
        shutil.copytree(source, folder)
        paths.append(folder / "edg")
    return paths


def work(path: Path) -> int:
    with vpftable.open(path) as edges:
        points = sum(len(line) for line in edges.column("COORDINATES"))
        rows = sum(1 for _row in edges)
    return points + rows


def in_turn(paths: list[Path]) -> float:
    start = time.perf_counter()
    for path in paths:
        work(path)
    return time.perf_counter() - start


def at_once(paths: list[Path]) -> float:
    with ThreadPoolExecutor(max_workers=THREADS) as pool:
        start = time.perf_counter()
        list(pool.map(work, paths))
        return time.perf_counter() - start


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("megabytes", nargs="?", type=int, default=20)
    parser.add_argument("--vpfbuild", type=Path, required=True)
    options = parser.parse_args()
    runs = int(os.environ.get("RUNS", "5"))
    root = Path(os.environ.get("VPFBENCH", Path(os.environ.get("TMPDIR", "/tmp")) / "vpftable-bench"))
    with tempfile.TemporaryDirectory(dir=root if root.exists() else None) as scratch:
        paths = tables(options.vpfbuild, root, options.megabytes, Path(scratch))
        assert len({work(path) for path in paths[::2]}) == 1
        at_once(paths), in_turn(paths)  # warm-up
        one, eight, ratios = [], [], []
        for _ in range(runs):
            one.append(in_turn(paths))
            eight.append(at_once(paths))
            ratios.append(one[-1] / eight[-1])
    print(f"{THREADS} tables of {options.megabytes} MB: one thread {statistics.median(one):.3f} s, "
          f"{THREADS} threads {statistics.median(eight):.3f} s, "
          f"{statistics.median(ratios):.2f} times faster "
          f"(ratios {min(ratios):.2f} to {max(ratios):.2f}, {runs} runs)")


if __name__ == "__main__":
    main()
