"""Feature classes' features: every class type of the sample database
(holes, tiles, joins), selection, decoding, damage in each mode, and
threads."""

from __future__ import annotations

import json
import warnings
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import vpftable
from database_bytes import make_database

shapely_geometry = pytest.importorskip("shapely.geometry")

SAMPLES = Path(__file__).resolve().parents[2] / "samples"


@pytest.fixture
def sample():
    with vpftable.open_database(SAMPLES / "db") as db:
        yield db


def classes(db, *names):
    found = {
        f"{library.name}/{coverage.name}/{fc.name}".lower(): fc
        for library in db.libraries.values()
        for coverage in library.coverages.values()
        for fc in coverage.feature_classes.values()
    }
    return [found[name.lower()] for name in names]


def test_every_class_type(sample):
    lakes, roads, towns, places = classes(
        sample, "region/hydro/lakea", "region/trans/roadl", "region/pop/townp",
        "overview/places/placet")
    (lake,) = lakes.features()
    polygon = shapely_geometry.shape(lake["geometry"])
    assert polygon.equals(shapely_geometry.shape(lake.geometry))
    assert polygon.geom_type == "Polygon" and polygon.is_valid and len(polygon.interiors) == 1
    assert polygon.exterior.is_ccw and not polygon.interiors[0].is_ccw
    outer = shapely_geometry.Polygon(polygon.exterior)
    assert polygon.area == pytest.approx(outer.area - shapely_geometry.Polygon(polygon.interiors[0]).area)
    assert lake.id == 1 and "ID" not in lake.properties
    assert lake.tile is sample.libraries["region"].tiles[0]

    road_features = list(roads.features())
    assert len(road_features) == len(roads) == 3
    assert {f.geometry.type for f in road_features} <= {"LineString", "MultiLineString"}
    assert [f.tile.id for f in road_features] == [f.properties["TILE_ID"] for f in road_features]

    assert {f.geometry.type for f in towns.features()} == {"Point"}
    texts = list(places.features())
    assert [f.text for f in texts] == ["Clearwater Lake", "Lakeside", "Crossways"]
    assert texts[0].__geo_interface__["properties"]["text"] == "Clearwater Lake"
    assert texts[0].tile is None

    collection = lakes.__geo_interface__
    assert collection["type"] == "FeatureCollection" and len(collection["features"]) == 1
    json.dumps(collection, allow_nan=False)


def test_bbox_where_and_decode(sample):
    (roads,) = classes(sample, "region/trans/roadl")
    everything = [f.id for f in roads.features()]
    east = [f.id for f in roads.features(bbox=(9.0, 49.0, 10.0, 51.0))]
    assert east and set(east) < set(everything)
    assert [f.id for f in roads.features(bbox=(20, 20, 21, 21))] == []
    lake_road = [f.id for f in roads.features(where={"NAM": "Lake Road"})]
    assert lake_road and all(
        f.properties["NAM"] == "Lake Road" for f in roads.features(where={"NAM": "Lake Road"}))
    assert [f.id for f in roads.features(where={"NAM": "Lake Road", "TILE_ID": 4})] == [
        f.id for f in roads.features() if f.properties["TILE_ID"] == 4 and f.id in lake_road]
    with pytest.raises(ValueError, match="NOWHERE"):
        roads.features(where={"NOWHERE": 1})
    with pytest.raises(TypeError):
        roads.features(where={"NAM": None})
    coded, decoded = next(roads.features()), next(roads.features(decode=True))
    assert coded.properties["RST"] == 1 and decoded.properties["RST"] == "Hard/Paved"
    assert decoded.properties["NAM"] == coded.properties["NAM"]


def test_a_damaged_feature_in_each_mode(tmp_path):
    with vpftable.open_database(make_database(tmp_path / "db")) as db:
        towns = db.libraries["flat"].coverages["places"].feature_classes["townp"]
        read = []
        with pytest.raises(vpftable.DamagedFeatureError, match="node 9") as raised:
            for town in towns.features():
                read.append(town.id)
        assert read == [1] and raised.value.id == 2 and raised.value.feature_class == "TOWNP"
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            assert [town.id for town in towns.features(on_damage="skip")] == [1, 3]
        with pytest.warns(vpftable.TableWarning, match="feature 2 is damaged"):
            assert [town.id for town in towns.features(on_damage="warn")] == [1, 3]
        with pytest.raises(ValueError):
            towns.features(on_damage="ignore")
        assert next(towns.features()).geometry.coordinates == [0.5, 1.5]


def test_features_outlive_an_early_close(sample):
    (roads,) = classes(sample, "region/trans/roadl")
    walk = roads.features()
    first = next(walk)
    sample.close()
    assert sample.closed
    assert [first.id] + [f.id for f in walk] == [f for f in range(1, len(roads) + 1)]
    with pytest.raises(ValueError, match="closed"):
        roads.features()


def test_four_threads_on_four_classes_read_what_one_thread_reads(sample):
    chosen = classes(
        sample, "region/hydro/lakea", "region/trans/roadl", "region/pop/townp",
        "overview/places/placet")

    def read(fc):
        return [f.__geo_interface__ for f in fc.features()]

    alone = [read(fc) for fc in chosen]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(25):
            assert list(pool.map(read, chosen)) == alone
