"""The Python module's feature iteration timed against the C feature walk;
run by bench/python_features.sh.

On the database bench/gen_coverage.cpp writes (8 x 8 tiles of 20 x 20
cells, 32 positions an edge; generated once into $VPFBENCH), for each of
its classes LANDA (cells with a hole) and LAKEA (the holes), runs
alternate: the C walk (bench/feature_walk.c: every feature assembled by
the cursor; timed inside the program), then the database opened and
every Feature made by FeatureClass.features(), timed in this process.
Prints the median of each side and the median of the pairwise ratios."""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import vpftable


def database(generator: Path, root: Path) -> Path:
    folder = root / "coverage8x20x32"
    if not (folder / "dht").exists():
        root.mkdir(parents=True, exist_ok=True)
        scratch = Path(tempfile.mkdtemp(dir=root, prefix=".gen."))
        subprocess.run([generator, "--out", scratch, "--tiles", "8", "--cells", "20",
                        "--vertices", "32"], check=True, stdout=subprocess.DEVNULL)
        if not (folder / "dht").exists():
            os.replace(scratch, folder)
    return folder


def c_walk(walk: Path, path: Path, name: str) -> tuple[float, int]:
    done = subprocess.run([walk, path, "HYDRO", name], check=True, capture_output=True, text=True)
    seconds, features, _positions = done.stdout.split()
    return float(seconds), int(features)


def python_walk(path: Path, name: str) -> tuple[float, int]:
    start = time.perf_counter()
    with vpftable.open_database(path) as db:
        feature_class = db.libraries["GRID"].coverages["HYDRO"].feature_classes[name]
        count = sum(1 for _feature in feature_class.features())
    return time.perf_counter() - start, count


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--generator", type=Path, required=True)
    parser.add_argument("--walk", type=Path, required=True)
    options = parser.parse_args()
    runs = int(os.environ.get("RUNS", "5"))
    root = Path(
        os.environ.get("VPFBENCH", Path(os.environ.get("TMPDIR", "/tmp")) / "vpftable-bench")
    )
    path = database(options.generator, root)
    summary = []
    for name in ("LANDA", "LAKEA"):
        c_walk(options.walk, path, name), python_walk(path, name)  # warm-up
        c_times, py_times, ratios = [], [], []
        for _ in range(runs):
            c_seconds, c_count = c_walk(options.walk, path, name)
            py_seconds, py_count = python_walk(path, name)
            if c_count != py_count:
                raise SystemExit(f"{name}: {py_count} features, the C walk {c_count}")
            c_times.append(c_seconds)
            py_times.append(py_seconds)
            ratios.append(py_seconds / c_seconds)
        ratio = statistics.median(ratios)
        print(f"{name}: {c_count} features")
        print(f"  C feature walk            {statistics.median(c_times):.3f} s")
        print(f"  FeatureClass.features()   {statistics.median(py_times):.3f} s  ratio {ratio:.2f}x")
        summary.append(f"{name}:{ratio:.2f}x")
    print("features/C-walk ratio:", " ".join(summary))


if __name__ == "__main__":
    main()
