"""mypy --strict on a user's code of the package (typed_usage.py), which
also runs."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

import typed_usage
import vpftable

HERE = Path(__file__).resolve().parent
SAMPLES = HERE.parents[1] / "samples"


def test_the_usage_runs():
    number, extent, names = typed_usage.table_usage(str(SAMPLES / "edg"))
    assert number == 12 and extent is not None and names[0] == "ID"
    assert len(typed_usage.database_usage(str(SAMPLES / "db"))) > 5


def test_mypy_strict_passes_on_the_usage():
    pytest.importorskip("mypy")
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir=/dev/null",
         str(HERE / "typed_usage.py")],
        capture_output=True, text=True, cwd=HERE,
        env=_environment(),
    )
    assert done.returncode == 0, done.stdout + done.stderr


def _environment() -> dict[str, str]:
    """The package where this run imports it from: mypy finds an installed
    one itself, and one in a build tree through MYPYPATH (which must not
    name site-packages)."""
    where = Path(vpftable.__file__).resolve().parents[1]
    if "site-packages" in where.parts:
        return dict(os.environ)
    return {**os.environ, "MYPYPATH": str(where)}
