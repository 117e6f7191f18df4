"""The sample database's every class written into one GeoPackage through
the feature cursor, as the exporter does, alone and with a thread and a
part per class: the standard's checklist, valid geometries, each class's
features, the same rows both ways, the descriptions of coded values."""

import os
import sqlite3
import subprocess

import pytest

pytest.importorskip("shapely")

import gpkg_checklist

TOOL = os.environ.get("GPKG_FROM_DATABASE", "")
DATABASE = os.environ.get("SAMPLE_DATABASE", "")
if not TOOL or not DATABASE:
    pytest.skip("GPKG_FROM_DATABASE and SAMPLE_DATABASE are not set", allow_module_level=True)


def export(path, *options):
    run = subprocess.run([TOOL, "--last-change", "2026-12-30T17:19:15.000Z", *options, DATABASE,
                          str(path)], capture_output=True, text=True,
                         check=False)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    return [line.split() for line in run.stdout.splitlines()]


@pytest.fixture(scope="module")
def exported(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sample")
    alone, parts = folder / "alone.gpkg", folder / "parts.gpkg"
    return export(alone, "--decode"), alone, export(parts, "--decode", "--parts"), parts


def test_every_class_meets_the_checklist_with_valid_geometries(exported):
    classes, path, _, _ = exported
    assert gpkg_checklist.check(str(path)) == []
    db = sqlite3.connect(str(path))
    for identifier, table, count in classes:
        rows = db.execute(f'SELECT fid, geom FROM "{table}"').fetchall()
        assert len(rows) == int(count) > 0, identifier
        for fid, data in rows:
            geometry = gpkg_checklist.Blob(data).geometry()
            assert geometry.is_valid and not geometry.is_empty, f"{identifier} {fid}"
    # The classes whose names repeat are qualified, the others not.
    tables = {identifier: table for identifier, table, _ in classes}
    assert tables["REGION/hydro/LAKEA"] == "LAKEA"
    assert tables["overview/PLACES/TOWNP"] == "overview_PLACES_TOWNP"


def test_a_part_per_class_gives_the_same_rows(exported):
    classes, alone, parallel, parts = exported
    assert parallel == classes
    assert gpkg_checklist.contents(str(parts)) == gpkg_checklist.contents(str(alone))
    assert gpkg_checklist.check(str(parts)) == []


def test_coded_values_have_their_descriptions(exported):
    _, path, _, _ = exported
    db = sqlite3.connect(str(path))
    described = 0
    for (table,) in db.execute("SELECT table_name FROM gpkg_contents"):
        columns = [r[1] for r in db.execute(f'PRAGMA table_info("{table}")')]
        for column in columns:
            if column.endswith("_DESCRIPTION"):
                described += db.execute(f'SELECT count("{column}") FROM "{table}"').fetchone()[0]
    assert described > 0
