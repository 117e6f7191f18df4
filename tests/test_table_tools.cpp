// tabinfo and tabdump as they are built, run as the shell runs them: the
// exact bytes of every format on small byte-made tables (the golden files
// in tests/golden; VPF_UPDATE_GOLDEN=1 rewrites them), and the command
// line, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "program_runner.h"
#include "table_tools_tables.h"
#include "vpftable.h"

namespace {

using program_runner::run_result;

// The tables of one test, in a directory of their own; the programs run
// there and are given relative paths.
class table_dir {
public:
    // The tests rely on these names: l or m for least or most significant byte first, then ev for
    // the table with variable-length rows or fx for the fixed-length one. The index of lev is lex,
    // the table's name with x as its last letter.
    table_dir() {
        for (const bool msb_first : {false, true}) {
            const std::string order = msb_first ? "m" : "l";
            tool_tables::write_every_type(dir_.file(order + "ev"), msb_first);
            tool_tables::write_fixed(dir_.file(order + "fx"), msb_first);
        }
    }
    // The working directory is the tables' own, so the programs' messages and listings hold short
    // names such as lev and can be compared byte for byte, wherever the temporary directory lies.
    run_result run(const char *program, const std::vector<std::string> &args,
                   const std::string &input = "") const {
        return program_runner::run(program, args, input, dir_.path().string());
    }
    // The test process does not run in the table directory, so whatever it reads, writes or copies
    // itself goes through this path, while the programs are given the bare name. An empty name
    // stands for the directory itself, as the calls of names_in use it.
    std::string file(std::string_view name) const { return dir_.file(name); }

private:
    fixture::temp_dir dir_;
};

// The files are found in the source tree named at build time, so a rewrite changes them there and
// not in a copy.
std::string golden_path(const std::string &name) {
    return std::string(VPF_SOURCE_DIR) + "/tests/golden/" + name;
}

// The ASSERT returns from this function alone, and the calling test goes on to its next case. One
// run can therefore report several golden files that are absent or differ.
void expect_golden(const std::string &name, const std::string &actual) {
    const std::string path = golden_path(name);
    // With the variable set the file is written first, so the comparison below then reads back
    // what was just stored and accepts any output. In the test over both byte orders the m run
    // also overwrites the l run's file, so a difference between the orders shows only in a run
    // without the variable.
    if (std::getenv("VPF_UPDATE_GOLDEN") != nullptr) fixture::write_file(path, actual);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(actual, program_runner::read_text(path)) << "golden file " << name;
}

// The name is both the golden file's name and the label of the case in a failure.
struct golden_case {
    std::string name;
    std::vector<std::string> args;  // with {} for the byte order's tables
};

// Each table of both byte orders gives the same bytes.
TEST(TableToolsGolden, EveryFormatOfTheSmallTables) {
    const table_dir tables;
    const std::vector<golden_case> cases = {
        {"every_type.txt", {"{}ev"}},
        {"every_type.csv", {"--format", "csv", "{}ev"}},
        {"every_type.jsonl", {"--format=jsonl", "{}ev"}},
        {"every_type.geojson", {"{}ev", "--format", "geojson"}},
        {"every_type_p3d.geojson", {"--format", "geojson", "--geometry", "P3D", "{}ev"}},
        {"every_type_raw.csv", {"--format", "csv", "--raw-text", "--columns", "NAME,CODE", "{}ev"}},
        {"fixed.txt", {"{}fx"}},
        {"fixed.csv", {"--format", "csv", "{}fx"}},
        {"fixed.geojson", {"--format", "geojson", "{}fx"}},
        {"two_tables.txt", {"{}fx", "{}ev", "--columns", "ID,NAME"}},
        {"two_tables.csv", {"--format", "csv", "--columns", "NAME,ID", "{}fx", "{}ev"}},
        {"two_tables.jsonl", {"--format", "jsonl", "--rows", "2-", "{}fx", "{}ev"}},
    };
    // Each case runs twice against one golden file, so a mistake in swapping bytes shows as a
    // difference between the orders as well as from the file.
    for (const golden_case &c : cases) {
        for (const std::string order : {"l", "m"}) {
            std::vector<std::string> args;
            // Taken by value on purpose: the placeholder is replaced in the copy and c.args keeps
            // it for the second order. The argument {}ev becomes lev and then mev, and options
            // without the placeholder pass through unchanged.
            for (std::string arg : c.args) {
                if (arg.starts_with("{}")) arg.replace(0, 2, order);
                args.push_back(arg);
            }
            const run_result result = tables.run(TABDUMP_PATH, args);
            SCOPED_TRACE(c.name + ", tables " + order);
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 0);
            // The golden files name the tables of the first order.
            std::string out = result.out;
            if (order == "m") {
                // Just the first letter of a found name is overwritten, so mev becomes lev at the
                // same length and any padding in the output stays as it was. A replaced name no
                // longer matches, which is why searching from the start again comes to an end.
                for (const std::string stem : {"mev", "mfx"})
                    for (size_t at = 0; (at = out.find(stem)) != std::string::npos;) out[at] = 'l';
            }
            expect_golden(c.name, out);
        }
    }
}

// The tables are named outright here, since tabinfo prints the byte order and the two orders could
// not share a golden file.
TEST(TableToolsGolden, TabinfoOfTheSmallTables) {
    const table_dir tables;
    // The two directory cases list whatever the constructor of table_dir has written, so a table
    // added there changes their golden files too.
    const std::vector<golden_case> cases = {
        {"every_type.tabinfo", {"lev"}},
        {"every_type.tabinfo.json", {"--json", "lev"}},
        {"fixed.tabinfo", {"mfx", "--no-extent"}},
        {"directory.tabinfo", {"."}},
        {"directory.tabinfo.json", {".", "--json"}},
    };
    for (const golden_case &c : cases) {
        const run_result result = tables.run(TABINFO_PATH, c.args);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        expect_golden(c.name, result.out);
    }
}

// ---- the command line ------------------------------------------------------

TEST(TableTools, HelpAndVersionOnStandardOutputAnywhereOnTheLine) {
    const table_dir tables;
    for (const char *program : {TABINFO_PATH, TABDUMP_PATH}) {
        const std::string name = std::filesystem::path(program).filename().string();
        // Only the first list spells out its type; the element type of the range is deduced from
        // it and the other lists convert to it.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"--help"}, {"lev", "-h"}, {"-o", "out", "--help"}}) {
            // The third set asks for an output file as well; the usage text must still arrive on
            // standard output.
            const run_result help = tables.run(program, args);
            EXPECT_EQ(help.status, 0);
            // A search backwards from position 0 can match nowhere but at the start, so a result
            // of 0 means that the text begins with the given prefix. The tests below use the same
            // form wherever the rest of a message is left open.
            EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
            EXPECT_EQ(help.err, "");
        }
        // The expected version comes from the library linked into this test, so the programs must
        // have been built with the same one.
        const run_result version = tables.run(program, {"lev", "--version"});
        EXPECT_EQ(version.out, name + " (vpftable) " + vpftable_version() + "\n");
        EXPECT_EQ(version.status, 0);
    }
}

TEST(TableTools, UsageErrorsNameTheirReasonOnStandardErrorWithStatus2) {
    const table_dir tables;
    // The reason is the exact text between the program's name and the line break. Rows count from
    // 1, so 0-3 is refused, as is -0, which would end before the first row.
    const struct {
        const char *program;
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {TABDUMP_PATH, {}, "no table given"},
        {TABINFO_PATH, {}, "no table or directory given"},
        {TABDUMP_PATH, {"--format", "xml", "lev"}, "unknown format 'xml'"},
        {TABDUMP_PATH, {"--rows", "0-3", "lev"}, "bad row range '0-3'"},
        {TABDUMP_PATH, {"--rows", "x", "lev"}, "bad row range 'x'"},
        {TABDUMP_PATH, {"--rows", "3-2", "lev"}, "bad row range '3-2'"},
        {TABDUMP_PATH, {"--rows=-0", "lev"}, "bad row range '-0'"},
        {TABDUMP_PATH, {"--columns", "ID,ID", "lev"}, "lev: column 'ID' named twice"},
        {TABDUMP_PATH, {"--columns", "CODE,ID,code", "lev"}, "lev: column 'CODE' named twice"},
        {TABDUMP_PATH, {"--format", "geojson", "lev", "mev"}, "--format geojson takes one table"},
        {TABDUMP_PATH, {"--geometry", "AT", "lev"}, "option '--geometry' is for --format geojson"},
        {TABDUMP_PATH, {"--columns", "ID,,NAME", "lev"}, "empty column name in 'ID,,NAME'"},
        {TABDUMP_PATH, {"--columns", "ID,BOGUS", "lev"}, "lev: no column 'BOGUS'"},
        {TABDUMP_PATH,
         {"--format", "geojson", "--geometry", "NOPE", "lev"},
         "lev: no column 'NOPE'"},
        {TABDUMP_PATH,
         {"--format", "geojson", "--geometry", "NAME", "lev"},
         "lev: column 'NAME' holds no coordinates"},
        {TABDUMP_PATH, {"--bogus", "lev"}, "unknown option '--bogus'"},
        {TABINFO_PATH, {"--json=yes", "lev"}, "option '--json' takes no value"},
    };
    for (const auto &c : cases) {
        const run_result result = tables.run(c.program, c.args);
        const std::string name = std::filesystem::path(c.program).filename().string();
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The usage text must follow the reason directly on the next line. Its first words are
        // checked and the rest is left free, so a reworded help text does not break these cases.
        EXPECT_EQ(result.err.rfind(name + ": " + c.reason + "\nusage: " + name + " ", 0), 0u)
            << result.err;
    }
    // A table without coordinates has no GeoJSON.
    tool_tables::write_table(tables.file("ids"), "L;Ids;-;ID=I,1,P,Id,:;", false,
                             {fixture::bytes().i32(1)}, false);
    // This needs a table of its own, as the tables of table_dir both give GeoJSON in the golden
    // cases.
    const run_result ids = tables.run(TABDUMP_PATH, {"--format", "geojson", "ids"});
    EXPECT_EQ(ids.status, 2);
    EXPECT_EQ(ids.out, "");
    EXPECT_EQ(ids.err.rfind("tabdump: ids: no coordinate column for GeoJSON\n", 0), 0u);
}

TEST(TableTools, RowsColumnsAndTheEndOfTheOptions) {
    const table_dir tables;
    const auto csv = [&](std::vector<std::string> args) {
        // The common options go in front, because a case may end with -- and a table name, and
        // anything placed after -- would be taken as a table.
        args.insert(args.begin(), {"--format", "csv", "--columns", "ID,CODE"});
        // For runs that succeed only: the status is checked here, and the caller sees nothing but
        // the output.
        const run_result result = tables.run(TABDUMP_PATH, args);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    // CSV lines end with CR and LF, and the header line is written even when the row range selects
    // nothing.
    const std::string head = "ID,CODE\r\n";
    // The table has three rows. Row 2 has an empty CODE and row 3 an empty ID, so their lines are
    // a 2 with nothing after the comma, and a comma followed by one character of two UTF-8 bytes.
    EXPECT_EQ(csv({"lev", "--rows", "2-3"}), head + "2,\r\n,\xc3\xa9\r\n");
    EXPECT_EQ(csv({"--rows", "3-", "lev"}), head + ",\xc3\xa9\r\n");
    // A range without a start begins at row 1, so -1 means rows 1 to 1. The value is joined to the
    // option with an equals sign because it begins with a dash itself.
    EXPECT_EQ(csv({"--rows=-1", "lev"}), head + "1,A\r\n");
    EXPECT_EQ(csv({"--rows", "2", "lev"}), head + "2,\r\n");
    // A range wholly past the last row is no error; 4-9 on three rows gives the header alone and
    // status 0.
    EXPECT_EQ(csv({"--rows", "4-9", "lev"}), head);
    // Names match without regard to case.
    EXPECT_EQ(csv({"--columns", "id,Code", "--rows", "1", "lev"}), head + "1,A\r\n");
    // A table named like an option, after "--".
    std::filesystem::copy_file(tables.file("lev"), tables.file("--rows"));
    // The index must follow under the matching name, the last letter replaced by x, or the
    // variable-length rows of the copy could not be found.
    std::filesystem::copy_file(tables.file("lex"), tables.file("--rowx"));
    EXPECT_EQ(csv({"--rows", "1", "--", "--rows"}), head + "1,A\r\n");
}

// Where two columns differ only in case, the exact name wins; a name that
// fits both only without regard to case is a usage error.  A column that a
// later table lacks is found before the first table is written.
TEST(TableTools, ColumnNamesOfEveryTableAreCheckedBeforeAnyIsWritten) {
    const table_dir tables;
    // Name and NAME differ in case only and hold different texts, ab and CD, so the output tells
    // which of the two a request has reached.
    tool_tables::write_table(tables.file("two"),
                             "L;Two;-;ID=I,1,P,Id,:Name=T,2,N,Mixed,:NAME=T,2,N,Upper,:"
                             "AT=C,1,N,At,:;",
                             false, {fixture::bytes().i32(1).text("ab").text("CD").f32(1).f32(2)},
                             false);
    // Unlike the helper of the same name in the test before, this one returns the whole result
    // unchecked, since one of its calls is expected to fail.
    const auto csv = [&](const std::string &columns) {
        return tables.run(TABDUMP_PATH, {"--format=csv", "--columns", columns, "two"});
    };
    // Name and NAME are each matched exactly. No column is spelled id, so that request falls back
    // to the one name that fits without regard to case, and the header shows the table's own
    // spelling ID.
    EXPECT_EQ(csv("Name,NAME,id").out, "Name,NAME,ID\r\nab,CD,1\r\n");
    const run_result both = csv("name");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err.rfind("tabdump: two: column name 'name' fits both 'Name' and 'NAME'\n", 0),
              0u)
        << both.err;
    // The geometry column is looked up by the same rule: at finds AT, whose two floats 1 and 2
    // become the point.
    const run_result geometry = tables.run(
        TABDUMP_PATH, {"--format=geojson", "--geometry", "at", "--columns", "id", "two"});
    EXPECT_EQ(geometry.status, 0) << geometry.err;
    EXPECT_NE(geometry.out.find("\"coordinates\":[1,2]"), std::string::npos) << geometry.out;

    // The table that lacks SHAPE stands second on purpose. A tool that checked each table just
    // before writing it would already have put lev on standard output, or created the file, by the
    // time it reached lfx.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--columns", "ID,SHAPE", "lev", "lfx", "-o", "out"},
          {"--columns", "ID,SHAPE", "lev", "lfx"}}) {
        const run_result later = tables.run(TABDUMP_PATH, args);
        EXPECT_EQ(later.status, 2);
        EXPECT_EQ(later.out, "");
        EXPECT_EQ(later.err.rfind("tabdump: lfx: no column 'SHAPE'\n", 0), 0u) << later.err;
    }
    // The refusal has to come before the output is opened; otherwise an empty file would remain.
    EXPECT_FALSE(std::filesystem::exists(tables.file("out")));
}

// A feature's id is column 0 when that is an integer column (I or S) of
// one element, left out for its null value; any other column 0 is a
// property.
TEST(TableTools, TheFeatureIdIsAnIntegerColumnZeroOfOneElement) {
    const table_dir tables;
    // In the first table -32767 is the null value of the short column, so its second feature has
    // no id, and the column does not turn up among the properties instead. In the second table ID
    // has two elements and becomes a property holding the array 5, 6.
    const struct {
        const char *header;
        std::vector<fixture::bytes> rows;
        const char *features;
    } cases[] = {
        {"L;S;-;ID=S,1,P,Id,:AT=C,1,N,At,:;",
         {fixture::bytes().i16(7).f32(1).f32(2), fixture::bytes().i16(-32767).f32(3).f32(4)},
         "{\"type\":\"Feature\",\"id\":7,\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]},"
         "\"properties\":{}},\n"
         "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[3,4]},"
         "\"properties\":{}}\n"},
        {"L;I;-;ID=I,2,P,Id,:AT=C,1,N,At,:;",
         {fixture::bytes().i32(5).i32(6).f32(1).f32(2)},
         "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]},"
         "\"properties\":{\"ID\":[5,6]}}\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        tool_tables::write_table(tables.file("ids"), c.header, false, c.rows, false);
        const run_result result = tables.run(TABDUMP_PATH, {"--format=geojson", "ids"});
        EXPECT_EQ(result.status, 0) << result.err;
        // The whole document is compared and not just the features, which also pins the opening
        // line, the comma between features and the closing brackets.
        EXPECT_EQ(result.out, std::string("{\"type\":\"FeatureCollection\",\"features\":[\n") +
                                  c.features + "]}\n");
    }
}

TEST(TableTools, OutputToAFileAndFailedWrites) {
    const table_dir tables;
    const run_result to_file = tables.run(TABDUMP_PATH, {"lev", "-o", "out.txt", "--format=jsonl"});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.out, "");
    // The file must hold the same bytes as standard output. The options stand in a different order
    // in the two runs, which must make no difference.
    EXPECT_EQ(program_runner::read_text(tables.file("out.txt")),
              tables.run(TABDUMP_PATH, {"--format=jsonl", "lev"}).out);
    // The short option also takes its value joined on, without a space.
    const run_result info = tables.run(TABINFO_PATH, {"-oinfo.txt", "lev"});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(program_runner::read_text(tables.file("info.txt")),
              tables.run(TABINFO_PATH, {"lev"}).out);

    // An output that cannot be created is a failure of the run, status 1, and not a usage error,
    // status 2, although the name came from the command line.
    const run_result no_dir = tables.run(TABDUMP_PATH, {"lev", "-o", "missing/out"});
    EXPECT_EQ(no_dir.status, 1);
    EXPECT_EQ(no_dir.err, "tabdump: missing/out: No such file or directory\n");
    for (const char *program : {TABINFO_PATH, TABDUMP_PATH}) {
        // Opening /dev/full succeeds and writing to it fails for lack of space. The output is
        // small enough to sit in a buffer until the end, so an error that appears at the last
        // flush must be reported as well.
        const run_result full = tables.run(program, {"lev", "-o", "/dev/full"});
        const std::string name = std::filesystem::path(program).filename().string();
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, name + ": /dev/full: No space left on device\n");
    }
}

// ---- the output file ------------------------------------------------------------

const char *const writers[] = {TABINFO_PATH, TABDUMP_PATH, TABPLOT_PATH};

std::string name_of(const char *program) {
    return std::filesystem::path(program).filename().string();
}

// The order in which a directory is iterated is unspecified; the names are sorted so that two
// listings can be compared with a plain equality.
std::vector<std::string> names_in(const std::filesystem::path &directory) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A character device like /dev/full, made where the test can see it; only
// root may make one.
bool make_full_device(const std::string &path) {
    // These are the device numbers of /dev/full on Linux. Even root may be refused, for instance
    // in a container without that right; the result is then false and the caller skips its test.
    return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

// An output takes the place of the old file when the run did not fail, and
// keeps its mode; a failed run leaves the old file and nothing beside it.
TEST(TableTools, AnOutputReplacesItsFileOnlyWhenTheRunDidNotFail) {
    const table_dir tables;
    const std::string keep = tables.file("keep.txt");
    for (const char *program : writers) {
        SCOPED_TRACE(name_of(program));
        fixture::write_file(keep, std::string_view("kept\n"));
        // The mode differs from 0644, which a new file gets under the common umask of 022, so a
        // replacement that forgot to carry the mode over would be noticed.
        ASSERT_EQ(::chmod(keep.c_str(), 0640), 0);
        // Taken with keep.txt already there and before the first run, so a temporary file left by
        // the failed or the successful run shows up as an extra name.
        const std::vector<std::string> before = names_in(tables.file(""));
        // The input does not exist, so the run fails with an output already requested; the old
        // text must survive that.
        const run_result failed = tables.run(program, {"-o", "keep.txt", "missing"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(program_runner::read_text(keep), "kept\n");
        const run_result whole = tables.run(program, {"-o", "keep.txt", "lev"});
        EXPECT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(program_runner::read_text(keep), tables.run(program, {"lev"}).out);
        EXPECT_EQ(std::filesystem::status(keep).permissions(), std::filesystem::perms(0640));
        EXPECT_EQ(names_in(tables.file("")), before) << "nothing left beside the output";
        // A link keeps pointing where it did; the file it names is replaced.
        std::filesystem::remove(tables.file("link"));
        // The target is relative and is resolved from the directory of the link, not from the
        // working directory.
        std::filesystem::create_symlink("keep.txt", tables.file("link"));
        // The old text is put back first, so that the check after the run through the link cannot
        // pass on what the earlier run left in the file.
        fixture::write_file(keep, std::string_view("kept\n"));
        EXPECT_EQ(tables.run(program, {"-o", "link", "lfx"}).status, 0);
        EXPECT_TRUE(std::filesystem::is_symlink(tables.file("link")));
        EXPECT_EQ(program_runner::read_text(keep), tables.run(program, {"lfx"}).out);
        std::filesystem::remove(tables.file("link"));
        // Standard output, here a file, is the stream given, not a file beside it.
        EXPECT_EQ(tables.run(program, {"-o", "/dev/stdout", "lev"}).out,
                  tables.run(program, {"lev"}).out);
    }
}

// A device is written in place, and stays a device after a failed write.
TEST(TableTools, ADeviceIsWrittenInPlaceAndNeverRemoved) {
    const table_dir tables;
    if (!make_full_device(tables.file("full"))) GTEST_SKIP() << "making a device node needs root";
    for (const char *program : writers) {
        const run_result full = tables.run(program, {"-o", "full", "lev"});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, name_of(program) + ": full: No space left on device\n");
        // Replacing the output by renaming a new file over it would leave a regular file here. The
        // programs share one device node, so damage done by one would also meet the next.
        EXPECT_TRUE(std::filesystem::is_character_file(tables.file("full")));
    }
}

// An output that names an input, or an input's index, under any name, is
// refused before anything is written.
TEST(TableTools, AnOutputThatIsAnInputIsRefused) {
    // Both contents are read before any run and compared again after each one, because a refusal
    // that came after the output was opened could already have emptied the file.
    const table_dir tables;
    const fixture::byte_string table = fixture::read_file(tables.file("lev"));
    const fixture::byte_string index = fixture::read_file(tables.file("lex"));
    for (const char *program : writers) {
        // The index lex is not on the command line as an input; the tool has to derive it from
        // lev. The name ./lev is the same file spelled differently, so comparing the names as text
        // would miss it.
        for (const std::string target : {"lev", "lex", "./lev"}) {
            SCOPED_TRACE(name_of(program) + " -o " + target);
            const run_result result = tables.run(program, {"-o", target, "lev"});
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.err, name_of(program) + ": -o " + target + ": is an input\n");
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(fixture::read_file(tables.file("lev")), table);
            EXPECT_EQ(fixture::read_file(tables.file("lex")), index);
        }
    }
}

// ---- tables that cannot be opened or read ------------------------------------

TEST(TableTools, ATableThatCannotBeOpenedIsReportedAndTheOthersGoOn) {
    const table_dir tables;
    for (const char *program : {TABINFO_PATH, TABDUMP_PATH}) {
        const std::string name = std::filesystem::path(program).filename().string();
        const run_result result = tables.run(program, {"missing", "lfx"});
        EXPECT_EQ(result.status, 1);
        // The tool's line and nothing else: no data-disc prompt.
        EXPECT_EQ(result.err, name + ": missing: No such file or directory\n");
        // Given two names, tabdump heads a table with its name, even though the other one could
        // not be opened; a run on one table has no such line, so it is added here. Making one side
        // a string compares the text of the paths and not their addresses.
        const std::string head = program == std::string(TABDUMP_PATH) ? "TABLE lfx\n" : "";
        EXPECT_EQ(result.out, head + tables.run(program, {"lfx"}).out) << "no data-disc prompt";
    }
}

// A row whose index entry points outside the file is skipped with one
// message; the document stays whole; the status is the worst of the run.
TEST(TableTools, ADamagedRowIsSkippedWithOneMessageAndStatus2) {
    const table_dir tables;
    fixture::byte_string index = fixture::read_file(tables.file("lex"));
    const fixture::byte_string far = fixture::bytes().i32(999999).data();
    // The index has 8 bytes in front and then 8 bytes for each row, the offset before the length.
    // Row 1's entry starts at byte 8 and row 2's at 16. Four bytes are overwritten, so the length
    // stays as it was and the message still gives 145 bytes.
    std::copy(far.begin(), far.end(), index.begin() + 8 + 8);  // row 2's offset
    std::filesystem::copy_file(tables.file("lev"), tables.file("dmg"));
    // The damaged index has to be called dmx, the name derived from dmg, or the tools would not
    // pair the two.
    fixture::write_file(tables.file("dmx"), index);
    const std::string message =
        ": dmg: row 2: the index puts it at 999999, 145 bytes, outside the table's "
        "rows\n";
    // The expected document is assembled from separate runs for rows 1 and 3 of the undamaged
    // table, joined the way each format joins its rows.
    for (const std::string format : {"text", "csv", "jsonl", "geojson"}) {
        const run_result damaged = tables.run(TABDUMP_PATH, {"--format", format, "dmg"});
        EXPECT_EQ(damaged.status, 2) << format;
        EXPECT_EQ(damaged.err, "tabdump" + message) << format;
        std::string whole =
            tables.run(TABDUMP_PATH, {"--format", format, "lev", "--rows", "1"}).out;
        const std::string third =
            tables.run(TABDUMP_PATH, {"--format", format, "lev", "--rows", "3"}).out;
        // The text format puts an empty line between two rows.
        if (format == "text") {
            whole += "\n" + third;
        } else if (format == "csv") {
            // The second run repeats the CSV header, so everything up to its first line feed is
            // dropped.
            whole += third.substr(third.find('\n') + 1);
        } else if (format == "jsonl") {
            whole += third;
        } else {
            // The last four characters are a line feed, the two closing brackets and another line
            // feed. They are cut off to reopen the list, and the part taken from the other run,
            // from its first feature on, brings its own closing.
            whole.resize(whole.size() - 4);
            whole += ",\n" + third.substr(third.find("\n{") + 1);
        }
        EXPECT_EQ(damaged.out, whole) << format;
    }
    const run_result info = tables.run(TABINFO_PATH, {"dmg"});
    EXPECT_EQ(info.status, 2);
    EXPECT_EQ(info.err, "tabinfo" + message);
    // The extent is still reported, from the rows that can be read.
    EXPECT_NE(info.out.find("extent of SHAPE: x -3 to 4, y 0.25 to 5\n"), std::string::npos)
        << info.out;
    // Failure outranks damage.
    EXPECT_EQ(tables.run(TABDUMP_PATH, {"dmg", "missing"}).status, 1);
    // The worst status is not the larger number: 1, for a table that could not be opened, wins
    // over 2, for damage. The damaged table comes first in one run and last in the other, so the
    // order must not matter.
    EXPECT_EQ(tables.run(TABINFO_PATH, {"missing", "dmg"}).status, 1);
}

// An index that gives fewer rows than the table file holds loses rows:
// every program says so once, with the entries and the rows, writes the
// rows it gives and exits with 2.  tabcoords and tabtext keep the
// library's own line on a count above the entries before theirs.
TEST(TableTools, AShortIndexIsDamageInEveryProgram) {
    const table_dir tables;
    std::filesystem::copy_file(tables.file("lev"), tables.file("dmg"));
    const fixture::byte_string whole = fixture::read_file(tables.file("lex"));
    // The first 16 bytes are the 8 in front and the entry of row 1. The count is left alone and
    // still says 3, which is above the single entry present.
    const fixture::byte_string one_entry(whole.begin(), whole.begin() + 16);
    fixture::byte_string count_of_one = one_entry;
    // The count is stored with its least significant byte first in this table, so setting one byte
    // turns 3 into 1. Count and entries then agree, and just the table file itself shows that rows
    // are missing.
    count_of_one[0] = 1;
    struct index_case {
        std::string what;
        fixture::byte_string index;
        std::string reason;
        bool library_says_so;  // the count is above the entries
    };
    const index_case cases[] = {
        {"cut to one entry", one_entry, "holds 1 entry (its count says 3)", true},
        {"a count of one", count_of_one, "holds 1 entry", false},
        {"empty", {}, "holds 0 entries", true},
    };
    for (const index_case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture::write_file(tables.file("dmx"), c.index);
        const std::string line =
            ": dmg: index dmx " + c.reason + " for the 3 rows the table file holds\n";
        // Both the cut index and the one with a count of one still give row 1; the empty one gives
        // none.
        const size_t rows_given = c.index.empty() ? 0 : 1;
        for (const char *program : {TABINFO_PATH, TABDUMP_PATH, TABPLOT_PATH}) {
            const run_result result = tables.run(program, {"dmg"});
            EXPECT_EQ(result.status, 2) << name_of(program);
            EXPECT_EQ(result.err, name_of(program) + line);
        }
        // For the empty index the range 4- selects nothing from the three rows of lev, so the
        // expected output is the bare header line.
        EXPECT_EQ(tables.run(TABDUMP_PATH, {"dmg", "--format", "csv"}).out,
                  tables
                      .run(TABDUMP_PATH,
                           {"lev", "--format", "csv", "--rows", rows_given == 0 ? "4-" : "1"})
                      .out);
        // The count shown is that of the rows the index gives, not of the three the table file
        // holds.
        EXPECT_NE(tables.run(TABINFO_PATH, {"dmg"})
                      .out.find("row count: " + std::to_string(rows_given) + "\n"),
                  std::string::npos);
        for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
            const run_result result = tables.run(program, {"dmg"});
            EXPECT_EQ(result.status, 2) << name_of(program);
            // These two programs may print the library's line first, so only the end is compared;
            // the next check ties that extra line to the cases marked for it.
            EXPECT_TRUE(result.err.ends_with(name_of(program) + line)) << result.err;
            EXPECT_EQ(result.err.find("bad row count") != std::string::npos, c.library_says_so)
                << result.err;
        }
    }
    // This relies on the empty index, the last case of the loop, still being in place: no row can
    // be read and just the closing word is written.
    EXPECT_EQ(tables.run(TABCOORDS_PATH, {"dmg"}).out, "END");
}

// A table written by others may give a name twice: JSON keeps every value,
// the later column under the name with a suffix no column has, and tabinfo
// says so.
TEST(TableTools, ANameGivenTwiceKeepsBothValuesInJson) {
    const table_dir tables;
    fixture::bytes row;
    // The fields in order: ID 1, a text of length 1 with a, another with b, the integer 7, and the
    // coordinate pair 1, 2. A column with a star as its count has its length stored in front of
    // the data.
    row.i32(1).i32(1).text("a").i32(1).text("b").i32(7).f32(1).f32(2);
    tool_tables::write_table(
        tables.file("twice"),
        "L;Twice;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,First,-,-,-,:"
        "NAME=T,*,N,Second,-,-,-,:NAME_2=I,1,N,Taken,-,-,-,:P=C,1,N,At,-,-,-,:;",
        false, {row}, true);
    // The second NAME would become NAME_2, but a real column has that name, so the suffix goes on
    // to NAME_3. The keys keep the order of the columns.
    EXPECT_EQ(tables.run(TABDUMP_PATH, {"--format", "jsonl", "twice"}).out,
              "{\"row\":1,\"ID\":1,\"NAME\":\"a\",\"NAME_3\":\"b\",\"NAME_2\":7,\"P\":[1,2]}\n");
    EXPECT_NE(tables.run(TABDUMP_PATH, {"--format", "geojson", "twice"})
                  .out.find("\"properties\":{\"NAME\":\"a\",\"NAME_3\":\"b\",\"NAME_2\":7}"),
              std::string::npos);
    // CSV has no need for unique names and repeats the header as the table gives it. The 22
    // characters are the header line up to and including its CR.
    EXPECT_EQ(tables.run(TABDUMP_PATH, {"--format", "csv", "twice"}).out.substr(0, 22),
              "ID,NAME,NAME,NAME_2,P\r");
    const run_result info = tables.run(TABINFO_PATH, {"twice"});
    EXPECT_EQ(info.status, 0);
    // Columns are counted from 0, so column 2 is the third one, the second of the two called NAME.
    EXPECT_NE(info.out.find("\nrepeated name: column 2 is named NAME too; JSON names it NAME_3\n"),
              std::string::npos)
        << info.out;
}

// A table cut short names its first ten damaged rows one by one and the
// rest in one line at the end, once for tabplot's two walks too.
TEST(TableTools, ATableCutShortNamesTenDamagedRowsThenCountsTheRest) {
    const table_dir tables;
    // With rows 3 on missing, 13 rows leave 11 damaged and 1020 leave 1,018. Ten are named, rows 3
    // to 12, and the rest is 1 or 1,008, which covers both the singular wording and the separator
    // for thousands.
    for (const int rows : {13, 1020}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        std::vector<fixture::bytes> made;
        for (int n = 1; n <= rows; ++n)
            made.push_back(fixture::bytes().i32(n).i32(1).f32(1).f32(2));
        tool_tables::write_table(tables.file("cut"),
                                 "L;Cut;-;ID=I,1,P,Id,-,-,-,:P=C,*,N,At,-,-,-,:;", false, made,
                                 true);
        fixture::byte_string table = fixture::read_file(tables.file("cut"));
        // A row takes 16 bytes: 4 for ID, 4 for the count of coordinates and 8 for the pair of
        // floats. With 13 rows, 11 times 16, or 176 bytes, are cut. The index stays whole, so its
        // entries from row 3 on point past the end of the file.
        table.resize(table.size() - size_t(rows - 2) * 16);  // rows 3 on are gone
        fixture::write_file(tables.file("cut"), table);
        const std::string summary =
            rows == 13 ? ": cut: 1 more row could not be read (row 13)\n"
                       : ": cut: 1,008 more rows could not be read (rows 13 to 1,020)\n";
        for (const char *program : {TABDUMP_PATH, TABINFO_PATH, TABPLOT_PATH}) {
            const std::string name = name_of(program);
            const run_result result = tables.run(program, {"cut"});
            EXPECT_EQ(result.status, 2) << name;
            // Ten lines for single rows and one summary make 11, which also shows that nothing is
            // reported twice.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 11) << result.err;
            EXPECT_EQ(result.err.rfind(name + ": cut: row 3: ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find(name + ": cut: row 12: "), std::string::npos) << result.err;
            EXPECT_TRUE(result.err.ends_with(name + summary)) << result.err;
        }
    }
}

// A file that is not a table: the reason says so, and nothing is written.
TEST(TableTools, AFileThatIsNotATableIsSaidToBeNone) {
    const table_dir tables;
    fixture::write_file(tables.file("notes"), std::string_view("just some text\n"));
    for (const char *program : {TABINFO_PATH, TABDUMP_PATH}) {
        const std::string name = std::filesystem::path(program).filename().string();
        const run_result result = tables.run(program, {"notes"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, name + ": notes: not a VPF table\n");
    }
}

// A run that finds nothing fails and says why; standard output stays
// empty, in JSON too.
TEST(TableTools, NothingFoundIsAFailureWithItsReasonAndNoOutput) {
    const table_dir tables;
    // The file that is no table lies one level down, so the search has to descend and pass over it
    // without a message of its own; the one line expected names the directory that was given.
    std::filesystem::create_directories(tables.file("empty/sub"));
    fixture::write_file(tables.file("empty/sub/notes"), std::string_view("no table\n"));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"empty"}, {"--json", "empty"}}) {
        const run_result empty = tables.run(TABINFO_PATH, args);
        EXPECT_EQ(empty.status, 1);
        // In JSON too the output is empty, not an empty array, so nothing may be written until a
        // first table has been found.
        EXPECT_EQ(empty.out, "");
        EXPECT_EQ(empty.err, "tabinfo: empty: no VPF tables found\n");
    }
    const run_result missing = tables.run(TABINFO_PATH, {"--json", "notes"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(missing.err.ends_with("tabinfo: notes: No such file or directory\n"))
        << missing.err;
    // An empty directory among others is one failure; the others are listed.
    const run_result among = tables.run(TABINFO_PATH, {"--json", "empty", "lfx", "--no-extent"});
    // The status is 1 although lfx was found and listed.
    EXPECT_EQ(among.status, 1);
    // The array opens directly with an object: the empty directory before it leaves neither an
    // element nor a stray comma.
    EXPECT_EQ(among.out.rfind("[{", 0), 0u) << among.out;
}

// --help and --version whose output cannot be written fail with the reason.
TEST(TableTools, AnAnswerThatCannotBeWrittenIsAFailure) {
    for (const char *program : {TABINFO_PATH, TABDUMP_PATH, TABPLOT_PATH, VPFBUILD_PATH}) {
        const std::string name = std::filesystem::path(program).filename().string();
        for (const char *option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            // The function given last prepares the child's standard output before the program
            // starts. If that fails the child ends with 126, which differs from the expected 1, so
            // a broken setup cannot pass for the tool's own failure.
            const run_result full = program_runner::run(program, {option}, "", "", [] {
                const int fd = open("/dev/full", O_WRONLY);
                if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
            });
            EXPECT_EQ(full.status, 1);
            // Standard output has no file name to report, so the message says write error where a
            // run with -o names the file.
            EXPECT_EQ(full.err, name + ": write error: No space left on device\n");
        }
    }
}

// Standard input ("-") and pipes cannot seek: the table is read from a
// copy in TMPDIR, which is gone when the tool ends.  A variable-length
// table cannot bring its index that way and is refused with that reason.
TEST(TableTools, ATableFromStandardInputOrAPipeIsReadFromACopyLeftNowhere) {
    const table_dir tables;
    const std::string temp = tables.file("temp");
    std::filesystem::create_directory(temp);
    // Standard input becomes a pipe that a grandchild fills with the file.
    const auto piped = [&](const std::string &name) {
        // The path is captured by value because it is built from the argument and would be gone
        // when the function runs; temp lives until the end of the test and can be held by
        // reference.
        return [&temp, path = tables.file(name)] {
            setenv("TMPDIR", temp.c_str(), 1);
            int ends[2];
            if (pipe(ends) != 0) _exit(126);
            // A process of its own does the writing: if the future tool filled the pipe itself, a
            // table larger than the pipe's capacity would block it before anything could read.
            if (fork() == 0) {
                // With its copy of the reading end closed, the writer fails rather than waits for
                // ever when a tool refuses the table and ends without reading it all.
                close(ends[0]);
                const fixture::byte_string bytes = fixture::read_file(path);
                (void)!write(ends[1], bytes.data(), bytes.size());
                // Ending with _exit skips the exit handlers and the stdio buffers inherited from
                // the test process, which would otherwise be run and flushed a second time.
                _exit(0);
            }
            // This process becomes the tool. If it kept the writing end open, its own read would
            // never see the end of the input.
            close(ends[1]);
            if (dup2(ends[0], 0) < 0) _exit(126);
        };
    };
    const std::string csv = tables.run(TABDUMP_PATH, {"--format=csv", "lfx"}).out;
    for (const char *path : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(path);
        const run_result dump = program_runner::run(TABDUMP_PATH, {"--format=csv", path}, "",
                                                    tables.file(""), piped("lfx"));
        EXPECT_EQ(dump.status, 0) << dump.err;
        EXPECT_EQ(dump.out, csv);
        const run_result info =
            program_runner::run(TABINFO_PATH, {path}, "", tables.file(""), piped("mfx"));
        EXPECT_EQ(info.status, 0) << info.err;
        // The output shows the name as it was given, not the path of the temporary copy.
        EXPECT_EQ(info.out.rfind(std::string("table: ") + path + "\n", 0), 0u) << info.out;
        EXPECT_NE(info.out.find("rows: fixed length"), std::string::npos) << info.out;
        for (const char *program : {TABDUMP_PATH, TABINFO_PATH}) {
            const run_result variable =
                program_runner::run(program, {path}, "", tables.file(""), piped("lev"));
            const std::string name = std::filesystem::path(program).filename().string();
            EXPECT_EQ(variable.status, 1);
            EXPECT_EQ(variable.out, "");
            EXPECT_EQ(variable.err, name + ": " + path +
                                        ": variable-length rows need their index file, which "
                                        "cannot come through a pipe\n");
        }
    }
    // A named pipe is copied as well; a file given as standard input too.
    const std::string fifo = tables.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const run_result named = program_runner::run(
        TABDUMP_PATH, {"--format=csv", "fifo"}, "", tables.file(""), [&temp, &tables, &fifo] {
            setenv("TMPDIR", temp.c_str(), 1);
            // Opening a named pipe for writing waits until a reader opens it, so the writer must
            // be a separate process or the tool would never start.
            if (fork() == 0) {
                const fixture::byte_string bytes = fixture::read_file(tables.file("lfx"));
                fixture::write_file(fifo, bytes);
                _exit(0);
            }
        });
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, csv);
    const fixture::byte_string lfx = fixture::read_file(tables.file("lfx"));
    const run_result redirected =
        tables.run(TABDUMP_PATH, {"--format=csv", "-"}, std::string(lfx.begin(), lfx.end()));
    EXPECT_EQ(redirected.out, csv);
    // Checked once after the runs above, the refused variable-length ones included, since a
    // refusal must clean up as well.
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "a copy was left behind";
}

// An upper-case name has an upper-case index, which tabinfo names.
TEST(TableTools, UpperCaseNamesHaveUpperCaseIndexes) {
    const table_dir tables;
    std::filesystem::copy_file(tables.file("lev"), tables.file("EDG"));
    std::filesystem::copy_file(tables.file("lex"), tables.file("EDX"));
    const run_result info = tables.run(TABINFO_PATH, {"EDG", "--no-extent"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("rows: variable length, index EDX\n"), std::string::npos) << info.out;
    // CSV output does not contain the table's name, so the copy under the upper-case name must
    // give identical bytes.
    EXPECT_EQ(tables.run(TABDUMP_PATH, {"EDG", "--format", "csv"}).out,
              tables.run(TABDUMP_PATH, {"lev", "--format", "csv"}).out);
    const run_result listing = tables.run(TABINFO_PATH, {"."});
    // The trailing space makes the match end with the name, so a longer name that merely begins
    // with EDG would not satisfy it.
    EXPECT_NE(listing.out.find("./EDG "), std::string::npos);
    EXPECT_EQ(listing.out.find("./EDX "), std::string::npos) << listing.out;
}

// ---- tabinfo on the samples --------------------------------------------------

TEST(Tabinfo, TheSamplesAndATreeOfThem) {
    const std::string samples = std::string(VPF_SOURCE_DIR) + "/samples";
    // The table is given with its full path, and the index line is expected with the same
    // directory in front.
    const run_result edg = program_runner::run(TABINFO_PATH, {samples + "/edg"});
    EXPECT_EQ(edg.status, 0);
    EXPECT_NE(edg.out.find("byte order: M (most significant byte first)\n"
                           "rows: variable length, index " +
                           samples + "/edx\nrow count: 12\ncolumns: 8\n"),
              std::string::npos)
        << edg.out;
    EXPECT_NE(edg.out.find("extent of COORDINATES: x 8.5 to 8.757218, y 49.74238 to 50.00781\n"),
              std::string::npos);
    const run_result lht = program_runner::run(TABINFO_PATH, {samples + "/lht"});
    EXPECT_NE(lht.out.find("rows: fixed length, 358 bytes\nrow count: 1\ncolumns: 15\n"),
              std::string::npos)
        << lht.out;

    // A tree: the samples twice, one copy deeper down, with a file that is
    // no table and an empty directory; index files are not listed.
    fixture::temp_dir tree;
    namespace fs = std::filesystem;
    fs::create_directories(tree.path() / "lib/deep/er");
    fs::create_directories(tree.path() / "empty");
    // The indexes edx and txx are copied along for two reasons: edg and txt need them for their
    // variable-length rows, and they are there to be left out of the listing.
    for (const std::string name : {"edg", "edx", "txt", "txx", "lht"}) {
        fs::copy_file(samples + "/" + name, tree.path() / "lib" / name);
        fs::copy_file(samples + "/" + name, tree.path() / "lib/deep/er" / name);
    }
    fixture::write_file(tree.file("lib/readme"), std::string_view("not a table\n"));
    const run_result listing = program_runner::run(TABINFO_PATH, {"lib"}, "", tree.path().string());
    EXPECT_EQ(listing.status, 0) << listing.err;
    // The paths come in sorted order, padded to the longest one, with the counts aligned on the
    // right. The singular row is padded to the width of rows, so the columns after it still line
    // up.
    EXPECT_EQ(listing.out,
              "lib/deep/er/edg  12 rows     8 columns  Edge Primitive Table\n"
              "lib/deep/er/lht   1 row     15 columns  Library Header Table\n"
              "lib/deep/er/txt  10 rows     3 columns  Text Primitive Table\n"
              "lib/edg          12 rows     8 columns  Edge Primitive Table\n"
              "lib/lht           1 row     15 columns  Library Header Table\n"
              "lib/txt          10 rows     3 columns  Text Primitive Table\n");
    const run_result empty =
        program_runner::run(TABINFO_PATH, {"empty", "--json"}, "", tree.path().string());
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "tabinfo: empty: no VPF tables found\n");
    EXPECT_EQ(empty.status, 1);
}

}  // namespace
