#!/usr/bin/env python3
"""Writes a generated edge table DIR/edg and its index DIR/edx for the
benchmarks: the eight columns of an edge table (ID, START_NODE, END_NODE,
four key triplets of every size code, COORDINATES=C,*), 2 to 200
coordinates a row (about 39 on average) along a random walk in degrees,
rows until the table has about MB megabytes; the same table for the same
seed.  The rows are written as text and built by vpfbuild.

    bench/gen_edges.py --vpfbuild PATH --out DIR --mb MB [--seed S] [--order L|M]
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

DEFINITION = """{order};Generated Edge Table;-;\\
ID=I,1,P,Row Identifier,-,-,-,:\\
START_NODE=I,1,N,Start Node,-,-,-,:\\
END_NODE=I,1,N,End Node,-,-,-,:\\
RIGHT_FACE=K,1,N,Right Face,-,-,-,:\\
LEFT_FACE=K,1,N,Left Face,-,-,-,:\\
RIGHT_EDGE=K,1,N,Right Edge,-,-,-,:\\
LEFT_EDGE=K,1,N,Left Edge,-,-,-,:\\
COORDINATES=C,*,N,Coordinates,-,-,-,:;
"""

ID_WIDTHS = (0, 1, 2, 4)  # stored bytes of each 2-bit size code
ID_LIMITS = (0, 255, 65535, 2**31 - 1)


def as_float32(value: float) -> float:
    return struct.unpack("<f", struct.pack("<f", value))[0]


def key(rng: random.Random) -> tuple[str, int]:
    """A key triplet of random size codes, and the bytes it is stored in."""
    codes = [rng.randrange(4) for _ in range(3)]
    ids = [rng.randint(1, ID_LIMITS[c]) if c else 0 for c in codes]
    byte = codes[0] << 6 | codes[1] << 4 | codes[2] << 2
    return f"0x{byte:02X}:{ids[0]},{ids[1]},{ids[2]}", 1 + sum(ID_WIDTHS[c] for c in codes)


def coordinate_count(rng: random.Random) -> int:
    """2 to 200, most short, about 39 on average."""
    return min(200, 2 + int(rng.expovariate(1 / 37)))


def rows(rng: random.Random, megabytes: float):
    budget = int(megabytes * 1024 * 1024)
    written, row = 0, 0
    x, y = rng.uniform(-170, 170), rng.uniform(-80, 80)
    while written < budget:
        row += 1
        keys = [key(rng) for _ in range(4)]
        count = coordinate_count(rng)
        points = []
        for _ in range(count):
            x = max(-180.0, min(180.0, x + rng.uniform(-0.01, 0.01)))
            y = max(-90.0, min(90.0, y + rng.uniform(-0.01, 0.01)))
            points.append(f"{as_float32(x)!r} {as_float32(y)!r}")
        nodes = rng.randint(1, 2 * row), rng.randint(1, 2 * row)
        fields = [str(row), str(nodes[0]), str(nodes[1])] + [k for k, _ in keys]
        fields.append(";".join(points))
        written += 12 + sum(size for _, size in keys) + 4 + 8 * count + 8  # and its index entry
        yield "|".join(fields) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vpfbuild", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--mb", type=float, required=True)
    parser.add_argument("--seed", type=int, default=42)
    parser.add_argument("--order", choices=("L", "M"), default="L")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    options.out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        definition = Path(scratch, "edg.def")
        definition.write_text(DEFINITION.format(order=options.order))
        source = Path(scratch, "edg.rows")
        with source.open("w") as text:
            text.writelines(rows(rng, options.mb))
        subprocess.run([options.vpfbuild, definition, source, options.out / "edg"], check=True)
    size = os.path.getsize(options.out / "edg")
    print(f"{options.out / 'edg'}: {size} bytes ({options.order})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
