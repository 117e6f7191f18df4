"""The package used as its users use it, for mypy --strict to check
against the package's types (test_typing.py runs it; CI too)."""

from __future__ import annotations

from typing import Any, Optional

import vpftable


def table_usage(path: str) -> tuple[int, Optional[tuple[float, ...]], list[str]]:
    with vpftable.open(path, geometry="COORDINATES", on_damage="skip") as table:
        last: vpftable.Row = table[-1]
        some: list[vpftable.Row] = table[1:3]
        names = [column.name for column in table.columns if not column.is_coordinate]
        collection: dict[str, Any] = table.__geo_interface__
        assert collection["type"] == "FeatureCollection" and some
        return last.number, table.extent("COORDINATES"), names


def database_usage(path: str) -> list[tuple[int, Optional[str]]]:
    found: list[tuple[int, Optional[str]]] = []
    with vpftable.open_database(path) as db:
        library: vpftable.Library = db.libraries["region"]
        for coverage in library.coverages.values():
            for feature_class in coverage.feature_classes.values():
                if feature_class.type == "complex":
                    continue
                features = feature_class.features(bbox=(8.0, 49.0, 10.0, 51.0), decode=True)
                for feature in features:
                    geometry = feature.geometry
                    found.append((feature.id, geometry.type if geometry is not None else None))
    return found
