"""VPF tables (Vector Product Format, MIL-STD-2407) as Python objects,
NumPy arrays and GeoJSON-like features, on the vpftable C library.

>>> import vpftable
>>> with vpftable.open("edg") as table:
...     for row in table:
...         print(row.number, row["ID"], row.geometry)
"""

from __future__ import annotations

from . import _vpftable
from ._errors import DamagedRowError, DamagedTableError, NotATableError, TableWarning
from ._table import NULL_INT, NULL_SHORT, Row, Table, open
from ._types import Column, Geometry, Key
from ._writer import Writer, create

_vpftable.configure(Key, DamagedRowError, TableWarning)

#: the version of the C library the module is built on
library_version: str = _vpftable.library_version
__version__ = library_version

__all__ = [
    "Column",
    "DamagedRowError",
    "DamagedTableError",
    "Geometry",
    "Key",
    "NULL_INT",
    "NULL_SHORT",
    "NotATableError",
    "Row",
    "Table",
    "TableWarning",
    "Writer",
    "create",
    "library_version",
    "open",
]
