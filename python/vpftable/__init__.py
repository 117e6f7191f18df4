"""VPF tables (Vector Product Format, MIL-STD-2407) as Python objects,
NumPy arrays and GeoJSON-like features, on the vpftable C library.

>>> import vpftable
>>> with vpftable.open("samples/edg") as edges:
...     for row in edges[1:3]:
...         print(row.number, row["ID"], row["LEFT_EDGE"], row.geometry)
1 1 Key(row=7, tile=1, external=None) <Geometry LineString of 3 points>
2 2 Key(row=1, tile=1, external=7) <Geometry LineString of 8 points>

Values follow the mapping of tabdump's JSON, in Python's types:

- 'I' and 'S' an int, 'F' and 'R' a float (floats stay Python floats);
  the null value None; several numbers a NumPy array, integers masked
  where null (``numpy.ma.MaskedArray``), floats NaN where null;
- 'T' a str decoded as ISO 8859-1, trailing blanks removed; a text of a
  fixed count that holds only blanks is None, one of a variable count
  ''; ``raw=True`` gives the stored bytes;
- 'D' the date with its trailing blanks removed, None when all blanks;
- coordinates a NumPy array of (points, 2 or 3), a tuple for a column of
  one coordinate;
- 'K' a :class:`Key`; several dates or keys a list, null elements None.

``__geo_interface__`` (a Row's Feature, a Table's FeatureCollection) is
tabdump's GeoJSON itself, in plain objects: the id from the first column
when it is one integer, the geometry of the positions whose axes are all
finite, the other columns (but 'X') as properties, with arrays as lists,
nulls and other non-finite numbers None, and key triplets as objects of
the ids they hold: ``{"row": 7, "tile": 1}``.
"""

from __future__ import annotations

from . import _vpftable
from ._database import (
    Attribute,
    Coverage,
    Damage,
    Database,
    FeatureClass,
    Library,
    Names,
    Tile,
    open_database,
)
from ._errors import (
    DamagedFeatureError,
    DamagedRowError,
    DamagedTableError,
    NotADatabaseError,
    NotATableError,
    TableWarning,
)
from ._features import Feature, FeatureGeometry
from ._table import NULL_INT, NULL_SHORT, Row, Table, open
from ._types import Column, Geometry, Key
from ._writer import Writer, create

_vpftable.configure(Key, DamagedRowError, TableWarning)

#: the version of the C library the module is built on
library_version: str = _vpftable.library_version
__version__ = library_version

__all__ = [
    "Attribute",
    "Column",
    "Coverage",
    "Damage",
    "DamagedFeatureError",
    "DamagedRowError",
    "DamagedTableError",
    "Database",
    "Feature",
    "FeatureClass",
    "FeatureGeometry",
    "Geometry",
    "Key",
    "Library",
    "NULL_INT",
    "NULL_SHORT",
    "Names",
    "NotADatabaseError",
    "NotATableError",
    "Row",
    "Table",
    "TableWarning",
    "Tile",
    "Writer",
    "create",
    "library_version",
    "open",
    "open_database",
]
