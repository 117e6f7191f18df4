"""A small database made byte by byte: the header tables of each level
written as table files by the table builder, independent of the library's
writer and of the database layer.

- DHT and LAT at the top; LAT names the libraries FLAT (directory "flat"),
  GONE (no directory) and "../up" (a name that would lead out of the tree);
- flat/: LHT, GRT (geographic decimal degrees, WGS 84), CAT with one
  coverage "places" of level 0;
- flat/places/: FCS relating TOWNP.PFT to END, the feature table of three
  towns, and END, which has no row 9 for the second town.
"""

from __future__ import annotations

from pathlib import Path
from typing import Any, Sequence

from table_bytes import Bytes, write_table

Column = tuple[str, str, int]  # name, type letter, count (-1 variable)


def table(
    directory: Path,
    name: str,
    description: str,
    columns: Sequence[Column],
    rows: Sequence[Sequence[Any]],
    value_tables: dict[str, str] | None = None,
) -> Path:
    """A table of 'I', 'S', 'F', 'T' and one-position 'C' columns (texts
    of a fixed count padded with blanks, or of a variable count), least
    significant byte first."""
    value_tables = value_tables or {}
    definitions = "".join(
        f"{column}={kind},{'*' if count < 0 else count},{'P' if column == 'ID' else 'N'},"
        f"{column.title()},{value_tables.get(column, '-')},-,-,:"
        for column, kind, count in columns
    )
    header = f"L;{description};-;{definitions};"
    encoded = []
    for row in rows:
        b = Bytes()
        for (_, kind, count), value in zip(columns, row):
            if kind == "I":
                b.i32(value)
            elif kind == "S":
                b.i16(value)
            elif kind == "F":
                b.f32(value)
            elif kind == "C":
                b.f32(*value)
            elif count < 0:
                b.i32(len(value)).text(value)
            else:
                b.text(value.ljust(count)[:count])
        encoded.append(bytes(b.data))
    directory.mkdir(parents=True, exist_ok=True)
    return write_table(directory, name, header, encoded)


def make_database(root: Path) -> Path:
    table(
        root, "dht", "Database Header Table",
        [("ID", "I", 1), ("VPF_VERSION", "T", 10), ("DATABASE_NAME", "T", 8),
         ("DATABASE_DESC", "T", 100)],
        [(1, "2228-D", "BYTEDB", "A database made byte by byte")],
    )
    table(
        root, "lat", "Library Attribute Table",
        [("ID", "I", 1), ("LIBRARY_NAME", "T", 8), ("XMIN", "F", 1), ("YMIN", "F", 1),
         ("XMAX", "F", 1), ("YMAX", "F", 1)],
        [(1, "FLAT", -1.5, -2.5, 1.5, 2.5), (2, "GONE", 0, 0, 1, 1), (3, "../up", 0, 0, 1, 1)],
    )
    library = root / "flat"
    table(
        library, "lht", "Library Header Table",
        [("ID", "I", 1), ("LIBRARY_NAME", "T", 8), ("DESCRIPTION", "T", 100)],
        [(1, "FLAT", "Untiled library")],
    )
    table(
        library, "grt", "Geographic Reference Table",
        [("ID", "I", 1), ("DATA_TYPE", "T", 3), ("UNITS", "T", 3), ("ELLIPSOID", "T", 15),
         ("GEO_DATUM_CODE", "T", 3)],
        [(1, "GEO", "DEC", "WGS 84", "WGE")],
    )
    table(
        library, "cat", "Coverage Attribute Table",
        [("ID", "I", 1), ("COVERAGE_NAME", "T", 8), ("DESCRIPTION", "T", 50), ("LEVEL", "S", 1)],
        [(1, "places", "Places", 0)],
    )
    coverage = library / "places"
    key_columns = [("ID", "I", 1), ("FEATURE_CLASS", "T", 8), ("TABLE1", "T", 12),
                   ("TABLE1_KEY", "T", 16), ("TABLE2", "T", 12), ("TABLE2_KEY", "T", 16)]
    table(
        coverage, "fcs", "Feature Class Schema", key_columns,
        [(1, "TOWNP", "TOWNP.PFT", "END_ID", "END", "ID"),
         (2, "TOWNP", "END", "ID", "TOWNP.PFT", "END_ID")],
    )
    table(
        coverage, "townp.pft", "Towns",
        [("ID", "I", 1), ("NAM", "T", -1), ("F_CODE", "T", 5), ("END_ID", "I", 1)],
        [(1, "Northtown", "AL020", 1), (2, "Southtown", "AL020", 9), (3, "Midtown", "AL020", 3)],
        value_tables={"F_CODE": "char.vdt"},
    )
    table(
        coverage, "end", "Entity nodes", [("ID", "I", 1), ("COORDINATE", "C", 1)],
        [(1, (0.5, 1.5)), (2, (1, 2)), (3, (-1, 2.5))],
    )
    return root
