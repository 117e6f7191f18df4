"""A database's tree: the byte-made database, and the sample database's
tiled library."""

from __future__ import annotations

from pathlib import Path

import pytest

import vpftable
from database_bytes import make_database

SAMPLES = Path(__file__).resolve().parents[2] / "samples"


@pytest.fixture
def database(tmp_path: Path) -> Path:
    return make_database(tmp_path / "db")


def test_the_tree_of_a_database(database):
    with vpftable.open_database(database) as db:
        assert (db.name, db.description, db.vpf_version) == (
            "BYTEDB", "A database made byte by byte", "2228-D")
        assert db.path == str(database)
        # Libraries that could not be read stay in LAT's list, not usable.
        assert list(db.libraries) == ["FLAT", "GONE", "../up"]
        assert [library.usable for library in db.libraries.values()] == [True, False, False]
        assert db.libraries["../up"].coverages == {}
        library = db.libraries["flat"]
        assert library is db.libraries["FLAT"] and "Flat" in db.libraries
        assert (library.name, library.description) == ("FLAT", "Untiled library")
        assert library.extent == (-1.5, -2.5, 1.5, 2.5)
        assert library.coordinate_system == "EPSG:4326"
        assert library.tiles == [] and library.usable
        coverage = library.coverages["PLACES"]
        assert (coverage.name, coverage.description, coverage.level, coverage.tiled) == (
            "places", "Places", 0, False)
        towns = coverage.feature_classes["townp"]
        assert (towns.name, towns.type, len(towns), towns.description) == (
            "TOWNP", "point", 3, "Towns")
        assert (towns.feature_table, towns.primitive_tables, towns.join_table) == (
            "TOWNP.PFT", ["END"], None)
        assert [a.name for a in towns.attributes] == ["ID", "NAM", "F_CODE", "END_ID"]
        assert towns.attributes[1] == vpftable.Attribute("NAM", "T", None, "Nam", None)
        assert towns.attributes[2].value_table == "char.vdt" and towns.attributes[2].count == 5
    assert db.closed
    db.close()


def test_a_library_missing_or_leading_out_is_damage_not_a_failure(database):
    with vpftable.open_database(database) as db:
        reasons = " / ".join(f"{d.path}: {d.reason}" for d in db.damage)
    assert "GONE" in reasons and "../up" in reasons
    assert all(isinstance(d, vpftable.Damage) for d in db.damage)


def test_a_library_or_a_coverage_opened_alone(database):
    with vpftable.open_database(database / "flat") as db:
        assert db.name is None and list(db.libraries) == ["FLAT"]
        assert list(db.libraries["flat"].coverages) == ["places"]
    with vpftable.open_database(database / "flat" / "places") as db:
        (library,) = db.libraries.values()
        (coverage,) = library.coverages.values()
        assert list(coverage.feature_classes) == ["TOWNP"]


@pytest.mark.parametrize(
    "where, error",
    [("missing", FileNotFoundError), ("empty", vpftable.NotADatabaseError), ("file", OSError)],
)
def test_paths_that_are_no_database(tmp_path, where, error):
    (tmp_path / "empty").mkdir()
    (tmp_path / "file").write_bytes(b"")
    with pytest.raises(error) as raised:
        vpftable.open_database(tmp_path / where)
    assert str(tmp_path / where) in str(raised.value)


def test_the_sample_databases_tiles_and_joins():
    with vpftable.open_database(SAMPLES / "db") as db:
        region = db.libraries["region"]
        assert [(tile.id, tile.name, tile.path) for tile in region.tiles] == [
            (1, "S\\W", "S/W"), (2, "S\\E", "S/E"), (3, "N\\W", "N/W"), (4, "N\\E", "N/E")]
        assert region.tiles[0].extent == (8.0, 49.0, 9.0, 50.0)
        roads = region.coverages["trans"].feature_classes["roadl"]
        assert (roads.type, roads.join_table, len(roads)) == ("line", "ROADL.LJT", 3)
        assert region.coverages["trans"].tiled
        types = {
            fc.type
            for library in db.libraries.values()
            for coverage in library.coverages.values()
            for fc in coverage.feature_classes.values()
        }
        assert types == {"point", "line", "area", "text"}
        assert db.damage == []
