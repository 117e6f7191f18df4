// The database layer on byte-made databases: the tree in every name form
// and byte order, opened at each level, tables opened by name, values
// decoded; and hostile databases, whose damage is listed while the rest
// stays usable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db_sample.h"
#include "fixture.h"
#include "vpfdb.h"

namespace {

namespace fs = std::filesystem;
using db_fixture::name_form;

// A database object closed at the end of scope.
struct opened {
    // The status is kept and not checked here, as some tests expect the open to fail and then read
    // the error message from db.
    explicit opened(const fs::path &path) { status = vpfdb_open(path.c_str(), &db); }
    ~opened() { vpfdb_close(db); }
    // A copy would close the same database twice.
    opened(const opened &) = delete;
    opened &operator=(const opened &) = delete;

    std::string damage() const {
        std::string all;
        for (int32_t i = 0; i < vpfdb_damage_count(db); ++i) {
            const vpfdb_damage *d = vpfdb_damage_at(db, i);
            // One line for each damage, as path, row and reason. The hostile cases search this
            // text, and their reasons may span its parts: in "townp.doc: row 0: row 1: read
            // although" the path, the damage's row and the start of its reason all take part.
            all +=
                std::string(d->path) + ": row " + std::to_string(d->row) + ": " + d->reason + "\n";
        }
        return all;
    }
    vpfdb *db = nullptr;
    vpfdb_status status = VPFDB_NOT_FOUND;
};

// Making a std::string from a null pointer is undefined, so a missing value becomes a visible word
// that fails the comparison.
std::string text(const char *value) { return value != nullptr ? value : "(null)"; }

void expect_tiled_library(const vpfdb_library &library) {
    EXPECT_EQ(text(library.name), "TILED");
    EXPECT_EQ(text(library.description), "Tiled library");
    // An ASSERT leaves only this function; the calling test goes on with its next check.
    ASSERT_TRUE(library.has_extent);
    EXPECT_EQ(library.extent.xmin, 10);
    EXPECT_EQ(library.extent.ymax, 21);
    EXPECT_EQ(text(library.coordinate_system), "EPSG:4326");
    EXPECT_EQ(text(vpfdb_field_text(library.header, "product_type")), "VPFTEST");
    ASSERT_EQ(library.tile_count, 2);
    EXPECT_EQ(library.tiles[0].id, 1);
    // The name keeps the backslash stored in the database, while the path of the next tile shows
    // the same form with a slash.
    EXPECT_EQ(text(library.tiles[0].name), "N\\A");
    EXPECT_EQ(text(library.tiles[1].path), "N/B");
    // A tile's extent is the rectangle of its face in FBR; a face without one is damage, as a
    // hostile case below shows.
    ASSERT_TRUE(library.tiles[1].has_extent);
    EXPECT_EQ(library.tiles[1].extent.xmin, 11);
    EXPECT_EQ(library.tiles[1].extent.xmax, 12);
    ASSERT_EQ(library.coverage_count, 2);

    const vpfdb_coverage &tileref = *vpfdb_coverage_at(&library, 0);
    EXPECT_EQ(tileref.level, 3);
    // The coverage that describes the tiles is not tiled itself.
    EXPECT_FALSE(tileref.tiled);
    ASSERT_EQ(tileref.class_count, 1);
    EXPECT_EQ(tileref.classes[0].type, 'A');

    // Found by a lower case name, though its directory and listing may be in another form.
    const vpfdb_coverage &roads = *vpfdb_find_coverage(&library, "roads");
    EXPECT_EQ(text(roads.description), "Roads");
    EXPECT_EQ(roads.level, 1);
    EXPECT_TRUE(roads.tiled);
    ASSERT_EQ(roads.class_count, 1);
    const vpfdb_feature_class &road = roads.classes[0];
    EXPECT_EQ(text(road.name), "ROADL");
    EXPECT_EQ(road.type, 'L');
    EXPECT_EQ(text(road.description), "Roads and tracks");
    EXPECT_EQ(text(road.feature_table), "ROADL.LFT");
    EXPECT_EQ(text(road.join_table), "ROADL.LJT");
    ASSERT_EQ(road.primitive_table_count, 1);
    EXPECT_EQ(text(road.primitive_tables[0]), "EDG");
    EXPECT_EQ(text(road.primitive_key), "EDG_ID");
    EXPECT_EQ(text(road.join_feature_key), "LFT_ID");
    EXPECT_EQ(road.feature_count, 2);
    // Feature table to join table and join table to edges, each counted in both directions.
    EXPECT_EQ(road.relation_count, 4);
    EXPECT_TRUE(road.usable);
    // Guards the indexes 2 and 3 used below.
    ASSERT_EQ(road.attribute_count, 5);
    EXPECT_EQ(text(road.attributes[3].name), "SURFACE");
    EXPECT_EQ(road.attributes[3].type, 'S');
    EXPECT_EQ(text(road.attributes[3].value_table), "INT.VDT");
    // An attribute without a value table has a null here, not an empty name.
    EXPECT_EQ(road.attributes[2].value_table, nullptr);
    // Table and column names match in any case.
    EXPECT_EQ(text(vpfdb_decode_int(&roads, "roadl.lft", "surface", 2)), "Gravel");
    // A value with no description gives null, so a caller can show the number itself.
    EXPECT_EQ(vpfdb_decode_int(&roads, "ROADL.LFT", "SURFACE", 3), nullptr);
    // The version suffix of the table and the blanks that pad the value do not hinder the match.
    EXPECT_EQ(text(vpfdb_decode_text(&roads, "ROADL.LFT;1", "F_CODE", "AP030  ")), "Road");
}

void expect_flat_library(const vpfdb_library &library) {
    EXPECT_EQ(text(library.name), "flat");
    EXPECT_EQ(library.extent.xmin, -1.5);
    // No EPSG code is given here, unlike in the tiled library, but a text of parts joined by
    // slashes.
    EXPECT_EQ(text(library.coordinate_system), "UTM/M/WGS 84/NAS");
    // A library without tiles is complete: its coverages hold their primitive tables themselves.
    EXPECT_EQ(library.tile_count, 0);
    ASSERT_EQ(library.coverage_count, 1);
    const vpfdb_coverage &places = *vpfdb_coverage_at(&library, 0);
    EXPECT_EQ(places.level, 0);
    EXPECT_FALSE(places.tiled);
    const vpfdb_feature_class *town = vpfdb_find_class(&places, "townp");
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->type, 'P');
    EXPECT_EQ(text(town->description), "Towns");  // the feature table's, without FCA
    EXPECT_EQ(text(town->primitive_key), "END_ID");
    // The class has no join table, which the public structure shows as null; the key above is then
    // a column of the feature table.
    EXPECT_EQ(town->join_table, nullptr);
    EXPECT_EQ(town->feature_count, 3);
    // The rows of the narrative are joined in order, each ended by a newline, the last one too.
    EXPECT_EQ(text(town->narrative), "Towns of the test.\nThree of them.\n");
}

struct form_case {
    name_form form;
    bool foreign_primary_naming;
};

// Adds nothing to the fixture; it carries the parameter for the test below.
class DbTreeForms : public ::testing::TestWithParam<form_case> {};

TEST_P(DbTreeForms, EveryLevelReadsTheSameInEveryNameForm) {
    fixture::temp_dir dir;
    // Each form gets a database of its own, built from the same content, so the expectations do
    // not vary with the parameter.
    db_sample::build(dir.path(), {GetParam().form, GetParam().foreign_primary_naming});
    opened it(dir.path());
    ASSERT_EQ(it.status, VPFDB_OK) << vpfdb_error_message(it.db);
    // Checked before the contents, so that a table not found under some form is named in the
    // output.
    EXPECT_EQ(vpfdb_damage_count(it.db), 0) << it.damage();
    EXPECT_EQ(vpfdb_kind_of(it.db), VPFDB_DATABASE);
    EXPECT_EQ(text(vpfdb_name(it.db)), "TESTDB");
    EXPECT_EQ(text(vpfdb_description(it.db)), "A database for the tests");
    EXPECT_EQ(text(vpfdb_vpf_version(it.db)), "2228-D");
    ASSERT_EQ(vpfdb_library_count(it.db), 2);
    expect_tiled_library(*vpfdb_library_at(it.db, 0));
    // Asked for in upper case although its stored name is "flat".
    expect_flat_library(*vpfdb_find_library(it.db, "FLAT"));
}

// The ISO 9660 form is run with both settings of the second flag, and the lower and upper case
// forms with one each.
INSTANTIATE_TEST_SUITE_P(Forms, DbTreeForms,
                         ::testing::Values(form_case{name_form::lower, false},
                                           form_case{name_form::upper, true},
                                           form_case{name_form::iso9660, false},
                                           form_case{name_form::iso9660, true}));

TEST(DbTree, ALibraryOrACoverageOpensAlone) {
    fixture::temp_dir dir;
    db_sample::build(dir.path(), {name_form::iso9660, false});
    {
        // The directory of the library is opened itself, with the database around it left unread.
        opened it(dir.path() / "TILED");
        ASSERT_EQ(it.status, VPFDB_OK) << vpfdb_error_message(it.db);
        EXPECT_EQ(vpfdb_kind_of(it.db), VPFDB_LIBRARY);
        // The name of a database is kept in its own header table, which lies a level above this
        // directory.
        EXPECT_EQ(vpfdb_name(it.db), nullptr);
        ASSERT_EQ(vpfdb_library_count(it.db), 1);
        const vpfdb_library &library = *vpfdb_library_at(it.db, 0);
        EXPECT_EQ(text(library.name), "TILED");  // LHT's
        // The extent is in the database's LAT, out of reach here.
        EXPECT_FALSE(library.has_extent);
        // The tiles are still known, as their coverage lies inside the library.
        EXPECT_EQ(library.tile_count, 2);
        EXPECT_EQ(vpfdb_damage_count(it.db), 0) << it.damage();
    }
    {
        opened it(dir.path() / "TILED" / "ROADS");
        ASSERT_EQ(it.status, VPFDB_OK) << vpfdb_error_message(it.db);
        EXPECT_EQ(vpfdb_kind_of(it.db), VPFDB_COVERAGE);
        // A lone coverage is placed in a library of its own, so it is reached by the same calls as
        // in a full database.
        const vpfdb_coverage &coverage = *vpfdb_coverage_at(vpfdb_library_at(it.db, 0), 0);
        EXPECT_EQ(text(coverage.name), "ROADS");
        // The level is in the library's CAT, which is not read here; -1 says that it is not known,
        // as 0 is a real level.
        EXPECT_EQ(coverage.level, -1);
        EXPECT_FALSE(coverage.tiled);  // no TILEREF to tell its tiles
        EXPECT_EQ(coverage.class_count, 1);
        EXPECT_EQ(coverage.classes[0].feature_count, 2);
    }
    {
        // A tile's directory exists but holds no database, library or coverage, so it is told
        // apart from a path that is not there.
        opened it(dir.path() / "TILED" / "ROADS" / "N");
        EXPECT_EQ(it.status, VPFDB_NOT_VPF);
        EXPECT_NE(std::string(vpfdb_error_message(it.db)).find("no database"), std::string::npos);
    }
    {
        opened it(dir.path() / "nothing");
        EXPECT_EQ(it.status, VPFDB_NOT_FOUND);
    }
}

TEST(DbTree, TablesOpenByNameInTheCoverageOrOneOfItsTiles) {
    fixture::temp_dir dir;
    db_sample::build(dir.path(), {name_form::iso9660, false});
    opened it(dir.path());
    ASSERT_EQ(it.status, VPFDB_OK);
    const vpfdb_library *library = vpfdb_find_library(it.db, "tiled");
    const vpfdb_coverage *roads = vpfdb_find_coverage(library, "ROADS");
    vpfh_table *table = nullptr;
    ASSERT_EQ(vpfdb_open_table(it.db, roads, vpfdb_tile_by_id(library, 2), "edg", &table), VPFDB_OK)
        << vpfdb_error_message(it.db);
    // A table without rows opens like any other.
    EXPECT_EQ(vpfh_row_count(table), 0);
    // M is the code for the most significant byte first.
    EXPECT_EQ(vpfh_byte_order(table), 'M');
    // The caller owns an opened table and closes it before the pointer is used for the next one.
    vpfh_close(table);
    // With a null tile the table is looked for in the directory of the coverage.
    ASSERT_EQ(vpfdb_open_table(it.db, roads, nullptr, "roadl.ljt", &table), VPFDB_OK)
        << vpfdb_error_message(it.db);
    EXPECT_EQ(vpfh_row_count(table), 2);
    vpfh_close(table);
    ASSERT_EQ(vpfdb_open_library_table(it.db, library, "grt", &table), VPFDB_OK);
    vpfh_close(table);

    // EDG exists only in the tiles and is not searched for there unless a tile is given.
    EXPECT_EQ(vpfdb_open_table(it.db, roads, nullptr, "EDG", &table), VPFDB_NOT_FOUND);
    // The pointer still held the table closed above, so a failed open must set it to null.
    EXPECT_EQ(table, nullptr);
    EXPECT_NE(std::string(vpfdb_error_message(it.db)).find("EDG: not found"), std::string::npos);
    // A table name must be a single component and is judged before anything is looked up, hence
    // refused and not merely not found. N\A is refused too, though that tile exists.
    for (const char *bad : {"../FCS", "..", "/etc/passwd", "N\\A"})
        EXPECT_EQ(vpfdb_open_table(it.db, roads, nullptr, bad, &table), VPFDB_REFUSED) << bad;
    const char *narrative = nullptr;
    const vpfdb_coverage *places = vpfdb_coverage_at(vpfdb_find_library(it.db, "flat"), 0);
    // The name of the document works in lower case against the upper case ISO 9660 files.
    ASSERT_EQ(vpfdb_narrative(it.db, places, "townp.doc", &narrative), VPFDB_OK);
    EXPECT_EQ(text(narrative), "Towns of the test.\nThree of them.\n");
}

TEST(DbTree, MissingOptionalTablesAndExtraFilesAreNoDamage) {
    fixture::temp_dir dir;
    db_sample::build(dir.path());
    // These two tables only add descriptions, and no relation of the schema depends on them.
    fs::remove(dir.path() / "tiled" / "roads" / "fca");
    fs::remove(dir.path() / "tiled" / "roads" / "int.vdt");
    fixture::write_file(dir.path() / "readme.txt", std::string_view("not a table"));
    fs::create_directories(dir.path() / "tiled" / "roads" / "spare" / "x");
    // Its extension is that of a line feature table, but the schema does not name it, so its
    // contents must not be read as one.
    fixture::write_file(dir.path() / "tiled" / "roads" / "notes.lft", std::string_view("junk"));
    opened it(dir.path());
    ASSERT_EQ(it.status, VPFDB_OK);
    EXPECT_EQ(vpfdb_damage_count(it.db), 0) << it.damage();
    const vpfdb_coverage *roads = vpfdb_find_coverage(vpfdb_library_at(it.db, 0), "roads");
    EXPECT_EQ(text(roads->classes[0].description), "Roads");  // the feature table's now
    // Without INT.VDT the value 1 has no description; with it this gives "Paved", as a later test
    // expects.
    EXPECT_EQ(vpfdb_decode_int(roads, "ROADL.LFT", "SURFACE", 1), nullptr);
}

// A hostile change to the test database, the damage it must show, and
// what must be listed still.
struct hostile_case {
    // Also the name of the test case, shown in its output.
    const char *name;
    std::function<void(const fs::path &)> change;
    // A part of the text that opened::damage gives, not the whole of it.
    const char *reason;
    // The number of libraries that must still be listed, the damaged ones included.
    int32_t libraries;
};

void replace_table(const fs::path &file, const db_fixture::table &t) {
    fs::remove(file);
    // The table's writer takes the directory and the name apart, and the name is kept, so the new
    // table stands exactly where the old one did.
    t.write(file.parent_path(), file.filename().string());
}

const std::vector<hostile_case> &hostile_cases() {
    using namespace db_fixture;
    // Built at the first call and then shared, so test registration and the tests see the same
    // list. A damaged library stays in the listing, so the count is two except where LAT is
    // rewritten with five rows.
    static const std::vector<hostile_case> cases = {
        {"missing_library", [](const fs::path &d) { fs::remove_all(d / "flat"); },
         "library \"flat\": directory not found", 2},
        {"missing_tile_directory",
         [](const fs::path &d) { fs::remove_all(d / "tiled" / "roads" / "n" / "b"); },
         "tile 2 (N\\B): directory not found", 2},
        {"relation_naming_a_missing_table",
         [](const fs::path &d) { fs::remove(d / "flat" / "places" / "end"); },
         "names table END, which is not there", 2},
        {"missing_feature_table",
         [](const fs::path &d) { fs::remove(d / "tiled" / "roads" / "roadl.lft"); },
         "names table ROADL.LFT, which is not there", 2},
        {"circular_relations",
         [](const fs::path &d) {
             // TOWNP.PFT leads to END, END to TOWNP.DOC, and that back to TOWNP.PFT. The three
             // tables exist, so the circle itself has to be noticed.
             replace_table(d / "flat" / "places" / "fcs",
                           fcs({{"TOWNP", "TOWNP.PFT", "END_ID", "END", "ID"},
                                {"TOWNP", "END", "ID", "TOWNP.DOC", "ID"},
                                {"TOWNP", "TOWNP.DOC", "ID", "TOWNP.PFT", "ID"}}));
         },
         "point in a circle", 2},
        {"key_column_pointing_nowhere",
         [](const fs::path &d) {
             // The table is there but its key column is END_ID.
             replace_table(d / "flat" / "places" / "fcs",
                           fcs({{"TOWNP", "TOWNP.PFT", "NODE_ID", "END", "ID"}}));
         },
         "column NODE_ID is not in table TOWNP.PFT", 2},
        {"index_length_short_of_its_row",
         [](const fs::path &d) {
             // The first row's entry: its length, after the count, the
             // header word and the row's offset, made one byte.
             fixture::byte_string index = fixture::read_file(d / "flat" / "places" / "townp.dox");
             // Bytes 12 to 15 become 01 00 00 00, a length of 1 with the low byte first. The row
             // is still read, and the damage says so.
             index[12] = 1;
             index[13] = index[14] = index[15] = 0;
             fixture::write_file(d / "flat" / "places" / "townp.dox", index);
         },
         "townp.doc: row 0: row 1: read although its stored length 1 is short", 2},
        {"tile_face_pointing_nowhere",
         [](const fs::path &d) {
             // Tile 1 keeps a good face, so the damage must name tile 2 alone.
             replace_table(d / "tiled" / "tileref" / "tileref.aft",
                           tileref_aft({{"N\\A", 2}, {"N\\B", 99}}));
         },
         "tile 2: face 99 has no rectangle in FBR", 2},
        {"level_out_of_range",
         [](const fs::path &d) {
             replace_table(d / "flat" / "cat", cat({{"places", "Places", 7}}));
         },
         "level 7 is not 0 to 3", 2},
        {"library_names_leaving_the_tree",
         [](const fs::path &d) {
             // Three bad names stand between two good ones. They stay in the count of five, and
             // "flat" at the end shows that the reading goes on after them. The reason checked is
             // that of the first bad name.
             replace_table(d / "lat", lat({{"TILED", 0, 0, 1, 1},
                                           {"..\\..\\x", 0, 0, 1, 1},
                                           {"/etc", 0, 0, 1, 1},
                                           {"..", 0, 0, 1, 1},
                                           {"flat", 0, 0, 1, 1}}));
         },
         "\"..\\..\\x\": refused", 5},
        {"tile_name_leaving_the_tree",
         [](const fs::path &d) {
             // The first tile keeps its good name; only the second would lead out of the library.
             replace_table(d / "tiled" / "tileref" / "tileref.aft",
                           tileref_aft({{"N\\A", 2}, {"..\\..\\x", 3}}));
         },
         "tile 2: refused", 2},
        {"coverage_name_with_a_separator",
         [](const fs::path &d) {
             // The bad coverage comes first, with a good one after it.
             replace_table(d / "flat" / "cat", cat({{"../x", "Up", 0}, {"places", "Places", 0}}));
         },
         "coverage \"../x\": refused", 2},
        {"schema_table_with_a_separator",
         [](const fs::path &d) {
             // Table names in the schema are held to the same rule as directory names.
             replace_table(d / "flat" / "places" / "fcs",
                           fcs({{"TOWNP", "TOWNP.PFT", "END_ID", "../../../etc/passwd", "ID"}}));
         },
         "table refused", 2},
        {"library_linked_out_of_the_tree",
         [](const fs::path &d) {
             // The library is moved beside the database and a link put in its place. The target is
             // whole and would read well, so the damage can come only from refusing the link.
             fs::rename(d / "flat", d.parent_path() / (d.filename().string() + "-outside"));
             fs::create_directory_symlink(d.parent_path() / (d.filename().string() + "-outside"),
                                          d / "flat");
         },
         "a symbolic link, refused", 2},
        {"table_linked_out_of_the_tree",
         [](const fs::path &d) {
             // The same with a single table: the list of the library's coverages becomes a link.
             fs::rename(d / "flat" / "cat", d.parent_path() / (d.filename().string() + "-cat"));
             fs::create_symlink(d.parent_path() / (d.filename().string() + "-cat"),
                                d / "flat" / "cat");
         },
         "cat", 2},
        {"garbage_for_a_table",
         [](const fs::path &d) {
             // The length is given because the text has zero bytes in it: four bytes and the seven
             // of "garbage" make 11.
             fixture::write_file(d / "flat" / "cat", std::string_view("\x05\0\0\0garbage", 11));
         },
         "flat/cat", 2},
        {"truncated_rows",
         [](const fs::path &d) {
             // Taking five bytes from the end cuts into the last row, the second of the
             // narrative's two lines, so the fault belongs to row 2.
             fixture::byte_string bytes = fixture::read_file(d / "flat" / "places" / "townp.doc");
             bytes.resize(bytes.size() - 5);
             fixture::write_file(d / "flat" / "places" / "townp.doc", bytes);
         },
         "townp.doc: row 2", 2},
    };
    return cases;
}

// The parameter is an index into hostile_cases, so the name given to each test can be looked up
// there as well.
class DbHostile : public ::testing::TestWithParam<size_t> {};

TEST_P(DbHostile, DamageIsListedAndTheRestStaysUsable) {
    const hostile_case &c = hostile_cases()[GetParam()];
    fixture::temp_dir dir;
    // The database lies one level down, so the cases that move something out of it still write
    // inside the temporary directory: "db-outside" and "db-cat" stand beside "db".
    const fs::path root = dir.path() / "db";
    db_sample::build(root);
    // The change comes before the open, which reads the tree and gathers the damage.
    c.change(root);
    opened it(root);
    // Damage does not fail the open; the status stays VPFDB_OK and the faults are listed.
    ASSERT_EQ(it.status, VPFDB_OK) << vpfdb_error_message(it.db);
    const std::string damage = it.damage();
    // Other damage may be listed as well, since one change can lead to several faults.
    EXPECT_NE(damage.find(c.reason), std::string::npos) << damage;
    EXPECT_EQ(vpfdb_library_count(it.db), c.libraries);
    // The roads are listed whatever else is damaged.
    const vpfdb_library *tiled = vpfdb_find_library(it.db, "TILED");
    // Fatal, because the pointer is handed to the lookups below.
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(vpfdb_find_coverage(tiled, "ROADS"), nullptr);
    EXPECT_NE(vpfdb_find_class(vpfdb_find_coverage(tiled, "ROADS"), "ROADL"), nullptr);
}

// The end of the range is left out, so the last index is the size less one.
INSTANTIATE_TEST_SUITE_P(Cases, DbHostile, ::testing::Range(size_t(0), hostile_cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // Google Test wants these names unique and made of letters, digits
                             // and underscores.
                             return std::string(hostile_cases()[info.param].name);
                         });

}  // namespace

namespace {

TEST(DbTree, NamesAreShownAsTheSchemaSpellsThemAndMatchedInAnyCase) {
    fixture::temp_dir dir;
    db_sample::build(dir.path());
    fs::remove(dir.path() / "tiled" / "roads" / "fcs");
    // The schema is written in lower case throughout; the other tables keep the names of their
    // columns.
    db_fixture::fcs({{"roadl", "roadl.lft", "id", "roadl.ljt", "lft_id"},
                     {"roadl", "roadl.ljt", "edg_id", "edg", "id"}})
        .write(dir.path() / "tiled" / "roads", "fcs");
    opened it(dir.path());
    ASSERT_EQ(it.status, VPFDB_OK);
    EXPECT_EQ(vpfdb_damage_count(it.db), 0) << it.damage();
    const vpfdb_coverage *roads = vpfdb_find_coverage(vpfdb_library_at(it.db, 0), "ROADS");
    const vpfdb_feature_class *road = vpfdb_find_class(roads, "ROADL");
    ASSERT_NE(road, nullptr);
    // The result keeps the schema's spelling, not the upper case key used for matching.
    EXPECT_EQ(text(road->name), "roadl");
    EXPECT_EQ(text(road->feature_table), "roadl.lft");
    EXPECT_EQ(text(road->primitive_key), "edg_id");
    // The type is found from the extension in lower case too.
    EXPECT_EQ(road->type, 'L');
    EXPECT_EQ(road->feature_count, 2);
    // A name taken from the result can be passed straight back to a lookup.
    EXPECT_EQ(text(vpfdb_decode_int(roads, road->feature_table, "surface", 1)), "Paved");
}

}  // namespace

namespace {

// The sample database: narratives and records found through every name form.
TEST(DbTree, TheSampleDatabasesRecordsAndNarratives) {
    opened it(fs::path(VPF_SOURCE_DIR) / "samples" / "db");
    ASSERT_EQ(it.status, VPFDB_OK);
    EXPECT_EQ(vpfdb_damage_count(it.db), 0) << it.damage();
    // The database's header is a record whose fields are asked for by name, with text as the
    // result.
    EXPECT_EQ(text(vpfdb_field_text(vpfdb_header(it.db), "EDITION_DATE")), "20261230");
    const vpfdb_library *region = vpfdb_find_library(it.db, "region");
    const vpfdb_library *overview = vpfdb_find_library(it.db, "OVERVIEW");
    // Checked before use, as both libraries are read through their pointers below.
    ASSERT_NE(region, nullptr);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(text(region->lineage),
              "Made for the vpftable samples from text sources with vpfbuild.\nCoordinates are "
              "invented.\n");
    EXPECT_EQ(text(overview->lineage), "A smaller-scale overview of the region library.\n");
    // The reference and header records are read in the same way as the database's header.
    EXPECT_EQ(text(vpfdb_field_text(overview->reference, "GEO_DATUM_CODE")), "WGE");
    EXPECT_EQ(text(vpfdb_field_text(region->header, "SCALE")), "250000");
    // A library without quality records has a count of zero, and the check above shows that this
    // is not damage.
    EXPECT_EQ(region->quality_count, 0);
    const vpfdb_coverage *hydro = vpfdb_find_coverage(region, "HYDRO");
    // The narrative is reached through the class; below, the same kind of text is asked for by the
    // name of its document.
    EXPECT_EQ(text(vpfdb_find_class(hydro, "lakea")->narrative),
              "Clearwater Lake is fed by springs and holds Heron Island.\nIts shore was surveyed "
              "in 2026.\n");
    const vpfdb_coverage *places = vpfdb_find_coverage(overview, "places");
    EXPECT_EQ(text(vpfdb_find_class(places, "PLACET")->narrative),
              "Names as the local signs spell them.\n");
    const char *narrative = nullptr;
    ASSERT_EQ(vpfdb_narrative(it.db, places, "placet.doc", &narrative), VPFDB_OK);
    // The same text as the class gave, so both ways lead to one document.
    EXPECT_EQ(text(narrative), "Names as the local signs spell them.\n");
    vpfh_table *table = nullptr;
    // This library has no tiles, so its primitive table lies in the coverage and the tile is null.
    ASSERT_EQ(vpfdb_open_table(it.db, places, nullptr, "TXT", &table), VPFDB_OK)
        << vpfdb_error_message(it.db);
    // One row for each of the three texts of PLACET.
    EXPECT_EQ(vpfh_row_count(table), 3);
    vpfh_close(table);
}

}  // namespace
