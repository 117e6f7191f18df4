// vpfinfo as a user runs it: the tree and its JSON, the shell conventions,
// and hostile databases, each fault named on standard error with status 2
// while the rest is listed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "db_sample.h"
#include "fixture.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using program_runner::run;

// Starts the built vpfinfo program and judges it by its exit status, standard output and standard
// error. The first two tests read the sample database from the source tree and leave it unchanged.
// The other two build a database in a temporary directory, spoil it there and check that the
// faults are reported while the listing goes on. Status 1 stands for a path that cannot be listed
// at all, 2 for wrong usage or for faults found in a database that was still listed.
const std::string sample_db = std::string(VPF_SOURCE_DIR) + "/samples/db";

// Counts newlines, so a last line without one would not be counted.
size_t lines_of(const std::string &text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

TEST(VpfInfo, TheSampleDatabaseAsATree) {
    const auto result = run(VPFINFO_PATH, {sample_db});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Pieces of the output, looked for in no particular order. The leading spaces are part of the
    // match and show how deep an entry is nested.
    for (const char *wanted :
         {"database VPFSAMPL: vpftable sample database", "library REGION: Tiled library",
          "extent 8 49 10 51, EPSG:4326", "  tile 1 S\\W: extent 8 49 9 50",
          "  coverage hydro: Hydrography: a lake with an island, level 3, tiled",
          "    class LAKEA: area, 1 feature, Lakes",
          "      feature table ROADL.LFT, join table ROADL.LJT, primitives EDG",
          "  coverage PLACES: Places: towns and their names, level 0, untiled",
          "    class PLACET: text, 3 features, Place names"})
        EXPECT_NE(result.out.find(wanted), std::string::npos) << wanted << "\n" << result.out;
    // Value descriptions appear only with --vdt, so the same text must be absent here and present
    // in the next run.
    EXPECT_EQ(result.out.find("RST 1: Hard/Paved"), std::string::npos);
    const auto values = run(VPFINFO_PATH, {"--vdt", sample_db});
    EXPECT_NE(values.out.find("      RST 1: Hard/Paved\n"), std::string::npos) << values.out;
    EXPECT_NE(values.out.find("      F_CODE \"BH080\": Lake/Pond\n"), std::string::npos);
}

TEST(VpfInfo, ShellConventions) {
    fixture::temp_dir dir;
    const std::string out = dir.file("info.json");
    // The options follow the path on purpose. With -o the JSON goes to the file, and standard
    // output must stay empty.
    const auto written = run(VPFINFO_PATH, {sample_db, "--json", "-o", out});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    const std::string json = program_runner::read_text(out);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(json.rfind("{\"database\":{\"name\":\"VPFSAMPL\"", 0), 0u) << json;
    EXPECT_EQ(json.back(), '\n');
    // Two paths in JSON: an array of the two objects.
    const auto both = run(VPFINFO_PATH, {"--json", sample_db, sample_db + "/region/trans"});
    EXPECT_EQ(both.out.front(), '[');
    EXPECT_NE(both.out.find("{\"database\":{\"name\":null,"), std::string::npos);

    // The name begins with a dash, so without the "--" it would be taken for options.
    const auto missing = run(VPFINFO_PATH, {"--", "-missing"}, "", dir.path().string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "vpfinfo: -missing: not found\n");
    // The directory exists but holds only the info.json written above, which is a different
    // failure from a path that is not there.
    const auto not_vpf = run(VPFINFO_PATH, {dir.path().string()});
    EXPECT_EQ(not_vpf.status, 1);
    EXPECT_NE(not_vpf.err.find("no database, library or coverage"), std::string::npos);
    EXPECT_EQ(run(VPFINFO_PATH, {}).status, 2);
    EXPECT_EQ(run(VPFINFO_PATH, {"--bogus", sample_db}).status, 2);
    const auto help = run(VPFINFO_PATH, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: vpfinfo", 0), 0u);
}

TEST(VpfInfo, HostileDatabasesNameEachFaultAndListTheRest) {
    fixture::temp_dir dir;
    const fs::path root = dir.path() / "db";
    db_sample::build(root);
    // A missing tile directory, a relation naming a missing table, a
    // library named to leave the tree, a coverage linked out of it.
    fs::remove_all(root / "tiled" / "roads" / "n" / "b");
    // The places coverage still names this table in its fcs, so the class that uses it becomes the
    // fault.
    fs::remove(root / "flat" / "places" / "end");
    fs::create_directory(dir.path() / "elsewhere");
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "tiled" / "tileref2");
    // The order matters: tileref2 is the third entry, and the message expected below says row 3.
    db_fixture::cat(
        {{"TILEREF", "Tile Reference", 3}, {"ROADS", "Roads", 1}, {"tileref2", "Out", 0}})
        .write(root / "tiled", "cat");
    fs::remove(root / "lat");
    // The refused library stands second, between two good ones, so the listing has to carry on
    // after it.
    db_fixture::lat({{"TILED", 10, 20, 12, 21}, {"..\\..\\x", 0, 0, 1, 1}, {"flat", -1, -2, 1, 2}})
        .write(root, "lat");

    const auto result = run(VPFINFO_PATH, {root.string()});
    EXPECT_EQ(result.status, 2);
    const std::string prefix = "vpfinfo: " + root.string();
    // Where a tile is named N\B the path in the message has N/B, in the table's capitals, although
    // the directory removed above was n/b.
    for (const std::string &wanted :
         {prefix + "/lat: row 2: library \"..\\..\\x\": refused",
          prefix + "/tiled/cat: row 3: coverage \"tileref2\": a symbolic link, refused",
          prefix + "/tiled/roads/N/B: tile 2 (N\\B): directory not found",
          prefix +
              "/flat/places/fcs: row 1: feature class TOWNP: names table END, which is not there"})
        EXPECT_NE(result.err.find(wanted), std::string::npos) << wanted << "\n" << result.err;
    // One line for each of the four faults: none may be repeated, and no fault may set off further
    // messages.
    EXPECT_EQ(lines_of(result.err), 4u) << result.err;
    // What surrounds a fault is still listed: both classes with their feature counts, and the
    // refused library by the name and extent in its lat row.
    for (const char *listed : {"class ROADL: line, 2 features", "class TOWNP: point, 3 features",
                               "library ..\\..\\x: -, extent 0 0 1 1"})
        EXPECT_NE(result.out.find(listed), std::string::npos) << listed << "\n" << result.out;

    // The output format must not change the faults: same status, same text on standard error.
    const auto json = run(VPFINFO_PATH, {"--json", root.string()});
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.err, result.err);
}

TEST(VpfInfo, TheFirstTenFaultsThenTheirNumber) {
    fixture::temp_dir dir;
    db_sample::build(dir.path());
    std::vector<db_fixture::library_row> libraries;
    // None of these 25 names has a directory, so each row of the new lat yields one fault.
    for (int i = 0; i < 25; ++i) libraries.push_back({"gone" + std::to_string(i), 0, 0, 1, 1});
    fs::remove(dir.path() / "lat");
    db_fixture::lat(libraries).write(dir.path(), "lat");
    const auto result = run(VPFINFO_PATH, {dir.path().string()});
    EXPECT_EQ(result.status, 2);
    // Ten faults and then the line with the total, 10 + 1, rather than 25 lines.
    EXPECT_EQ(lines_of(result.err), 11u) << result.err;
    EXPECT_NE(result.err.find("vpfinfo: " + dir.path().string() + ": 25 faults in all\n"),
              std::string::npos)
        << result.err;
    // The limit applies to the messages and not to the listing: 26 lines leave room for the
    // database and its 25 libraries.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 26) << result.out;
}

}  // namespace
