// The pieces the table tools share: their command line, row ranges, exit
// statuses, the reasons they give for tables that cannot be opened or rows
// that cannot be read, and the extent of coordinate columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "dump/arguments.h"
#include "dump/coordinates.h"
#include "dump/table_access.h"
#include "dump/tool_program.h"
#include "fixture.h"
#include "vpftable.h"

namespace {

// Runs the code shared by the table tools inside the test process, from the command line down to
// single coordinates. The option table here is what parse hands to dump::parse_arguments, so the
// argument tests know these three options and no others. The table tests write small files to a
// temporary directory, open them through dump::open_table and compare the rows visited, the status
// returned and the exact text on standard error. The coordinate tests feed arrays in memory
// through dump::for_each_position into an extent.
constexpr dump::option_spec specs[] = {
    {"format", '\0', true},
    {"no-extent", '\0', false},
    {"output", 'o', true},
};

// Builds an argv as main would get it, with the program name first, and parses it against specs.
// The words come in by value because argv needs writable char pointers; those pointers are good
// only until this function returns.
dump::arguments parse(std::vector<std::string> words) {
    std::vector<char *> argv{const_cast<char *>("tool")};
    for (std::string &word : words) argv.push_back(word.data());
    return dump::parse_arguments(int(argv.size()), argv.data(), specs);
}

TEST(ToolArguments, OptionsStandBeforeOrAfterThePathsInEitherForm) {
    // One command line and what it must parse to.
    struct case_t {
        std::vector<std::string> words;
        std::vector<std::string> paths;
        std::string format;  // "" when not given
        std::string output;
    };
    // A repeated option keeps its last value, so text followed by csv gives csv. After "--" even
    // "--format" and "-o" are paths, and a lone "-" is a path too. "--format=" is accepted with an
    // empty value, unlike a "--format" with nothing after it, which the next test expects to be an
    // error.
    const std::vector<case_t> cases = {
        {{"a", "--format", "csv", "b"}, {"a", "b"}, "csv", ""},
        {{"--format=jsonl", "a"}, {"a"}, "jsonl", ""},
        {{"a", "-o", "out", "--format", "text", "--format", "csv"}, {"a"}, "csv", "out"},
        {{"-oout", "a"}, {"a"}, "", "out"},
        {{"--output=x", "--", "--format", "-o"}, {"--format", "-o"}, "", "x"},
        {{"-", "a"}, {"-", "a"}, "", ""},
        {{"--format="}, {}, "", ""},
    };
    for (const case_t &c : cases) {
        const dump::arguments args = parse(c.words);
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(args.error, "");
        EXPECT_EQ(args.paths, c.paths);
        // value_or turns an absent option into "", so an option left out and one given an empty
        // value compare alike here.
        EXPECT_EQ(args.value("format").value_or(""), c.format);
        EXPECT_EQ(args.value("output").value_or(""), c.output);
    }
    EXPECT_TRUE(parse({"a", "--no-extent"}).has("no-extent"));
    EXPECT_FALSE(parse({"a"}).has("no-extent"));
}

TEST(ToolArguments, HelpAndVersionAnywhereAndUsageErrorsNamed) {
    EXPECT_TRUE(parse({"a", "-h"}).help);
    EXPECT_TRUE(parse({"--help", "a"}).help);
    EXPECT_TRUE(parse({"a", "--version"}).version);
    // Here "--help" stands after "--" and is a path, so the flag must stay unset.
    EXPECT_FALSE(parse({"--", "--help"}).help);
    // The message repeats the option as typed, dashes included, so "-o" is reported as "-o" and
    // not as "--output".
    const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"a", "--format"}, "option '--format' needs a value"},
        {{"-o"}, "option '-o' needs a value"},
        {{"--no-extent=1"}, "option '--no-extent' takes no value"},
    };
    for (const auto &[words, error] : errors) EXPECT_EQ(parse(words).error, error);
}

TEST(ToolArguments, RowRangesAreInclusiveFromOneWithEitherEndOpenAndNeverEmpty) {
    struct case_t {
        std::string text;
        bool valid;
        // Compared only for valid texts; the zeros in the invalid rows are fillers.
        int64_t first, last;
    };
    // An open start becomes 1 and an open end INT64_MAX, so "-4" is 1 to 4 and "5-" has no
    // practical upper limit. "-0" would run from 1 to 0 and is refused as empty, just as "1-0" is;
    // "0-3" is refused because rows count from 1.
    const std::vector<case_t> cases = {
        {"3-7", true, 3, 7},  {"5-", true, 5, INT64_MAX}, {"-4", true, 1, 4},  {"9", true, 9, 9},
        {"4-4", true, 4, 4},  {"1-0", false, 0, 0},       {"-0", false, 0, 0}, {"3-1", false, 0, 0},
        {"0-3", false, 0, 0}, {"-", false, 0, 0},         {"", false, 0, 0},   {"a-3", false, 0, 0},
        {"3-x", false, 0, 0}, {"3--4", false, 0, 0},
    };
    for (const case_t &c : cases) {
        const std::optional<dump::row_range> range = dump::parse_row_range(c.text);
        ASSERT_EQ(range.has_value(), c.valid) << c.text;
        // The assertion above has already matched the refusal to the case, so only ranges that
        // hold a value are dereferenced below.
        if (!range) continue;
        EXPECT_EQ(range->first, c.first) << c.text;
        EXPECT_EQ(range->last, c.last) << c.text;
    }
}

TEST(ToolStatus, FailureOutranksDamageWhichOutranksACompleteRun) {
    using dump::status;
    EXPECT_EQ(dump::worse(status::complete, status::damaged), status::damaged);
    EXPECT_EQ(dump::worse(status::damaged, status::failed), status::failed);
    // The same pair as above in the other order: the result must not depend on which status comes
    // first.
    EXPECT_EQ(dump::worse(status::failed, status::damaged), status::failed);
    EXPECT_EQ(dump::worse(status::complete, status::complete), status::complete);
}

// A variable-length table of three rows whose second index entry points
// outside the file.
std::string damaged_table(const fixture::temp_dir &dir) {
    // The * count makes V variable in length, so rows have no common size and are found through
    // the index file.
    const std::string header = "L;d;-;ID=I,1,P,Id,-,-,-,:V=T,*,N,v,-,-,-,:;";
    // The rows begin after a four-byte length and the header text. This header has 43 characters,
    // so the first row starts at byte 47.
    const int32_t first = int32_t(4 + header.size());
    // Nine bytes: a four-byte id, a four-byte count of 1 and the one character.
    const fixture::byte_string row = fixture::bytes().i32(9).i32(1).text("z").data();
    fixture::bytes table = fixture::table_start(header);
    // Only two rows are stored, at bytes 47 and 56, though the index lists three. Its third entry
    // points at the second stored row, so row 3 is readable while row 2 is not.
    table.raw(row).raw(row);
    const std::string path = dir.file("tab");
    fixture::write_file(path, table.data());
    // The index takes the table's name with the last letter changed to x. It holds the row count
    // and the header size, then an offset and a length for each row.
    fixture::write_file(dir.file("tax"), fixture::bytes()
                                             .i32(3)
                                             .i32(first - 4)
                                             .i32(first)
                                             .i32(9)
                                             .i32(99999)
                                             .i32(9)
                                             .i32(first + 9)
                                             .i32(9)
                                             .data());
    return path;
}

TEST(ToolTables, DamagedRowsAreReportedByNumberAndSkipped) {
    fixture::temp_dir dir;
    const std::string path = damaged_table(dir);
    const dump::program tool("tool", "usage: tool TABLE\n");
    dump::library_messages messages;
    dump::open_table table(tool, path, messages);
    ASSERT_TRUE(table.is_open());

    std::vector<int64_t> seen;
    ::testing::internal::CaptureStderr();
    // The default row_range covers the whole table. The callback returns true to go on, so the
    // walk must pass over row 2 and still reach row 3.
    const dump::status outcome =
        dump::walk_rows(tool, table, dump::row_range{}, [&](int64_t n, table_row) {
            seen.push_back(n);
            return true;
        });
    // Fetching the text also ends the capture, so the second walk below writes to the real
    // standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tool: " + path +
                  ": row 2: the index puts it at 99999, 9 bytes, outside the table's rows\n");
    EXPECT_EQ(outcome, dump::status::damaged);
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 3}));

    // A range past the end is no error; the walk stops when told to.
    seen.clear();
    // Starting at row 3 leaves the bad entry of row 2 out of the walk, which is why the same table
    // now gives complete. The end of 50 is cut to the three rows there are.
    EXPECT_EQ(dump::walk_rows(tool, table, dump::row_range{3, 50},
                              [&](int64_t n, table_row) {
                                  seen.push_back(n);
                                  return false;
                              }),
              dump::status::complete);
    EXPECT_EQ(seen, (std::vector<int64_t>{3}));
}

TEST(ToolTables, TablesThatCannotBeOpenedAreReportedWithTheReason) {
    fixture::temp_dir dir;
    const dump::program tool("tool", "usage: tool TABLE\n");
    dump::library_messages messages;
    const std::string missing = dir.file("missing");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dump::open_table(tool, missing, messages).is_open());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tool: " + missing + ": No such file or directory\n");
}

// In a child, whose standard input the library's key wait may take.
TEST(ToolTablesDeathTest, AMissingIndexIsNamedInTheReason) {
    fixture::temp_dir dir;
    const std::string lone = dir.file("lone");
    // The * count makes the table need an index, and none is written beside it.
    fixture::write_file(lone, fixture::table_start("L;d;-;ID=I,*,P,Id,:;").data());
    // Never returns: it leaves the child with 0 if the open was refused as expected, 1 if the
    // table opened, or 90 if standard input could not be replaced.
    const auto open_lone = [&] {
        // With /dev/null as standard input, a wait for a key meets end of file at once instead of
        // holding up the test.
        if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(90);
        const dump::program tool("tool", "usage: tool TABLE\n");
        dump::library_messages messages;
        std::_Exit(dump::open_table(tool, lone, messages).is_open() ? 1 : 0);
    };
    // The anchors at both ends demand that this one line is all the child writes to standard
    // error.
    EXPECT_EXIT(
        open_lone(), ::testing::ExitedWithCode(0),
        "^tool: " + lone + ": index " + dir.file("lonx") + ": No such file or directory\n$");
}

TEST(ToolCoordinates, ExtentsSkipPositionsThatAreNotFinite) {
    dump::extent box;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the first and last points are finite in both axes. A skipped point is dropped whole:
    // the 5 beside the NaN must not raise the y maximum, nor the 3 beside the infinity the x
    // maximum.
    const coord_2f points[] = {
        {1, -2}, {nan, 5}, {3, std::numeric_limits<float>::infinity()}, {-4, 0.5f}};
    field_value value{4, const_cast<coord_2f *>(points)};
    dump::for_each_position('C', value, [&](double x, double y, double z) { box.add(x, y, z); });
    EXPECT_EQ(box.positions, 2);
    EXPECT_EQ(box.min[0], -4);
    EXPECT_EQ(box.max[0], 1);
    EXPECT_EQ(box.min[1], -2);
    EXPECT_EQ(box.max[1], 0.5);

    dump::extent deep;
    // With three axes z counts as well, so the second position below is dropped for its NaN z
    // although its x and y are finite.
    deep.axes = 3;
    const coord_3d positions[] = {{1, 2, 3}, {0, 5, std::nan("")}, {-1, 0, -3}};
    field_value three{3, const_cast<coord_3d *>(positions)};
    // The type letter must suit the array's element type: 'Y' goes with coord_3d here, as 'C' went
    // with coord_2f above.
    dump::for_each_position('Y', three, [&](double x, double y, double z) { deep.add(x, y, z); });
    EXPECT_EQ(deep.positions, 2);
    EXPECT_EQ(deep.min[2], -3);
    EXPECT_EQ(deep.max[2], 3);
    // Merging adds the counts, 2 + 2, and takes the wider bound on each side: x keeps -4 over -1,
    // and the y maximum rises from 0.5 to 2.
    box.merge(deep);
    EXPECT_EQ(box.positions, 4);
    EXPECT_EQ(box.min[0], -4);
    EXPECT_EQ(box.max[1], 2);

    // A count of zero comes with a null pointer, so the callback must not run even once.
    field_value none{0, nullptr};
    int visits = 0;
    dump::for_each_position('B', none, [&](double, double, double) { ++visits; });
    EXPECT_EQ(visits, 0);
}

}  // namespace
