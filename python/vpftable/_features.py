"""The features of a feature class: each with its id, tile, properties
(tabdump's JSON mapping of its feature table's row) and geometry, read a
batch at a time from the database layer's cursor, which assembles them
with the GIL released."""

from __future__ import annotations

import math
import warnings
from collections.abc import Iterator, Mapping
from typing import Any, Optional, Union

from . import _vpftable
from ._errors import DamagedFeatureError, TableWarning

_FEATURES_PER_BATCH = 256
_DAMAGE_CHOICES = ("raise", "skip", "warn")

Where = Mapping[str, Union[str, int, float]]


class FeatureGeometry:
    """A feature's geometry: a Point, LineString, Polygon or their Multi
    forms, as the database layer assembles it from the primitives (outer
    rings counterclockwise, holes clockwise).  Its ``__geo_interface__`` is
    the GeoJSON-like geometry, which Shapely's ``shape`` takes.

    >>> db = vpftable.open_database("samples/db")
    >>> lake = next(db.libraries["region"].coverages["hydro"].feature_classes["lakea"].features())
    >>> lake.geometry.type, len(lake.geometry.coordinates), shapely.geometry.shape(lake.geometry).geom_type
    ('Polygon', 2, 'Polygon')
    """

    __slots__ = {"_geometry": "the GeoJSON-like dict"}

    def __init__(self, geometry: dict[str, Any]) -> None:
        self._geometry = geometry

    @property
    def type(self) -> str:
        """The GeoJSON type: 'Point', 'LineString', 'Polygon', ..."""
        return str(self._geometry["type"])

    @property
    def coordinates(self) -> Any:
        """The GeoJSON coordinates, as nested lists of floats."""
        return self._geometry["coordinates"]

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """The geometry as GeoJSON has it."""
        return self._geometry

    def __repr__(self) -> str:
        return f"<FeatureGeometry {self.type}>"


class Feature(Mapping[str, Any]):
    """One feature: a GeoJSON-like Feature mapping (``type``, ``id``,
    ``geometry``, ``properties``) with its parts as attributes.  The
    properties are the feature table's columns but ID, mapped as tabdump's
    JSON maps them (coded values as their descriptions with
    ``decode=True``); a text feature's string is ``text``, and the
    property ``text`` of its ``__geo_interface__``.

    >>> db = vpftable.open_database("samples/db")
    >>> town = next(db.libraries["overview"].coverages["places"].feature_classes["townp"].features())
    >>> town.id, town.tile, town.properties["NAM"], town["geometry"]["type"]
    (1, None, 'Lakeside', 'Point')
    """

    __slots__ = {
        "id": "the feature table's ID",
        "tile": "the Tile the feature lies in; None in an untiled coverage",
        "properties": "the feature table's columns but ID, by name",
        "geometry": "a FeatureGeometry, or None for a feature without one",
        "text": "a text feature's string; None for other features",
        "_geometry": "the GeoJSON-like geometry dict, or None",
    }

    def __init__(
        self,
        id: int,
        tile: Any,
        properties: dict[str, Any],
        geometry: Optional[dict[str, Any]],
        text: Optional[str],
    ) -> None:
        self.id = id
        self.tile = tile
        self.properties = properties
        self._geometry = geometry
        self.geometry = FeatureGeometry(geometry) if geometry is not None else None
        self.text = text

    @property
    def __geo_interface__(self) -> dict[str, Any]:
        """The feature as a GeoJSON-like Feature."""
        properties = self.properties
        if self.text is not None:
            properties = {**properties, "text": self.text}
        return {
            "type": "Feature",
            "id": self.id,
            "geometry": self._geometry,
            "properties": properties,
        }

    def __getitem__(self, name: str) -> Any:
        return self.__geo_interface__[name]

    def __iter__(self) -> Iterator[str]:
        return iter(("type", "id", "geometry", "properties"))

    def __len__(self) -> int:
        return 4

    def __repr__(self) -> str:
        kind = self.geometry.type if self.geometry is not None else "no geometry"
        return f"<vpftable.Feature {self.id} ({kind})>"


def _condition_text(name: str, value: Any) -> str:
    if isinstance(value, bool) or not isinstance(value, (str, int, float)):
        raise TypeError(f"where {name}: a str, int or float, not {type(value).__name__}")
    if isinstance(value, float):
        if not math.isfinite(value):
            raise ValueError(f"where {name}: {value!r} is no value a column holds")
        return repr(value)
    return str(value)


def checked_damage_choice(choice: str) -> str:
    if choice not in _DAMAGE_CHOICES:
        raise ValueError(f"on_damage is 'raise', 'skip' or 'warn', not {choice!r}")
    return choice


def read_features(
    reader: _vpftable.Database,
    at: tuple[int, int, int],
    class_name: str,
    tiles: Mapping[int, Any],
    bbox: Optional[tuple[float, float, float, float]],
    where: Optional[Where],
    decode: bool,
    on_damage: str,
) -> Iterator[Feature]:
    """The features the cursor gives; damage raised, skipped or warned
    of where the cursor met it."""
    checked_damage_choice(on_damage)
    conditions = [(name, _condition_text(name, value)) for name, value in (where or {}).items()]
    box = None if bbox is None else tuple(float(side) for side in bbox)
    try:
        cursor = reader.features(at[0], at[1], at[2], box, conditions, decode)
    except RuntimeError as failure:
        raise OSError(str(failure)) from None
    return _walk(cursor, class_name, tiles, on_damage)


def _walk(
    cursor: _vpftable.FeatureCursor, class_name: str, tiles: Mapping[int, Any], on_damage: str
) -> Iterator[Feature]:
    try:
        over = False
        while not over:
            batch, damage, over = cursor.next(_FEATURES_PER_BATCH)
            done = 0
            for before, id, reason in damage:
                yield from (_feature(parts, tiles) for parts in batch[done:before])
                done = before
                _damaged(class_name, id, reason, on_damage)
            yield from (_feature(parts, tiles) for parts in batch[done:])
    finally:
        cursor.close()


def _feature(parts: tuple[Any, ...], tiles: Mapping[int, Any]) -> Feature:
    id, tile_id, properties, geometry, text = parts
    return Feature(id, tiles.get(tile_id), properties, geometry, text)


def _damaged(class_name: str, id: int, reason: str, on_damage: str) -> None:
    if on_damage == "raise":
        raise DamagedFeatureError(class_name, id, reason)
    if on_damage == "warn":
        warnings.warn(
            f"feature class {class_name}: feature {id} is damaged and left out ({reason})",
            TableWarning,
            stacklevel=3,
        )
