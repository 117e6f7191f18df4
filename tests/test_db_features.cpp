// Features of the sample database and of damaged copies of it, through
// the feature cursor: every kind of class, selections, and damage
// reported feature by feature while the others still come.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dump/geometry_wkt.h"
#include "dump/output_sink.h"
#include "vpfdb.h"
#include "vpffeature.h"

namespace {

const std::string sample_db = std::string(VPF_SOURCE_DIR) + "/samples/db";

std::string wkt_of(const vpf_geometry &geometry) {
    // The WKT writer needs a FILE, so the text goes through a temporary file that vanishes when it
    // is closed.
    FILE *file = std::tmpfile();
    {
        // The inner scope ends the output object before the file is measured and read back.
        dump::output out(file);
        dump::write_geometry_wkt(out, geometry);
    }
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    // At the end of the file ftell gives its length, so the string has room for the whole text
    // before the read.
    std::string text(size_t(std::ftell(file)), '\0');
    // Going back to the start is also what C requires between writing a stream and reading it.
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

struct listed {
    std::vector<std::string> features;  // "ID tile WKT"
    std::vector<std::string> damage;    // "CLASS ID: reason"
};

listed features_of(vpfdb *db, const char *library, const char *coverage, const char *name,
                   const vpfdb_selection *selection = nullptr) {
    // An ASSERT cannot be used in a function that returns a value, so each failure here is an
    // EXPECT followed by an early return of what has been gathered, which is an empty list.
    listed out;
    const vpfdb_library *lib = vpfdb_find_library(db, library);
    // Each lookup runs only if the one before it found something, so a wrong library name ends as
    // a null class and one failed expectation.
    const vpfdb_coverage *cov = lib ? vpfdb_find_coverage(lib, coverage) : nullptr;
    const vpfdb_feature_class *cls = cov ? vpfdb_find_class(cov, name) : nullptr;
    EXPECT_NE(cls, nullptr) << library << "/" << coverage << "/" << name;
    if (cls == nullptr) return out;
    vpfdb_features *cursor = nullptr;
    const vpfdb_status opened = vpfdb_features_open(db, cls, selection, &cursor);
    EXPECT_EQ(opened, VPFDB_OK) << vpfdb_error_message(db);
    if (opened != VPFDB_OK) return out;
    const vpfdb_feature *feature = nullptr;
    // The end of the walk is VPFDB_OK with a null feature, so both the status and the pointer are
    // tested.
    while (vpfdb_features_next(cursor, &feature) == VPFDB_OK && feature != nullptr) {
        // The values are copied into a string at once, so the list does not depend on the feature
        // or the cursor afterwards. The first line of TOWNP becomes "1 1 POINT (8.9 49.3)": id,
        // tile, geometry.
        std::string line = std::to_string(feature->id) + " " + std::to_string(feature->tile_id) +
                           " " + wkt_of(feature->geometry);
        // Text is added in quotes only where the feature has some, as in PLACET; the other
        // classes' lines end with the geometry.
        if (feature->text != nullptr) line += " \"" + std::string(feature->text) + "\"";
        out.features.push_back(line);
    }
    // Damage is asked of the cursor after the walk, when the rows have been tried, and before the
    // close, which ends the cursor.
    for (int32_t i = 0; i < vpfdb_features_damage_count(cursor); ++i) {
        const vpfdb_feature_damage *d = vpfdb_features_damage_at(cursor, i);
        out.damage.push_back(std::string(d->class_name) + " " + std::to_string(d->id) + ": " +
                             d->reason);
    }
    vpfdb_features_close(cursor);
    return out;
}

struct opened_db {
    vpfdb *db = nullptr;
    explicit opened_db(const std::string &path) {
        // A failed open is recorded but does not stop the test, since a constructor cannot return
        // early with an ASSERT.
        EXPECT_EQ(vpfdb_open(path.c_str(), &db), VPFDB_OK) << path;
    }
    // Runs also when an ASSERT leaves the test early.
    ~opened_db() { vpfdb_close(db); }
};

struct class_case {
    const char *library, *coverage, *name;
    // Expected lines in the form that features_of builds, in the order of the walk.
    std::vector<std::string> features;
};

// Every kind of class: areas with holes in tiles, the tile grid, lines
// through a join table across a tile line, points on entity nodes in
// tiles, texts, and an untiled library whose names are upper case with
// version suffixes.
TEST(DbFeatures, EveryKindOfClassOfTheSampleDatabase) {
    // The lines are compared as exact text, so the start and direction of a ring count too:
    // ISLANDA is the hole of LAKEA walked the other way from the same corner. Tile 0 marks
    // features that lie in no tile. Road 1 ends in tile 3 at 9 50.5, where road 2 begins in tile
    // 4.
    const std::vector<class_case> cases = {
        {"REGION",
         "HYDRO",
         "LAKEA",
         {"1 1 POLYGON ((8.2 49.2, 8.5 49.15, 8.8 49.2, 8.8 49.8, 8.5 49.85, 8.2 49.8, 8.2 49.2), "
          "(8.4 49.4, 8.45 49.6, 8.6 49.6, 8.6 49.4, 8.4 49.4))"}},
        {"REGION",
         "HYDRO",
         "ISLANDA",
         {"1 1 POLYGON ((8.4 49.4, 8.6 49.4, 8.6 49.6, 8.45 49.6, 8.4 49.4))"}},
        {"REGION",
         "TILEREF",
         "TILEREF",
         {"1 0 POLYGON ((9 49, 9 50, 8 50, 8 49, 9 49))",
          "2 0 POLYGON ((10 49, 10 50, 9 50, 9 49, 10 49))",
          "3 0 POLYGON ((9 50, 9 51, 8 51, 8 50, 9 50))",
          "4 0 POLYGON ((10 50, 10 51, 9 51, 9 50, 10 50))"}},
        {"REGION",
         "TRANS",
         "ROADL",
         {"1 3 LINESTRING (8.1 50.5, 8.3 50.45, 8.5 50.5, 9 50.5)",
          "2 4 LINESTRING (9 50.5, 9.5 50.6, 9.9 50.5)",
          "3 3 LINESTRING (8.5 50.5, 8.55 50.7, 8.5 50.9)"}},
        {"REGION",
         "POP",
         "TOWNP",
         {"1 1 POINT (8.9 49.3)", "2 3 POINT (8.52 50.52)", "3 4 POINT (9.9 50.45)"}},
        {"OVERVIEW",
         "PLACES",
         "PLACET",
         {"1 0 LINESTRING (8.3 49.5, 8.7 49.5) \"Clearwater Lake\"",
          "2 0 POINT (8.85 49.25) \"Lakeside\"",
          "3 0 LINESTRING (8.45 50.55, 8.65 50.55) \"Crossways\""}},
    };
    opened_db sample(sample_db);
    for (const class_case &c : cases) {
        SCOPED_TRACE(std::string(c.library) + "/" + c.coverage + "/" + c.name);
        const listed found = features_of(sample.db, c.library, c.coverage, c.name);
        EXPECT_EQ(found.features, c.features);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(found.damage.empty()) << found.damage.front();
    }
}

// The ids of the features whose geometry's box meets box.
std::vector<int32_t> brute_force(vpfdb *db, const vpfdb_feature_class *cls, vpfdb_extent box) {
    std::vector<int32_t> ids;
    vpfdb_features *cursor = nullptr;
    // With no selection the cursor gives all features, and the box is tested here without the
    // library's help.
    EXPECT_EQ(vpfdb_features_open(db, cls, nullptr, &cursor), VPFDB_OK);
    const vpfdb_feature *f = nullptr;
    while (vpfdb_features_next(cursor, &f) == VPFDB_OK && f != nullptr) {
        const vpf_geometry &g = f->geometry;
        // The box starts as the first position and grows from there, so it needs a geometry with
        // at least one position. Starting from zeros would stretch it to the origin.
        vpfdb_extent b{g.coords[0], g.coords[1], g.coords[0], g.coords[1]};
        for (int32_t i = 0; i < g.position_count; ++i) {
            // Positions lie one after another with dimensions numbers each; x and y come first and
            // a third number is passed over.
            const double *p = g.coords + size_t(i) * size_t(g.dimensions);
            b = {std::min(b.xmin, p[0]), std::min(b.ymin, p[1]), std::max(b.xmax, p[0]),
                 std::max(b.ymax, p[1])};
        }
        // The boxes miss each other only if one lies strictly beyond the other, so touching counts
        // as meeting. For the box that is the single point 8.5 50.5, road 3 has xmin 8.5 and ymin
        // 50.5, neither comparison is strict, and the road is taken.
        if (!(b.xmax < box.xmin || box.xmax < b.xmin || b.ymax < box.ymin || box.ymax < b.ymin))
            ids.push_back(f->id);
    }
    vpfdb_features_close(cursor);
    return ids;
}

std::vector<int32_t> selected(vpfdb *db, const vpfdb_feature_class *cls,
                              const vpfdb_selection &selection) {
    // Gives ids alone, in the order of the cursor, to be compared with brute_force or a written
    // list.
    std::vector<int32_t> ids;
    vpfdb_features *cursor = nullptr;
    EXPECT_EQ(vpfdb_features_open(db, cls, &selection, &cursor), VPFDB_OK)
        << vpfdb_error_message(db);
    const vpfdb_feature *f = nullptr;
    while (vpfdb_features_next(cursor, &f) == VPFDB_OK && f != nullptr) ids.push_back(f->id);
    vpfdb_features_close(cursor);
    return ids;
}

const vpfdb_feature_class *class_of(vpfdb *db, const char *library, const char *coverage,
                                    const char *name) {
    const vpfdb_library *lib = vpfdb_find_library(db, library);
    const vpfdb_coverage *cov = lib ? vpfdb_find_coverage(lib, coverage) : nullptr;
    // Null if any of the three names is not found; the tests check it before they open a cursor.
    return cov ? vpfdb_find_class(cov, name) : nullptr;
}

TEST(DbFeatures, ABoundingBoxSelectsWhatABruteForceSelects) {
    opened_db sample(sample_db);
    // The second box covers the whole tile grid and the last lies outside it. The fourth is a
    // single point. The fifth lies inside the hole of the lake, where the lake's box meets it
    // though its area does not: LAKEA must still be selected, as a selection compares boxes and
    // not shapes.
    const std::vector<vpfdb_extent> boxes = {{8.8, 49.2, 9.95, 50.5},    {8, 49, 10, 51},
                                             {9.2, 49.1, 9.8, 49.9},     {8.5, 50.5, 8.5, 50.5},
                                             {8.41, 49.41, 8.42, 49.42}, {7, 48, 7.5, 48.5}};
    const std::vector<std::vector<const char *>> classes = {{"REGION", "POP", "TOWNP"},
                                                            {"REGION", "TRANS", "ROADL"},
                                                            {"REGION", "HYDRO", "LAKEA"},
                                                            {"REGION", "TILEREF", "TILEREF"},
                                                            {"OVERVIEW", "PLACES", "PLACET"}};
    for (const auto &names : classes) {
        const vpfdb_feature_class *cls = class_of(sample.db, names[0], names[1], names[2]);
        ASSERT_NE(cls, nullptr);
        for (const vpfdb_extent &box : boxes) {
            SCOPED_TRACE(std::string(names[2]) + " " + std::to_string(box.xmin) + " " +
                         std::to_string(box.ymin));
            // Starts with all fields zero, so no condition and no run of rows is asked for besides
            // the box.
            vpfdb_selection selection{};
            selection.has_bbox = 1;
            selection.bbox = box;
            // Comparing the vectors also demands the same order, so a selection must not change
            // the order of the walk.
            EXPECT_EQ(selected(sample.db, cls, selection), brute_force(sample.db, cls, box));
        }
    }
}

TEST(DbFeatures, AttributeEqualitiesMustAllHold) {
    opened_db sample(sample_db);
    const vpfdb_feature_class *towns = class_of(sample.db, "REGION", "POP", "TOWNP");
    const vpfdb_feature_class *roads = class_of(sample.db, "REGION", "TRANS", "ROADL");
    ASSERT_NE(towns, nullptr);
    ASSERT_NE(roads, nullptr);
    // The conditions are taken by value because the selection holds just a pointer to them; they
    // live until selected has returned, when its cursor is closed.
    const auto where = [&](const vpfdb_feature_class *cls, std::vector<vpfdb_condition> all) {
        vpfdb_selection selection{};
        selection.conditions = all.data();
        selection.condition_count = int32_t(all.size());
        return selected(sample.db, cls, selection);
    };
    EXPECT_EQ(where(towns, {{"NAM", "Lakeside"}}), std::vector<int32_t>{1});
    // The attribute name matches in lower case, and the text 800 is compared as a value of the
    // column's integer type.
    EXPECT_EQ(where(towns, {{"pop", "800"}}), std::vector<int32_t>{2});
    // Each condition holds for a town, the first for town 1 and the second for town 2, but no town
    // meets both.
    EXPECT_EQ(where(towns, {{"NAM", "Lakeside"}, {"POP", "800"}}), std::vector<int32_t>{});
    EXPECT_EQ(where(roads, {{"NAM", "Lake Road"}}), (std::vector<int32_t>{1, 2}));
    // The name alone gives roads 1 and 2; the tile leaves road 2.
    EXPECT_EQ(where(roads, {{"NAM", "Lake Road"}, {"TILE_ID", "4"}}), std::vector<int32_t>{2});

    // Refused at the open, with the reason.
    const std::vector<std::pair<vpfdb_condition, std::string>> refused = {
        {{"NAME", "Lakeside"},
         "TOWNP.PFT has no attribute NAME; its attributes are ID, NAM, POP, END_ID, TILE_ID"},
        {{"POP", "many"}, "attribute POP: \"many\" is not a value of type I"},
        {{"POP", ""}, "attribute POP: \"\" is not a value of type I"},
    };
    for (const auto &[condition, reason] : refused) {
        vpfdb_selection selection{};
        // One condition is passed as an array of length one, pointing into the list of cases,
        // which outlives the call.
        selection.conditions = &condition;
        selection.condition_count = 1;
        vpfdb_features *cursor = nullptr;
        EXPECT_EQ(vpfdb_features_open(sample.db, towns, &selection, &cursor), VPFDB_BAD_ARGUMENT);
        // A refused open gives no cursor, so there is nothing to close.
        EXPECT_EQ(cursor, nullptr);
        // The whole message is compared, including the list of attributes in the order of the
        // table's columns.
        EXPECT_EQ(vpfdb_error_message(sample.db), reason);
    }
}

// A tile whose node table is gone: its town is reported with the reason
// and skipped, the others still come.
TEST(DbFeatures, AFeatureOfAMissingTileIsReportedAndSkipped) {
    // The process id keeps test runs at the same time apart. The damage is done to a copy, so the
    // sample stays whole for the other tests.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("vpf-features-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(copy);
    std::filesystem::copy(sample_db, copy, std::filesystem::copy_options::recursive);
    // Directory n/w is tile 3, which holds town 2, and n/e is tile 4, which holds road 2.
    std::filesystem::remove(copy / "region/pop/n/w/end");
    std::filesystem::remove(copy / "region/trans/n/e/edg");
    {
        // The inner scope closes the database before its files are removed.
        opened_db damaged(copy.string());
        listed towns = features_of(damaged.db, "REGION", "POP", "TOWNP");
        EXPECT_EQ(towns.features,
                  (std::vector<std::string>{"1 1 POINT (8.9 49.3)", "3 4 POINT (9.9 50.45)"}));
        ASSERT_EQ(towns.damage.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(towns.damage[0].rfind("TOWNP 2: ", 0), 0u) << towns.damage[0];
        EXPECT_NE(towns.damage[0].find("END"), std::string::npos) << towns.damage[0];

        listed roads = features_of(damaged.db, "REGION", "TRANS", "ROADL");
        // Roads 1 and 3 lie in tile 3, whose edge table is untouched.
        EXPECT_EQ(roads.features.size(), 2u);
        ASSERT_EQ(roads.damage.size(), 1u);
        EXPECT_EQ(roads.damage[0].rfind("ROADL 2: ", 0), 0u) << roads.damage[0];
    }
    std::filesystem::remove_all(copy);
}

// The join table's third row moved from road 2 to road 1: road 1's edges
// then lie in two tiles, and chain across the tile line into one line.
TEST(DbFeatures, ALineWhoseEdgesLieInTwoTilesIsOneLine) {
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("vpf-join-" + std::to_string(getpid()));
    std::filesystem::remove_all(copy);
    std::filesystem::copy(sample_db, copy, std::filesystem::copy_options::recursive);
    {
        // Fixed rows of 14 bytes (ID, LFT_ID, EDG_ID as I, TILE_ID as S)
        // after the header; LFT_ID 4 bytes into the third.
        const std::filesystem::path join = copy / "region/trans/roadl.ljt";
        // The table has four rows, so they begin 56 bytes before the end of the file, whatever the
        // length of the header.
        const auto rows_start = std::filesystem::file_size(join) - 4 * 14;
        FILE *file = std::fopen(join.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        // The third row starts 28 bytes into the rows and its LFT_ID 4 bytes later, which is 24
        // bytes before the end of the file.
        std::fseek(file, long(rows_start + 2 * 14 + 4), SEEK_SET);
        // One byte is enough, as the integer is stored with its low byte first and its other bytes
        // are zero: 02 00 00 00 becomes 01 00 00 00.
        std::fputc(1, file);
        // Closed before the database is opened, so the changed byte has reached the file.
        std::fclose(file);
        opened_db moved(copy.string());
        const listed roads = features_of(moved.db, "REGION", "TRANS", "ROADL");
        // The point 9 50.5, shared by the edges of both tiles, appears once in the chained line.
        // The tile reported is 3, though the line runs on into tile 4.
        EXPECT_EQ(roads.features,
                  (std::vector<std::string>{
                      "1 3 LINESTRING (8.1 50.5, 8.3 50.45, 8.5 50.5, 9 50.5, 9.5 50.6, 9.9 50.5)",
                      "3 3 LINESTRING (8.5 50.5, 8.55 50.7, 8.5 50.9)"}));
        // Road 2 has lost its one join row. It is reported as damage and not given with an empty
        // geometry.
        EXPECT_EQ(roads.damage, std::vector<std::string>{"ROADL 2: no row of ROADL.LJT names it"});
    }
    std::filesystem::remove_all(copy);
}

// A class's walk cut into runs of rows: the cursors of the runs give every
// feature and every fault of the whole walk once, in the same order.
TEST(DbFeatures, CursorsOfRunsOfRowsShareTheWalkOut) {
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("vpf-row-runs-" + std::to_string(getpid()));
    std::filesystem::remove_all(copy);
    std::filesystem::copy(sample_db, copy, std::filesystem::copy_options::recursive);
    // Without this table town 2 is damaged, so the runs have a fault to share out as well as
    // features.
    std::filesystem::remove(copy / "region/pop/n/w/end");
    {
        opened_db damaged(copy.string());
        const std::vector<std::vector<const char *>> classes = {
            {"POP", "TOWNP"}, {"TRANS", "ROADL"}, {"HYDRO", "LAKEA"}};
        for (const std::vector<const char *> &names : classes) {
            SCOPED_TRACE(names[1]);
            const listed whole = features_of(damaged.db, "REGION", names[0], names[1]);
            // A run of one puts each row in a cursor of its own; a run of two starts at rows 1 and
            // 3.
            for (const int32_t run : {1, 2}) {
                listed cut;
                // The runs reach past the last row on purpose: there are three towns, so the run
                // of two from row 3 has one row left, and the run of one from row 4 has none. Such
                // a run must open without an error and give nothing.
                for (int32_t first = 1; first <= 4; first += run) {
                    vpfdb_selection selection{};
                    selection.first_row = first;
                    selection.row_count = run;
                    const listed part =
                        features_of(damaged.db, "REGION", names[0], names[1], &selection);
                    cut.features.insert(cut.features.end(), part.features.begin(),
                                        part.features.end());
                    cut.damage.insert(cut.damage.end(), part.damage.begin(), part.damage.end());
                }
                // The parts are joined in the order of the rows, so a row given twice, left out or
                // moved would make the lists differ.
                EXPECT_EQ(cut.features, whole.features) << run;
                EXPECT_EQ(cut.damage, whole.damage) << run;
            }
        }
    }
    std::filesystem::remove_all(copy);
}

}  // namespace
