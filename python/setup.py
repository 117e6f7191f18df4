"""Builds the extension vpftable._vpftable with the table library's own
sources compiled into it (the C++ sources under tablelib/ and dblib/ and
the platform layer), so that it needs no installed libvpftable.  The
metadata is in pyproject.toml; the version is the C library's, from
CMakeLists.txt."""

import os
import re
import sys
from pathlib import Path

from setuptools import setup

try:
    import numpy
    from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
except ImportError as missing:
    # Named with the interpreter that lacks them: most often another
    # python3 first on the PATH, which does not see Debian's packages.
    sys.exit(
        f"vpftable is built with pybind11 and NumPy, and the interpreter {sys.executable} "
        f"(Python {sys.version.split()[0]} of {sys.base_prefix}) cannot import "
        f"{missing.name or 'them'}. Install the Debian packages python3-pybind11 "
        "pybind11-dev python3-numpy python3-dev, which Debian's /usr/bin/python3 sees, and "
        "make the venv with it: /usr/bin/python3 -m venv --system-site-packages .venv, then "
        ".venv/bin/pip install --no-build-isolation ./python"
    )

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def library_version() -> tuple[str, str, str]:
    project = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(vpftable\s+VERSION\s+(\d+)\.(\d+)\.(\d+)", project)
    if found is None:
        sys.exit("no project version in CMakeLists.txt")
    return found.group(1), found.group(2), found.group(3)


def version_header(version: tuple[str, str, str]) -> Path:
    """vpftable_version.h, made from its template as CMake's configure_file
    makes it."""
    text = (ROOT / "tablelib" / "vpftable_version.h.in").read_text()
    for name, value in zip(("MAJOR", "MINOR", "PATCH"), version):
        text = text.replace(f"@PROJECT_VERSION_{name}@", value)
    text = text.replace("@PROJECT_VERSION@", ".".join(version))
    directory = HERE / "build" / "generated"
    directory.mkdir(parents=True, exist_ok=True)
    header = directory / "vpftable_version.h"
    if not header.exists() or header.read_text() != text:
        header.write_text(text)
    return directory


def relative(path: Path) -> str:
    """Setuptools takes sources by paths relative to this directory."""
    return os.path.relpath(path, HERE).replace(os.sep, "/")


version = library_version()
library_sources = sorted(relative(p) for p in (ROOT / "tablelib").rglob("*.cpp"))
platform_sources = [relative(ROOT / "platform" / name) for name in ("platform.cpp", "memory.cpp")]
database_sources = sorted(
    relative(p)
    for layer in ("database", "topology", "features")
    for p in (ROOT / "dblib" / layer).glob("*.cpp")
)
module_sources = sorted(relative(p) for p in (HERE / "src").glob("*.cpp"))

link_args = []
if sys.platform.startswith("linux"):
    link_args.append(f"-Wl,--version-script={HERE / 'src' / 'exports.map'}")

extension = Pybind11Extension(
    "vpftable._vpftable",
    module_sources + library_sources + database_sources + platform_sources,
    include_dirs=[
        str(ROOT / "tablelib" / "include"),
        str(ROOT / "dblib" / "include"),
        str(ROOT / "dblib"),
        str(ROOT / "dblib" / "topology"),
        str(ROOT / "dblib" / "features"),
        str(version_header(version)),
        str(ROOT / "tablelib"),
        str(ROOT / "platform"),
        numpy.get_include(),
    ],
    extra_link_args=link_args,
    cxx_std=20,
)

# The library's thirty-odd sources are compiled side by side; the
# VPFTABLE_BUILD_JOBS environment variable caps the jobs (default: one per
# processor).
ParallelCompile("VPFTABLE_BUILD_JOBS").install()

setup(version=".".join(version), ext_modules=[extension], cmdclass={"build_ext": build_ext})
