"""Reading a database: its libraries, coverages, tiles and feature classes,
as the database layer finds them when it is opened."""

from __future__ import annotations

import errno
import os
from collections.abc import Iterator, Mapping
from dataclasses import dataclass, field
from typing import Any, NamedTuple, Optional, TypeVar, Union

from . import _vpftable
from ._errors import NotADatabaseError
from ._features import Feature, Where, checked_damage_choice, read_features

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Extent = tuple[float, float, float, float]

#: the feature class types by their letters
_CLASS_TYPES = {"P": "point", "L": "line", "A": "area", "T": "text", "C": "complex"}

# The database layer's statuses of a failed open (vpfdb.h).
_NOT_FOUND, _NOT_VPF, _REFUSED, _NO_MEMORY = 1, 2, 3, 5

Named = TypeVar("Named", "Library", "Coverage", "FeatureClass")


class Names(Mapping[str, Named]):
    """Items by name, in the order the database lists them; a name is
    looked up without regard to case, as the database layer matches names.

    >>> database = vpftable.open_database("samples/db")
    >>> list(database.libraries), database.libraries["region"].name
    (['REGION', 'overview'], 'REGION')
    """

    __slots__ = ("_items", "_by_name")

    def __init__(self, items: list[Named]) -> None:
        self._items: dict[str, Named] = {item.name: item for item in items}
        self._by_name: dict[str, Named] = {}
        for item in items:
            self._by_name.setdefault(item.name.casefold(), item)

    def __getitem__(self, name: str) -> Named:
        if not isinstance(name, str):
            raise KeyError(name)
        try:
            return self._by_name[name.casefold()]
        except KeyError:
            raise KeyError(name) from None

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and name.casefold() in self._by_name

    def __iter__(self) -> Iterator[str]:
        return iter(self._items)

    def __len__(self) -> int:
        return len(self._items)

    def __repr__(self) -> str:
        return f"Names({list(self._items)!r})"


class Damage(NamedTuple):
    """Damage the database layer met while reading the tree: the table or
    directory, the row concerned (0 for none) and what is wrong.  The rest
    of the tree stays usable.

    >>> vpftable.open_database("samples/db").damage
    []
    """

    path: Optional[str]
    row: int
    reason: Optional[str]


class Tile(NamedTuple):
    """A tile of a tiled library, from its tile reference coverage.

    >>> vpftable.open_database("samples/db").libraries["region"].tiles[0]
    Tile(id=1, name='S\\\\W', path='S/W', face_id=2, extent=(8.0, 49.0, 9.0, 50.0))
    """

    id: int
    name: Optional[str]  #: as stored, with its backslashes
    path: Optional[str]  #: the directory below a coverage; None when refused
    face_id: Optional[int]
    extent: Optional[Extent]  #: (xmin, ymin, xmax, ymax) of its face


@dataclass(frozen=True)
class Attribute:
    """A column of a feature class's feature table.

    >>> roads = vpftable.open_database("samples/db").libraries["region"]
    >>> roads.coverages["trans"].feature_classes["roadl"].attributes[1]
    Attribute(name='F_CODE', type='T', count=5, description='Feature Code', value_table='CHAR.VDT')
    """

    name: str
    type: str  #: the type letter: T I S F R D C Z B Y K X
    count: Optional[int]  #: elements per value; None for a variable count
    description: Optional[str]
    value_table: Optional[str]  #: the value description table that decodes it


@dataclass(frozen=True, repr=False)
class FeatureClass:
    """A feature class of a coverage: its feature table, the primitive
    tables its features are made of, and the join table between them.
    ``len()`` is its number of features.

    >>> roads = vpftable.open_database("samples/db").libraries["region"]
    >>> roadl = roads.coverages["trans"].feature_classes["ROADL"]
    >>> roadl.type, len(roadl), roadl.feature_table, roadl.join_table, roadl.primitive_tables
    ('line', 3, 'ROADL.LFT', 'ROADL.LJT', ['EDG'])
    """

    name: str  #: upper case
    type: Optional[str]  #: 'point', 'line', 'area', 'text', 'complex'; None unknown
    description: Optional[str]
    attributes: list[Attribute]
    feature_table: Optional[str]
    primitive_tables: list[str]
    join_table: Optional[str]
    #: the feature table's rows; None when it could not be read
    feature_count: Optional[int]
    #: False when its relations or its feature table failed
    usable: bool
    _reader: Any = field(default=None, compare=False)
    _at: tuple[int, int, int] = field(default=(0, 0, 0), compare=False)
    _tiles: Mapping[int, Tile] = field(default_factory=dict, compare=False)

    def __len__(self) -> int:
        return self.feature_count or 0

    def features(
        self,
        bbox: Optional[tuple[float, float, float, float]] = None,
        where: Optional[Where] = None,
        decode: bool = False,
        on_damage: str = "raise",
    ) -> Iterator[Feature]:
        """The class's features in feature-table order, assembled from
        the primitives: those whose geometry's box meets ``bbox`` (xmin,
        ymin, xmax, ymax; tiles outside it are not read), and whose
        columns equal every value of ``where`` ({"F_CODE": "AP030"}).
        ``decode=True`` gives coded values as the descriptions of the
        coverage's value description tables.  A feature that cannot be
        assembled raises DamagedFeatureError (``on_damage="raise"``), is
        left out (``"skip"``), or left out with a TableWarning
        (``"warn"``).  ValueError for a complex class or a condition on a
        column the class does not have.

        >>> db = vpftable.open_database("samples/db")
        >>> roads = db.libraries["region"].coverages["trans"].feature_classes["roadl"]
        >>> [road.properties["NAM"] for road in roads.features(bbox=(9, 49, 10, 51))]
        ['Lake Road', 'Lake Road']
        >>> [road.properties["RST"] for road in roads.features(decode=True)][:1]
        ['Hard/Paved']
        """
        checked_damage_choice(on_damage)
        if self._reader is None or not self._reader.is_open:
            raise ValueError("the database is closed")
        return read_features(
            self._reader, self._at, self.name, self._tiles, bbox, where, decode, on_damage
        )

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """Every feature as a Feature of a GeoJSON-like FeatureCollection.

        >>> db = vpftable.open_database("samples/db")
        >>> towns = db.libraries["overview"].coverages["places"].feature_classes["townp"]
        >>> [f["properties"]["NAM"] for f in towns.__geo_interface__["features"]]
        ['Lakeside', 'Crossways', 'Eastend']
        """
        return {
            "type": "FeatureCollection",
            "features": [feature.__geo_interface__ for feature in self.features()],
        }

    def __repr__(self) -> str:
        return f"<vpftable.FeatureClass {self.name} ({self.type}) of {len(self)} features>"


@dataclass(frozen=True, repr=False)
class Coverage:
    """A coverage of a library, and its feature classes by name.

    >>> region = vpftable.open_database("samples/db").libraries["region"]
    >>> hydro = region.coverages["HYDRO"]
    >>> hydro.name, hydro.level, hydro.tiled, list(hydro.feature_classes)
    ('hydro', 3, True, ['LAKEA', 'ISLANDA'])
    """

    name: str  #: as the coverage attribute table gives it
    description: Optional[str]
    level: Optional[int]  #: topology level 0 to 3; None unknown
    tiled: bool  #: whether its primitives are in tile directories
    path: Optional[str]
    feature_classes: Names[FeatureClass]
    usable: bool

    def __repr__(self) -> str:
        return f"<vpftable.Coverage {self.name} of {len(self.feature_classes)} feature classes>"


@dataclass(frozen=True, repr=False)
class Library:
    """A library of a database: its extent, coordinate system, tiles and
    coverages by name.

    >>> region = vpftable.open_database("samples/db").libraries["REGION"]
    >>> region.extent, region.coordinate_system, len(region.tiles), list(region.coverages)
    ((8.0, 49.0, 10.0, 51.0), 'EPSG:4326', 4, ['tileref', 'libref', 'hydro', 'trans', 'pop'])
    """

    name: str
    description: Optional[str]
    extent: Optional[Extent]  #: (xmin, ymin, xmax, ymax); None when not given
    coordinate_system: Optional[str]  #: "EPSG:4326" or the reference table's codes
    path: Optional[str]
    tiles: list[Tile]  #: none in an untiled library
    coverages: Names[Coverage]
    usable: bool

    def __repr__(self) -> str:
        return f"<vpftable.Library {self.name} of {len(self.coverages)} coverages>"


class Database:
    """An open database; use :func:`open_database`.  Its tree is read
    whole when it is opened: the header tables and the feature tables'
    headers, not their rows.

    >>> with vpftable.open_database("samples/db") as database:
    ...     print(database.name, database.description)
    VPFSAMPL vpftable sample database: a lake, roads, towns and place names
    """

    def __init__(self, reader: _vpftable.Database, path: str) -> None:
        self._reader = reader
        tree = reader.tree()
        self._path = path
        self._name: Optional[str] = tree["name"]
        self._description: Optional[str] = tree["description"]
        self._vpf_version: Optional[str] = tree["vpf_version"]
        self._libraries = Names(
            [_library(library, reader, at) for at, library in enumerate(tree["libraries"])]
        )
        self._damage = [Damage(*found) for found in tree["damage"]]

    @property
    def path(self) -> str:
        """The path the database was opened with.

        >>> vpftable.open_database("samples/db").path
        'samples/db'
        """
        return self._path

    @property
    def name(self) -> Optional[str]:
        """The database's name from its header; None for a library or a
        coverage opened alone.

        >>> vpftable.open_database("samples/db").name
        'VPFSAMPL'
        """
        return self._name

    @property
    def description(self) -> Optional[str]:
        """The database's description from its header, or None.

        >>> vpftable.open_database("samples/db").description
        'vpftable sample database: a lake, roads, towns and place names'
        """
        return self._description

    @property
    def vpf_version(self) -> Optional[str]:
        """The format's version the header names, or None.

        >>> vpftable.open_database("samples/db").vpf_version
        '2228-D'
        """
        return self._vpf_version

    @property
    def libraries(self) -> Names[Library]:
        """The libraries by name, without regard to case; one when a
        library or a coverage was opened.

        >>> vpftable.open_database("samples/db").libraries["overview"].coverages["places"]
        <vpftable.Coverage PLACES of 2 feature classes>
        """
        return self._libraries

    @property
    def damage(self) -> list[Damage]:
        """What the database layer found damaged, in the order met; the
        rest of the tree stays usable.

        >>> vpftable.open_database("samples/db/region/hydro").damage[0].reason
        'feature class LAKEA: names table FAC, which is not there'
        """
        return self._damage

    def close(self) -> None:
        """Closes the database; closing again does nothing.

        >>> database = vpftable.open_database("samples/db")
        >>> database.close(); database.closed
        True
        """
        self._reader.close()

    @property
    def closed(self) -> bool:
        """Whether the database is closed."""
        return not self._reader.is_open

    def __enter__(self) -> Database:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed " if self.closed else ""
        return (
            f"<{state}vpftable.Database {self._name!r} of {len(self._libraries)} libraries"
            f" from {self._path!r}>"
        )


def _class(
    tree: dict[str, Any], reader: Any, at: tuple[int, int, int], tiles: dict[int, Tile]
) -> FeatureClass:
    return FeatureClass(
        name=tree["name"] or "",
        type=_CLASS_TYPES.get(tree["type"]),
        description=tree["description"],
        attributes=[Attribute(*attribute) for attribute in tree["attributes"]],
        feature_table=tree["feature_table"],
        primitive_tables=tree["primitive_tables"],
        join_table=tree["join_table"],
        feature_count=tree["feature_count"],
        usable=tree["usable"],
        _reader=reader,
        _at=at,
        _tiles=tiles,
    )


def _coverage(
    tree: dict[str, Any], reader: Any, at: tuple[int, int], tiles: dict[int, Tile]
) -> Coverage:
    classes = [
        _class(feature_class, reader, (*at, n), tiles)
        for n, feature_class in enumerate(tree["classes"])
    ]
    return Coverage(
        name=tree["name"] or "",
        description=tree["description"],
        level=tree["level"],
        tiled=tree["tiled"],
        path=tree["path"],
        feature_classes=Names(classes),
        usable=tree["usable"],
    )


def _library(tree: dict[str, Any], reader: Any, at: int) -> Library:
    tiles = [Tile(*tile) for tile in tree["tiles"]]
    by_id = {tile.id: tile for tile in tiles}
    coverages = [
        _coverage(coverage, reader, (at, n), by_id) for n, coverage in enumerate(tree["coverages"])
    ]
    return Library(
        name=tree["name"] or "",
        description=tree["description"],
        extent=tree["extent"],
        coordinate_system=tree["coordinate_system"],
        path=tree["path"],
        tiles=tiles,
        coverages=Names(coverages),
        usable=tree["usable"],
    )


def _open_error(status: int, path: str, message: str) -> Exception:
    if status == _NOT_FOUND:
        return FileNotFoundError(errno.ENOENT, message, path)
    if status == _NO_MEMORY:
        return MemoryError(message)
    if status == _REFUSED:
        return PermissionError(errno.EACCES, message, path)
    if status == _NOT_VPF:
        return NotADatabaseError(path, message)
    return OSError(errno.EIO, message, path)


def open_database(path: PathLike) -> Database:
    """Opens a database, a library or a coverage directory, and reads its
    tree: libraries, coverages, tiles and feature classes, with every name
    matched without regard to case.  Damage inside the tree is listed in
    ``damage``, and the rest stays usable.

    A path that cannot be opened raises FileNotFoundError, or
    NotADatabaseError (an OSError) for a directory that is none of a
    database, a library or a coverage.

    >>> with vpftable.open_database("samples/db") as database:
    ...     print(database, list(database.libraries))
    <vpftable.Database 'VPFSAMPL' of 2 libraries from 'samples/db'> ['REGION', 'overview']
    """
    name = os.fsdecode(path)
    reader, status, message = _vpftable.Database.open(os.fsencode(path))
    if reader is None:
        raise _open_error(status, name, message)
    try:
        return Database(reader, name)
    except BaseException:
        reader.close()
        raise
