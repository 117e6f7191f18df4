#!/usr/bin/env python3
"""vpfinfo --json read back by Python's json: exactly the documented keys at
every level, of the documented types, with the sample database's facts; and
null where a product leaves an item out.

usage: check_vpfinfo.py VPFINFO SAMPLE_DATABASE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

DATABASE = {"name", "description", "vpf_version", "path"}
LIBRARY = {"name", "description", "extent", "coordinate_system", "tiles", "coverages"}
TILE = {"id", "name", "extent"}
COVERAGE = {"name", "description", "level", "tiled", "feature_classes"}
CLASS = {"name", "type", "description", "feature_table", "primitive_tables", "join_table",
         "features", "attributes"}
ATTRIBUTE = {"name", "type", "value_table"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def text_or_null(value):
    return value is None or isinstance(value, str)


def extent_or_null(value):
    return value is None or (isinstance(value, list) and len(value) == 4 and
                             all(isinstance(v, (int, float)) for v in value))


def check_shape(info, with_values=False):
    check(set(info) == {"database", "libraries"}, "top keys %r" % sorted(info))
    check(set(info["database"]) == DATABASE, "database keys")
    for library in info["libraries"]:
        check(set(library) == LIBRARY, "library keys %r" % sorted(library))
        check(extent_or_null(library["extent"]), "library extent")
        for tile in library["tiles"]:
            check(set(tile) == TILE and isinstance(tile["id"], int), "tile %r" % tile)
            check(extent_or_null(tile["extent"]), "tile extent")
        for coverage in library["coverages"]:
            check(set(coverage) == COVERAGE, "coverage keys %r" % sorted(coverage))
            check(coverage["level"] in (None, 0, 1, 2, 3), "level")
            check(isinstance(coverage["tiled"], bool), "tiled")
            for item in coverage["feature_classes"]:
                check(set(item) == CLASS, "class keys %r" % sorted(item))
                check(item["type"] in (None, "point", "line", "area", "text", "complex"), "type")
                check(all(isinstance(t, str) for t in item["primitive_tables"]), "primitives")
                check(text_or_null(item["join_table"]) and text_or_null(item["description"]),
                      "class texts")
                check(item["features"] is None or isinstance(item["features"], int), "features")
                for column in item["attributes"]:
                    keys = ATTRIBUTE | ({"values"} if with_values else set())
                    check(set(column) == keys, "attribute keys %r" % sorted(column))
                    check(isinstance(column["type"], str) and len(column["type"]) == 1,
                          "attribute type")


def vpfinfo(program, *args, status=0):
    done = subprocess.run([program, "--json", *args], capture_output=True, check=False)
    check(done.returncode == status, "%r: status %d: %s" % (args, done.returncode, done.stderr))
    return json.loads(done.stdout.decode("utf-8"))


def main():
    program, sample = sys.argv[1], sys.argv[2]
    info = vpfinfo(program, sample)
    check_shape(info)
    check(info["database"] == {"name": "VPFSAMPL",
                               "description": "vpftable sample database: a lake, roads, towns "
                                              "and place names",
                               "vpf_version": "2228-D", "path": sample}, "database")
    region, overview = info["libraries"]
    check(region["name"] == "REGION" and region["extent"] == [8, 49, 10, 51], "region")
    check(region["coordinate_system"] == "EPSG:4326", "coordinate system")
    check([t["name"] for t in region["tiles"]] == ["S\\W", "S\\E", "N\\W", "N\\E"], "tile names")
    check(region["tiles"][3]["extent"] == [9, 50, 10, 51], "tile extent")
    check(overview["tiles"] == [], "untiled library")
    hydro = next(c for c in region["coverages"] if c["name"] == "hydro")
    check(hydro["level"] == 3 and hydro["tiled"], "hydro")
    lake = hydro["feature_classes"][0]
    check(lake["name"] == "LAKEA" and lake["type"] == "area" and lake["features"] == 1, "lake")
    check(lake["feature_table"] == "LAKEA.AFT" and lake["primitive_tables"] == ["FAC"], "lake tables")
    check({"name": "HYC", "type": "S", "value_table": "INT.VDT"} in lake["attributes"], "lake HYC")
    roads = next(c for c in region["coverages"] if c["name"] == "trans")["feature_classes"][0]
    check(roads["join_table"] == "ROADL.LJT" and roads["type"] == "line", "roads")
    places = overview["coverages"][1]
    check([(c["name"], c["type"]) for c in places["feature_classes"]] ==
          [("TOWNP", "point"), ("PLACET", "text")], "places")

    values = vpfinfo(program, "--vdt", sample)
    check_shape(values, with_values=True)
    lake = values["libraries"][0]["coverages"][2]["feature_classes"][0]
    hyc = next(a for a in lake["attributes"] if a["name"] == "HYC")
    check(hyc["values"] == [{"value": 6, "description": "Non-Perennial/Intermittent/Fluctuating"},
                            {"value": 8, "description": "Perennial/Permanent"}], "HYC values")

    # A library opened alone: no database header, no extent; the items are null.
    library = vpfinfo(program, os.path.join(sample, "OVERVIEW"))
    check_shape(library)
    check(library["database"]["name"] is None and library["database"]["vpf_version"] is None,
          "no database header")
    check(library["libraries"][0]["extent"] is None, "no extent")

    # Without DHT, damage: still the whole object, its database items null.
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "db")
        shutil.copytree(sample, copy)
        os.remove(os.path.join(copy, "dht"))
        damaged = vpfinfo(program, copy, status=2)
        check_shape(damaged)
        check(damaged["database"]["name"] is None and len(damaged["libraries"]) == 2, "no DHT")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
