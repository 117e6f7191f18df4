// A small database made byte by byte for the tests of the database layer
// and vpfinfo: a tiled library (two tiles, TILEREF with its rectangles, a
// road class through a join table with both VDTs) and an untiled one (a
// town class on entity nodes with a narrative), under any name form and
// with the byte orders mixed.
#pragma once

#include <filesystem>
#include <string>

#include "db_fixture.h"

namespace db_sample {

namespace fs = std::filesystem;
using namespace db_fixture;

// Lays out a complete sample database on disk through one call to build(). Each table is put
// together in memory and handed to writer::put(), which makes the directory it needs, so tables
// can be written in any order. The name form is given only to the writer, so it governs directory
// and file names, while names stored inside the tables are passed as spelled in build().
struct options {
    name_form form = name_form::lower;
    bool foreign_primary_naming = false;  // FCS's key columns
};

// Holds the root and the options for a whole build, so that each put() spells its path in the same
// form.
class writer {
public:
    writer(fs::path root, options o) : root_(std::move(root)), o_(o) {}

    // A directory below the root, in the name form.
    fs::path dir(std::initializer_list<std::string> parts) const {
        // An empty list leaves the root itself, which is how DHT and LAT land at the top.
        // Directories that exist already are no error, so many tables can share one.
        fs::path at = root_;
        for (const std::string &part : parts) at /= form_name(part, o_.form, true);
        fs::create_directories(at);
        return at;
    }
    std::string file(const std::string &name) const { return form_name(name, o_.form); }
    void put(const table &t, std::initializer_list<std::string> where,
             const std::string &name) const {
        t.write(dir(where), file(name));
    }

private:
    fs::path root_;
    options o_;
};

inline void build(const fs::path &root, const options &o = {}) {
    const writer w(root, o);
    const bool fk = o.foreign_primary_naming;
    w.put(dht("TESTDB", "A database for the tests"), {}, "DHT");
    w.put(lat({{"TILED", 10, 20, 12, 21}, {"flat", -1.5, -2.5, 1.5, 2.5}}).msb_first(), {}, "LAT");

    // The tiled library.
    w.put(lht("TILED", "Tiled library"), {"tiled"}, "LHT");
    w.put(grt().msb_first(), {"tiled"}, "GRT");
    w.put(cat({{"TILEREF", "Tile Reference", 3}, {"ROADS", "Roads", 1}}), {"tiled"}, "CAT");
    w.put(tileref_aft({{"N\\A", 2}, {"N\\B", 3}}), {"tiled", "tileref"}, "TILEREF.AFT");
    // The first rectangle spans the whole library and the other two split it at x = 11.
    // TILEREF.AFT refers to them by number: tile N\A has face 2, from 10 to 11, and N\B face 3,
    // from 11 to 12.
    w.put(fbr({{10, 20, 12, 21}, {10, 20, 11, 21}, {11, 20, 12, 21}}).msb_first(),
          {"tiled", "tileref"}, "FBR");
    w.put(fcs({{"TILEREF", "TILEREF.AFT", "FAC_ID", "FAC", "ID"}}, fk), {"tiled", "tileref"},
          "FCS");
    w.put(table("Faces", {{"ID", 'I'}, {"RING_PTR", 'I'}}).row({int64_t(1), int64_t(1)}),
          {"tiled", "tileref"}, "FAC");
    // Two steps lead from a road to its edge: ROADL.LFT's ID matches LFT_ID in ROADL.LJT, whose
    // EDG_ID matches ID in EDG.
    w.put(fcs({{"ROADL", "ROADL.LFT", "ID", "ROADL.LJT", "LFT_ID"},
               {"ROADL", "ROADL.LJT", "EDG_ID", "EDG", "ID"}},
              fk),
          {"tiled", "roads"}, "FCS");
    w.put(fca({{"ROADL", "L", "Roads and tracks"}}), {"tiled", "roads"}, "FCA");
    // The table name is in lower case here and in upper case in CHAR.VDT, so a lookup that
    // compares case exactly would miss one of them.
    w.put(vdt(true, {{"roadl.lft", "SURFACE", int64_t(1), "Paved"},
                     {"roadl.lft", "SURFACE", int64_t(2), "Gravel"}}),
          {"tiled", "roads"}, "INT.VDT");
    w.put(vdt(false, {{"ROADL.LFT", "F_CODE", std::string("AP030"), "Road"}}).msb_first(),
          {"tiled", "roads"}, "CHAR.VDT");
    // SURFACE is resolved through INT.VDT: High Street stores 1, Paved, and Back Lane 2, Gravel.
    w.put(table("Roads", {{"ID", 'I'},
                          {"F_CODE", 'T', 5, "CHAR.VDT"},
                          {"NAM", 'T', -1},
                          {"SURFACE", 'S', 1, "INT.VDT"},
                          {"TILE_ID", 'S'}})
              .row({int64_t(1), "AP030", "High Street", int64_t(1), int64_t(1)})
              .row({int64_t(2), "AP030", "Back Lane", int64_t(2), int64_t(2)}),
          {"tiled", "roads"}, "ROADL.LFT");
    // Both joins name edge 1, and only TILE_ID tells them apart: road 1 lies in tile 1, road 2 in
    // tile 2.
    w.put(table("Road joins", {{"ID", 'I'}, {"LFT_ID", 'I'}, {"EDG_ID", 'I'}, {"TILE_ID", 'S'}})
              .row({int64_t(1), int64_t(1), int64_t(1), int64_t(1)})
              .row({int64_t(2), int64_t(2), int64_t(1), int64_t(2)})
              .msb_first(),
          {"tiled", "roads"}, "ROADL.LJT");
    // N\A in the tile reference becomes two directory levels here, n and then a. The edge tables
    // get columns but no rows.
    for (const char *tile : {"a", "b"})
        w.put(table("Edges",
                    {{"ID", 'I'}, {"START_NODE", 'I'}, {"END_NODE", 'I'}, {"COORDINATES", 'C', -1}})
                  .msb_first(),
              {"tiled", "roads", "n", tile}, "EDG");

    // The untiled library.
    w.put(lht("FLAT", "Untiled library").msb_first(), {"flat"}, "LHT");
    w.put(grt("UTM", "M", "NAS"), {"flat"}, "GRT");
    w.put(cat({{"places", "Places", 0}}).msb_first(), {"flat"}, "CAT");
    // One step is enough here: END_ID in the towns table matches ID in END, without a join table
    // or tile number.
    w.put(fcs({{"TOWNP", "TOWNP.PFT", "END_ID", "END", "ID"}}, fk).msb_first(), {"flat", "places"},
          "FCS");
    // The narrative named in this table is the TOWNP.DOC put beside it below.
    w.put(table("Towns", {{"ID", 'I'}, {"NAM", 'T', 12}, {"END_ID", 'I'}}, "TOWNP.DOC")
              .row({int64_t(1), "Northtown", int64_t(1)})
              .row({int64_t(2), "Southtown", int64_t(2)})
              .row({int64_t(3), "Midtown", int64_t(3)}),
          {"flat", "places"}, "TOWNP.PFT");
    w.put(narrative({"Towns of the test.", "Three of them."}), {"flat", "places"}, "TOWNP.DOC");
    w.put(table("Entity nodes", {{"ID", 'I'}, {"COORDINATE", 'C', 1}}), {"flat", "places"}, "END");
}

}  // namespace db_sample
