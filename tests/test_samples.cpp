// The bundled samples and the build tool that makes them: rebuilding from
// samples/src gives the committed files byte for byte, and vpfbuild reads
// its row text as documented.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "internal.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// Built from the VPF_SOURCE_DIR macro. The tests here read the committed samples below this path,
// while rebuilt files go to a temp_dir.
const fs::path samples = fs::path(VPF_SOURCE_DIR) / "samples";

// What the shell-based run() below gives back: the exit code, or -1 without a normal exit, and the
// whole of standard error. It is a different type from program_runner::run_result, which holds
// standard output too and is used where that output matters.
struct run_result {
    int status;
    std::string errors;
};

// Runs a command line through the shell with standard output discarded and standard error sent to
// stderr.txt in dir, which is then read back. The file stays in dir, so a test that counts the
// entries there has to count it as well.
run_result run(const std::string &command, const fixture::temp_dir &dir) {
    const std::string errors = dir.file("stderr.txt");
    const int raw = std::system((command + " >/dev/null 2>" + errors).c_str());
    const auto bytes = fixture::read_file(errors);
    // std::system gives a wait status, not an exit code: on Linux an exit code of 1 arrives as
    // 256, and WEXITSTATUS turns it back into 1. If the shell did not exit normally, or
    // std::system itself failed, the status is -1, which matches neither the 0 nor the 1 that the
    // tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(bytes.begin(), bytes.end())};
}

// Writes both inputs into dir and builds the table "tab" there. A further call with the same dir
// overwrites the inputs and builds over the earlier table, which is how the replacement test
// works. A table with variable-length rows also gets an index file, named by changing the last
// letter to x: "tab" gives "tax".
run_result vpfbuild(const fixture::temp_dir &dir, std::string_view definition,
                    std::string_view rows) {
    fixture::write_file(dir.file("table.def"), definition);
    fixture::write_file(dir.file("table.rows"), rows);
    return run(std::string(VPFBUILD_PATH) + " " + dir.file("table.def") + " " +
                   dir.file("table.rows") + " " + dir.file("tab"),
               dir);
}

// Hands the build script the vpfbuild under test and an empty place to write to, then compares the
// result with the committed files in both directions: by content for each committed file, and by
// number for files that only the rebuild made.
TEST(Samples, RebuildingFromTheSourcesGivesTheSameBytes) {
    fixture::temp_dir dir;
    const run_result result = run(
        "sh " + (samples / "rebuild.sh").string() + " " + VPFBUILD_PATH + " " + dir.path().string(),
        dir);
    ASSERT_EQ(result.status, 0) << result.errors;
    for (const char *name : {"edg", "edx", "txt", "txx", "lht"}) {
        SCOPED_TRACE(name);
        const auto committed = fixture::read_file(samples / name);
        // Without this check, a sample that could not be read might compare equal to a rebuilt
        // file that is empty too.
        ASSERT_FALSE(committed.empty());
        EXPECT_EQ(fixture::read_file(dir.path() / name), committed);
    }
    // lht has fixed-length rows, so it needs no index; lhx is the name its index would have had.
    EXPECT_FALSE(fs::exists(dir.path() / "lhx"));
    // The sample database, file for file.
    size_t files = 0;
    for (const fs::directory_entry &item : fs::recursive_directory_iterator(samples / "db")) {
        if (!item.is_regular_file()) continue;
        // Taken relative to samples, not to samples/db, so that the path keeps its leading db/ and
        // can be appended to the rebuilt directory as it is.
        const fs::path relative = fs::relative(item.path(), samples);
        SCOPED_TRACE(relative.string());
        EXPECT_EQ(fixture::read_file(dir.path() / relative), fixture::read_file(item.path()));
        ++files;
    }
    // The walk above starts from the committed files and would miss an extra one in the rebuilt
    // tree. Counting the rebuilt files separately catches it.
    size_t rebuilt = 0;
    for (const fs::directory_entry &item : fs::recursive_directory_iterator(dir.path() / "db"))
        rebuilt += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(rebuilt, files);
    // A lower bound, so that the comparison cannot pass on a nearly empty tree, where 0 rebuilt
    // files would equal 0 committed ones.
    EXPECT_GT(files, 50u);
}

TEST(Samples, EachSampleIsTheKindOfTableItStandsFor) {
    // The properties a sample has to keep to be useful: its byte order, whether its rows have a
    // fixed length, and a column type code that at least one of its columns must have.
    struct expected_kind {
        const char *name;
        bool msb_first;
        bool fixed_length;
        char needs_type;
    };
    for (const expected_kind &kind :
         {expected_kind{"edg", true, false, 'K'}, expected_kind{"txt", false, false, 'T'},
          expected_kind{"lht", false, true, 'D'}}) {
        SCOPED_TRACE(kind.name);
        table_desc table = vpf_open_table((samples / kind.name).c_str(), 1, "rb", nullptr);
        ASSERT_EQ(table.is_open, 1);
        EXPECT_EQ(table.msb_first, kind.msb_first ? 1 : 0);
        // Only the sign matters here: a table with fixed-length rows has a record_length above 0,
        // and one with variable-length rows does not.
        EXPECT_EQ(table.record_length > 0, kind.fixed_length);
        EXPECT_GT(table.row_count, 0);
        bool has_type = false;
        for (int32_t i = 0; i < table.column_count; ++i) {
            has_type = has_type || table.columns[i].type_code == kind.needs_type;
        }
        EXPECT_TRUE(has_type);
        close_table(&table);
    }
}

// One row of every type as text, read back through the library.
TEST(VpfBuild, RowTextOfEveryTypeBecomesTheValuesItSpells) {
    fixture::temp_dir dir;
    // The definition's trailing backslash joins its two lines, and the comment and blank lines
    // ahead of the row are skipped. The row has 13 fields for 13 columns. Blanks separate the
    // numbers of an array, semicolons separate dates, points and key triplets, and \| is a bar
    // within a text. The closing bar leaves an empty last field for the X column, and the line
    // ends in CR LF.
    const run_result result =
        vpfbuild(dir,
                 "# a definition over two lines\n"
                 "M;Every type;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,-,-,-,-,:CODE=T,4,N,-,-,-,-,:\\\n"
                 "S=S,*,N,-,-,-,-,:F=F,1,N,-,-,-,-,:R=R,*,N,-,-,-,-,:D=D,*,N,-,-,-,-,:"
                 "C=C,*,N,-,-,-,-,:Z=Z,1,N,-,-,-,-,:B=B,*,N,-,-,-,-,:Y=Y,1,N,-,-,-,-,:"
                 "K=K,*,N,-,-,-,-,:X=X,*,N,-,-,-,-,:;\n",
                 "# comment\n"
                 "\n"
                 "7|Weir \\| Lock|AB|-32767 12|null|0.25 -8|19991231235959;20000101000000+0100|"
                 "1 2;-3 0.25|1 2 3|-1.5 1e10|4 5 6|0xE4:16909060,65535,171;64:5,0,0|\r\n");
    ASSERT_EQ(result.status, 0) << result.errors;

    table_desc table = vpf_open_table(dir.file("tab").c_str(), 1, "rb", nullptr);
    ASSERT_EQ(table.is_open, 1);
    ASSERT_EQ(table.row_count, 1);
    EXPECT_EQ(table.msb_first, 1);
    table_row row = fetch_row(1, table);
    ASSERT_NE(row, nullptr);
    // Copies n raw bytes of column i. The caller works out n as the element count times the
    // element size, such as 2 shorts of 2 bytes for column 3, and must not ask for more than the
    // row holds.
    auto bytes = [&](int i, size_t n) { return std::string(static_cast<char *>(row[i].data), n); };
    // The bytes of a value as this machine holds it. Comparing these with bytes() also proves that
    // values written most significant byte first come back in the host's order.
    auto raw = [](const auto &v) {
        return std::string(reinterpret_cast<const char *>(&v), sizeof v);
    };

    EXPECT_EQ(*static_cast<int32_t *>(row[0].data), 7);
    EXPECT_EQ(std::string(static_cast<char *>(row[1].data)), "Weir | Lock");
    // A text column with a fixed count of 4 is padded with blanks, so AB comes back with two of
    // them.
    EXPECT_EQ(std::string(static_cast<char *>(row[2].data)), "AB  ");
    const int16_t shorts[2] = {-32767, 12};
    EXPECT_EQ(bytes(3, 4), raw(shorts));
    // A null float is the bit pattern 0x7FFFFFFF, which is a NaN. A NaN is not equal even to
    // itself, so the check has to compare bytes instead of floats.
    EXPECT_EQ(bytes(4, 4), raw(std::bit_cast<float>(UINT32_C(0x7FFFFFFF))));
    const double doubles[2] = {0.25, -8};
    EXPECT_EQ(bytes(5, 16), raw(doubles));
    EXPECT_EQ(row[6].count, 2);
    // Each date takes 20 characters, padded with blanks: 14 digits and 6 blanks for the first, 14
    // digits, a 5-character zone and 1 blank for the second, 40 in all.
    EXPECT_EQ(bytes(6, 40), "19991231235959      20000101000000+0100 ");
    const coord_2f points[2] = {{1, 2}, {-3, 0.25f}};
    EXPECT_EQ(bytes(7, 16), raw(points));
    EXPECT_EQ(bytes(8, 12), raw(coord_3f{1, 2, 3}));
    EXPECT_EQ(bytes(9, 16), raw(coord_2d{-1.5, 1e10}));
    EXPECT_EQ(bytes(10, 24), raw(coord_3d{4, 5, 6}));
    // Size codes may be written in hex or in decimal: the row's 64 is 0x40 here. The code holds
    // two bits for each id from the top down, where 0 means absent and 1, 2 and 3 mean 1, 2 and 4
    // bytes. So 0xE4, or 11 10 01 00, gives the row id 4 bytes, the tile id 2 and the external id
    // 1.
    const key_triplet keys[2] = {{0xE4, 16909060, 65535, 171}, {0x40, 5, 0, 0}};
    ASSERT_EQ(row[11].count, 2);
    // A key_triplet is packed into 13 bytes, one for the size codes and four for each of three
    // ids, so two of them take 26.
    EXPECT_EQ(bytes(11, 26), raw(keys));
    // The row is released while the table is still open, since release_row takes the table as
    // well; close_table comes last.
    release_row(row, table);
    close_table(&table);
}

// An empty field of a variable text or coordinate column is stored with a
// count of 0, and reads back as the empty text and as no points: not as a
// blank, and not as a point at 0 0 that would move the extent.  Other
// types keep one null element, which reads back as null.
TEST(VpfBuild, EmptyFieldsReadBackAsNoValueNotAsAnInventedOne) {
    fixture::temp_dir dir;
    // Row 1 fills each column, and row 2 has an id followed by four empty fields. Having both in
    // one table lets the extent check below tell real points from an invented one.
    ASSERT_EQ(vpfbuild(dir,
                       "L;t;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,-,-,-,-,:PTS=C,*,N,-,-,-,-,:"
                       "P3=Y,*,N,-,-,-,-,:H=I,*,N,-,-,-,-,:;\n",
                       "1|Main|1 2;3 4|1 2 3|5\n2||||\n")
                  .status,
              0);
    table_desc table = vpf_open_table(dir.file("tab").c_str(), 1, "rb", nullptr);
    table_row row = fetch_row(2, table);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[1].count, 0);
    EXPECT_EQ(row[2].count, 0);
    EXPECT_EQ(row[2].data, nullptr);
    EXPECT_EQ(row[3].count, 0);
    // The integer column is the contrast: its empty field still counts one element, a null.
    EXPECT_EQ(row[4].count, 1);
    release_row(row, table);
    close_table(&table);
    const program_runner::run_result json =
        program_runner::run(TABDUMP_PATH, {"--format", "jsonl", "--rows", "2", dir.file("tab")});
    // The three kinds of empty stay distinct in JSON: an empty string for the text, null for the
    // coordinate columns without points, and an array holding one null for the integers.
    EXPECT_EQ(json.out,
              "{\"row\":2,\"ID\":2,\"NAME\":\"\",\"PTS\":null,\"P3\":null,\"H\":[null]}\n");
    const program_runner::run_result text =
        program_runner::run(TABDUMP_PATH, {"--rows", "2", "--columns", "NAME", dir.file("tab")});
    EXPECT_EQ(text.out, "ROW 2\nNAME (T) = \"\"\n");
    const program_runner::run_result info = program_runner::run(TABINFO_PATH, {dir.file("tab")});
    // Row 1's points 1 2 and 3 4 alone set this extent. A point at 0 0 from the empty row would
    // have made it x 0 to 3, y 0 to 4.
    EXPECT_NE(info.out.find("extent of PTS: x 1 to 3, y 2 to 4\n"), std::string::npos) << info.out;
}

TEST(VpfBuild, ABadRowIsReportedWithItsLineAndLeavesNothingBehind) {
    const std::string definition =
        "L;Bad rows;-;ID=I,1,P,Id,-,-,-,:NAME=T,4,N,-,-,-,-,:PTS=C,*,N,-,-,-,-,:"
        "KEY=K,1,N,-,-,-,-,:;\n";
    // The message is searched for within standard error, so it can leave out the temporary
    // directory's path, which differs from run to run.
    struct bad_row {
        const char *row;
        const char *message;
    };
    // The key cases follow from the two-bit size codes. 0x40 gives the row id 1 byte, which ends
    // at 255, so 300 does not fit. 0xC0 gives it 4 bytes but leaves no room for a tile id, so 5 is
    // refused. 0x60 gives the tile id 2 bytes, and 65536 is one past their limit.
    const bad_row cases[] = {
        {"2|Main|1 2", "table.rows:2: 4 fields wanted, 3 given"},
        {"2|Main|1 2|64:1,0,0|", "table.rows:2: 4 fields wanted, 5 given"},
        {"2|Mainz|1 2|64:1,0,0", "table.rows:2: column NAME: the text is longer than 4"},
        {"two|Main|1 2|64:1,0,0",
         "table.rows:2: column ID: not a number of the column's type: \"two\""},
        {"2 3|Main|1 2|64:1,0,0", "table.rows:2: column ID: 1 values wanted, 2 given"},
        {"2|Main|1 2 3|64:1,0,0",
         "table.rows:2: column PTS: a coordinate needs 2 numbers: \"1 2 3\""},
        {"2|Main|1 2|64:1,0",
         "table.rows:2: column KEY: a key triplet is codes:row,tile,ext or row,tile,ext: "
         "\"64:1,0\""},
        {"2|Main|1 2|0x40:300,0,0",
         "table.rows:2: column KEY: the row id 300 does not fit its size code: it has 1 byte"},
        {"2|Main|1 2|0x40:-1,0,0",
         "table.rows:2: column KEY: the row id -1 does not fit its size code: it has 1 byte"},
        {"2|Main|1 2|0xC0:300,5,9",
         "table.rows:2: column KEY: the tile id 5 does not fit its size code: it is absent"},
        {"2|Main|1 2|0x60:1,65536,0",
         "table.rows:2: column KEY: the tile id 65536 does not fit its size code: it has 2 bytes"},
        {"2|Main|1 2|0x100:1,0,0", "table.rows:2: column KEY: size codes are one byte: \"0x100\""},
    };
    for (const bad_row &c : cases) {
        SCOPED_TRACE(c.row);
        fixture::temp_dir dir;
        const run_result result =
            vpfbuild(dir, definition, std::string("1|Weir|1 2|64:1,0,0\n") + c.row + "\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        // Exactly one line end means one message: the first mistake is reported and nothing
        // follows it.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(dir.path() / "tab"));
        EXPECT_FALSE(fs::exists(dir.path() / "tax"));
    }
}

// A build that fails leaves the table and index it was to replace as they
// were, and nothing beside them; one that succeeds replaces both.
TEST(VpfBuild, AFailedBuildLeavesTheOldTableAndIndex) {
    // The point column has a variable count, so the build makes an index, tax, beside the table,
    // and both have to survive the failure.
    const std::string definition = "L;t;-;ID=I,1,P,Id,-,-,-,:P=C,*,N,Points,-,-,-,:;\n";
    fixture::temp_dir dir;
    ASSERT_EQ(vpfbuild(dir, definition, "1|1 2\n").status, 0);
    const auto table = fixture::read_file(dir.path() / "tab");
    const auto index = fixture::read_file(dir.path() / "tax");
    // The second row gives a single number where a coordinate needs two, so the build fails
    // partway through the rows.
    const run_result bad = vpfbuild(dir, definition, "1|1 2\n2|3\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(fixture::read_file(dir.path() / "tab"), table);
    EXPECT_EQ(fixture::read_file(dir.path() / "tax"), index);
    // Comparing contents would not show a stray temporary file, so the directory's entries are
    // counted too.
    size_t files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 5u) << "table.def, table.rows, stderr.txt, tab, tax";
    ASSERT_EQ(vpfbuild(dir, definition, "1|1 2\n2|3 4\n").status, 0);
    table_desc rebuilt = vpf_open_table(dir.file("tab").c_str(), 1, "rb", nullptr);
    // The first build had one row; two rows show that the successful build took its place.
    EXPECT_EQ(rebuilt.row_count, 2);
    close_table(&rebuilt);
}

// A device is written in place: a write that fails leaves it a device,
// and no index of it behind.
TEST(VpfBuild, ADeviceIsWrittenInPlaceAndNeverRemoved) {
    fixture::temp_dir dir;
    const std::string full = dir.file("full");
    // Character device 1, 7 is /dev/full on Linux, where each write fails for lack of space.
    // Making the node takes root, and mknod can be refused even then, so either case skips the
    // test. The user id is checked first, so mknod is not tried without root.
    if (::geteuid() != 0 || ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    fixture::write_file(dir.file("table.def"),
                        "L;t;-;ID=I,1,P,Id,-,-,-,:P=C,*,N,Points,-,-,-,:;\n");
    fixture::write_file(dir.file("table.rows"), "1|1 2\n");
    const program_runner::run_result result =
        program_runner::run(VPFBUILD_PATH, {dir.file("table.def"), dir.file("table.rows"), full});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("vpfbuild: "), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_character_file(full));
    // The index name for "full" by the same rule: the last letter becomes x.
    EXPECT_FALSE(fs::exists(dir.file("fulx")));
}

// The texts of a table as the library reads them back.
struct stored_texts {
    std::string description;
    std::string column_description;
    std::vector<std::string> names;  // column 1 of each row
};

// If the table does not open, the result is empty, and a row that cannot be fetched is left out,
// so the caller's comparison fails instead of this helper crashing. Any table with rows must have
// a text column second, as row[1] is read as characters.
stored_texts read_texts(const std::string &path) {
    stored_texts texts;
    table_desc table = vpf_open_table(path.c_str(), 1, "rb", nullptr);
    if (table.is_open == 0) return texts;
    texts.description = table.table_description;
    texts.column_description = table.columns[0].column_description;
    for (int32_t n = 1; n <= table.row_count; ++n) {
        table_row row = fetch_row(n, table);
        if (row == nullptr) continue;
        // The length comes from the stored count, so the text is taken whole without relying on a
        // terminator.
        texts.names.emplace_back(static_cast<const char *>(row[1].data), size_t(row[1].count));
        release_row(row, table);
    }
    close_table(&table);
    return texts;
}

// Both files are read as UTF-8 with LF or CR LF line ends, and texts stored
// as ISO 8859-1; --raw stores the bytes as they are.  A character outside
// ISO 8859-1, or bytes that are not UTF-8, are refused by line and column.
TEST(VpfBuild, TextsAreReadAsUtf8AndStoredAsIso8859_1UnlessRaw) {
    fixture::temp_dir dir;
    const std::string d = dir.path().string() + "/";
    // The literals are split after \x9F because a hex escape takes in every hex digit that
    // follows, and the e of "en" would become part of it. The definition uses CR LF throughout,
    // also after its continuation backslash, while the rows mix CR LF with plain LF.
    fixture::write_file(d + "u.def",
                        "# Stra\xC3\x9F"
                        "en\r\nL;Stra\xC3\x9F"
                        "en;-;ID=I,1,P,Gr\xC3\xB6\xC3\x9F"
                        "e,-,-,-,:\\\r\nNAME=T,*,N,Name,-,-,-,:;\r\n");
    fixture::write_file(d + "u.rows",
                        "1|Stra\xC3\x9F"
                        "e\r\n2|\xC3\xBF\n");
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "utf-8");
        std::vector<std::string> args = {d + "u.def", d + "u.rows", d + "tab"};
        // The option goes in front of the three operands.
        if (raw) args.insert(args.begin(), "--raw");
        const program_runner::run_result built = program_runner::run(VPFBUILD_PATH, args);
        ASSERT_EQ(built.status, 0) << built.err;
        const stored_texts texts = read_texts(d + "tab");
        if (raw) {
            EXPECT_EQ(texts.description,
                      "Stra\xC3\x9F"
                      "en");
            EXPECT_EQ(texts.names, (std::vector<std::string>{"Stra\xC3\x9F"
                                                             "e",
                                                             "\xC3\xBF"}));
        } else {
            // The two UTF-8 bytes C3 9F are the one character U+00DF, which ISO 8859-1 stores as
            // the single byte DF.
            EXPECT_EQ(texts.description,
                      "Stra\xDF"
                      "en");
            EXPECT_EQ(texts.column_description,
                      "Gr\xF6\xDF"
                      "e");
            EXPECT_EQ(texts.names, (std::vector<std::string>{"Stra\xDF"
                                                             "e",
                                                             "\xFF"}));
        }
    }
    const std::string latin1 =
        " is not in ISO 8859-1, which tables store; --raw stores the "
        "bytes as they are\n";
    // Each case fails differently: a character that is valid but beyond ISO 8859-1, a byte FF that
    // UTF-8 does not use, C0, which cannot start a valid sequence, and a three-byte sequence cut
    // off after two. Columns count from 1, so in the row 1|a the byte after the a is at column 4.
    const struct {
        const char *definition;  // nullptr for u.def
        const char *rows;
        std::string message;
    } refused[] = {
        {nullptr,
         "1|ok\n2|\xC5\x81\xC3\xB3"
         "d\xC5\xBA\n",
         "u.rows:2:3: '\xC5\x81' (U+0141)" + latin1},
        {nullptr, "1|a\xFF\n", "u.rows:1:4: byte 0xFF is not UTF-8\n"},
        {nullptr, "1|\xC0\xAF\n", "u.rows:1:3: byte 0xC0 is not UTF-8\n"},
        {nullptr, "1|\xE2\x82\n", "u.rows:1:3: byte 0xE2 is not UTF-8\n"},
        {"L;t;-;ID=I,1,P,Id \xE2\x9C\x93,-,-,-,:NAME=T,*,N,Name,:;\n", "1|a\n",
         "u2.def:1:19: '\xE2\x9C\x93' (U+2713)" + latin1},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message);
        const std::string definition = c.definition != nullptr ? d + "u2.def" : d + "u.def";
        if (c.definition != nullptr)
            fixture::write_file(definition, std::string_view(c.definition));
        // This overwrites the good u.rows from above, so the builds that need it have to run
        // before this loop.
        fixture::write_file(d + "u.rows", std::string_view(c.rows));
        const program_runner::run_result result =
            program_runner::run(VPFBUILD_PATH, {definition, d + "u.rows", d + "bad"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "vpfbuild: " + d + c.message);
        EXPECT_FALSE(fs::exists(d + "bad"));
    }
}

// Mistakes that the header parser would report as something else are
// named for what they are.
TEST(VpfBuild, DefinitionMistakesAreNamedForWhatTheyAre) {
    fixture::temp_dir dir;
    const std::string d = dir.path().string() + "/";
    fixture::write_file(d + "good.rows", "1|a\n");
    // The good half of each pair: a case that spoils only the definition is built with good.rows,
    // and one that spoils only the rows with good.def.
    fixture::write_file(d + "good.def", "L;t;-;ID=I,1,P,Id,:NAME=T,*,N,Name,:;\n");
    const std::string no_mark =
        ": the file begins with a UTF-8 byte-order mark (EF BB BF); save "
        "it without one\n";
    const std::string comment =
        ": a '#' inside an item opens a comment in a header definition; for the character itself "
        "write \\# inside double quotes, as \"No. \\# 5\"\n";
    // Exactly one of definition and rows is set in each case; the null one selects the good file.
    // The expected positions count comment lines and continued lines as they stand in the file: in
    // the last case the # is the 17th character of the second line.
    const struct {
        const char *definition;
        const char *rows;
        std::string message;
    } cases[] = {
        {"\xEF\xBB\xBFL;t;-;ID=I,1,P,Id,:;\n", nullptr, "bad.def" + no_mark},
        {nullptr,
         "\xEF\xBB\xBF"
         "1|a\n",
         "bad.rows" + no_mark},
        {"X;t;-;ID=I,1,P,Id,:;\n", nullptr,
         "bad.def:1:1: unknown byte-order letter 'X': a header definition begins with L (least "
         "significant byte first) or M (most significant byte first)\n"},
        {"# a comment\nL;t;-;ID=I,1,P,Row # id,:NAME=T,*,N,Name,:;\n", nullptr,
         "bad.def:2:20" + comment},
        {"L;t;-;ID=I,1,P,Id,:\\\nNAME=T,*,N,\"No. # 5\",:;\n", nullptr, "bad.def:2:17" + comment},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The file that a case does not use is written empty and is not passed to vpfbuild.
        fixture::write_file(d + "bad.def", std::string_view(c.definition ? c.definition : ""));
        fixture::write_file(d + "bad.rows", std::string_view(c.rows ? c.rows : ""));
        const program_runner::run_result result = program_runner::run(
            VPFBUILD_PATH, {d + (c.definition ? "bad.def" : "good.def"),
                            d + (c.rows ? "bad.rows" : "good.rows"), d + "tab"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "vpfbuild: " + d + c.message);
        EXPECT_FALSE(fs::exists(d + "tab"));
    }
    // The ways to write one: \# in quotes, or a comment that begins an item.
    fixture::write_file(d + "hash.def",
                        "L;t;-;ID=I,1,P,\"No. \\# 5\",:NAME=T,*,N,#note\\Name,:;\n");
    const program_runner::run_result hash =
        program_runner::run(VPFBUILD_PATH, {d + "hash.def", d + "good.rows", d + "tab"});
    ASSERT_EQ(hash.status, 0) << hash.err;
    EXPECT_EQ(read_texts(d + "tab").column_description, "No. # 5");
}

// Key triplets given without size codes are stored in the narrowest widths
// that hold their ids; given with them, ids that fit are stored as given.
TEST(VpfBuild, KeyTripletsWithoutSizeCodesTakeTheWidthsThatFit) {
    fixture::temp_dir dir;
    // A dash stands for an absent id. 300 needs 2 bytes and 9 needs 1, so the first triplet's
    // codes are 10 00 01 00, or 0x84. 70000 needs 4 bytes, which makes the second 00 00 11 00, or
    // 0x0C. The third keeps its 0xFC, though 65535 and 255 would fit in less.
    ASSERT_EQ(vpfbuild(dir, "L;t;-;ID=I,1,P,Id,-,-,-,:K=K,*,N,-,-,-,-,:;\n",
                       "1|300,-,9;-,-,70000;0xFC:4294967295,65535,255\n")
                  .status,
              0);
    table_desc table = vpf_open_table(dir.file("tab").c_str(), 1, "rb", nullptr);
    table_row row = fetch_row(1, table);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row[1].count, 3);
    // Members of the packed record are compared as copies.
    key_triplet keys[3];
    // The count of 3 was asserted first, so the copy stays within the row's data. The int64_t
    // casts below make temporaries, because the test macros bind references and a packed member
    // may be misaligned.
    std::memcpy(keys, row[1].data, sizeof keys);
    EXPECT_EQ(int64_t(keys[0].size_codes), 0x84);
    EXPECT_EQ(int64_t(keys[0].row_id), 300);
    EXPECT_EQ(int64_t(keys[0].external_id), 9);
    EXPECT_EQ(int64_t(keys[1].size_codes), 0x0C);
    EXPECT_EQ(int64_t(keys[1].external_id), 70000);
    EXPECT_EQ(int64_t(keys[2].size_codes), 0xFC);
    // The row id is a signed 32-bit field, so 4294967295, with all its bits set, reads back as -1.
    EXPECT_EQ(int64_t(keys[2].row_id), -1);
    EXPECT_EQ(int64_t(keys[2].tile_id), 65535);
    EXPECT_EQ(int64_t(keys[2].external_id), 255);
    release_row(row, table);
    close_table(&table);
}

// What the library would change of a definition without a word: a name
// given twice is refused, naming the line and the column, and nothing is
// written; a description cut to 80 characters, a tab dropped from an item
// and a count written -1 are built with a warning each.
TEST(VpfBuild, ADefinitionIsNotChangedWithoutAWord) {
    fixture::temp_dir dir;
    const run_result twice = vpfbuild(dir,
                                      "# two columns named NAME\n"
                                      "L;t;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,-,-,-,-,:\\\n"
                                      "NAME=I,1,N,-,-,-,-,:;\n",
                                      "1|a|2\n");
    EXPECT_EQ(twice.status, 1);
    // The line named is that of the second NAME, the third of the file, and the columns count from
    // 0, with ID as 0.
    EXPECT_EQ(twice.errors, "vpfbuild: " + dir.file("table.def") +
                                ":3: column NAME: the name is given twice (columns 1 and 2)\n");
    EXPECT_FALSE(fs::exists(dir.path() / "tab"));

    // One character more than the reader keeps, the shortest description that is cut.
    const std::string long_description(81, 'd');
    const run_result warned =
        vpfbuild(dir,
                 "L;t;-;ID=I,1,P,Id,-,-,-,:NAME=T,-1,N,Na\tme,-,-,-,:\\\nP=C,*,N," +
                     long_description + ",-,-,-,:;\n",
                 "1|a|1 2\n");
    EXPECT_EQ(warned.status, 0);
    const std::string at = "vpfbuild: " + dir.file("table.def");
    EXPECT_EQ(warned.errors,
              at + ":1: column NAME: the count -1 is taken for a variable count ('*')\n" + at +
                  ":1: column NAME: a tab in the description is dropped\n" + at +
                  ":2: column P: the description has 81 characters; the reader keeps the first "
                  "80\n");
    EXPECT_TRUE(fs::exists(dir.path() / "tab"));
}

TEST(VpfBuild, HelpAndVersionAnswerOnStandardOutput) {
    const program_runner::run_result help = program_runner::run(VPFBUILD_PATH, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // help begins with the usage line and leaves the rest of the text free.
    EXPECT_EQ(help.out.rfind("usage: vpfbuild [--raw] DEFINITION ROWS OUTPUT_TABLE\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
    const program_runner::run_result version = program_runner::run(VPFBUILD_PATH, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version comes from the library linked into the test, so the tool has to report the same
    // one.
    EXPECT_EQ(version.out, std::string("vpfbuild (vpftable) ") + vpftable_version() + "\n");
    EXPECT_EQ(version.err, "");
}

// Every failure is one line on standard error that names the file and the
// reason, whatever the library said on the way; no table is left behind.
TEST(VpfBuild, EachFailureIsOneLineWithTheFileAndTheReason) {
    fixture::temp_dir dir;
    const std::string d = dir.path().string() + "/";
    fixture::write_file(d + "good.def", "L;t;-;ID=I,1,P,Id,-,-,-,:P=C,*,N,Points,-,-,-,:;\n");
    fixture::write_file(d + "good.rows", "1|1 2\n");
    // Valid rows under a name that is also the index name of a table called in.y. The case that
    // uses it shows that the index path is compared with the inputs, and not just the table path.
    fixture::write_file(d + "in.x", "1|1 2\n");
    fixture::write_file(d + "badtype.def", "L;t;-;ID=I,1,P,Id,-,-,-,:V=Q,1,N,Value,-,-,-,:;\n");
    fixture::write_file(d + "noid.def", "L;t;-;id=I,1,P,Id,-,-,-,:;\n");
    fixture::write_file(d + "comment.def", "# nothing but a comment\n");
    fixture::write_file(d + "nocolumns.def", "L;t;-;;\n");
    const std::string usage = "; usage: vpfbuild [--raw] DEFINITION ROWS OUTPUT_TABLE\n";
    // Status 2 stands for a command line that is refused, and 1 for a build that fails on its
    // files or on the output name.
    struct failure {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // The option cases show that an unknown option is reported ahead of a wrong number of
    // arguments: --halp alone is not told that 3 are wanted. The names ending in x or X are
    // refused because changing the last letter to form the index name would give the table's own
    // name again.
    const failure cases[] = {
        {{"only", "two"}, 2, "vpfbuild: 2 arguments given, 3 wanted" + usage},
        {{"--halp"}, 2, "vpfbuild: --halp: no such option" + usage},
        {{"--bogus", d + "good.def", d + "good.rows", d + "tab"},
         2,
         "vpfbuild: --bogus: no such option" + usage},
        {{d + "good.def", "-x", d + "good.rows", d + "tab"},
         2,
         "vpfbuild: -x: no such option" + usage},
        {{d + "good.def", d + "good.rows", d + "good.rows"},
         2,
         "vpfbuild: " + d + "good.rows: is an input\n"},
        {{d + "good.def", d + "in.x", d + "in.y"}, 2, "vpfbuild: " + d + "in.x: is an input\n"},
        // After an option too: the operands are compared, not the arguments.
        {{"--raw", d + "good.def", d + "good.rows", d + "good.rows"},
         2,
         "vpfbuild: " + d + "good.rows: is an input\n"},
        {{d + "good.def", d + "good.rows", ""},
         2,
         "vpfbuild: the output table's path is empty" + usage},
        {{d + "missing.def", d + "good.rows", d + "tab"},
         1,
         "vpfbuild: " + d + "missing.def: No such file or directory\n"},
        {{d + "good.def", d + "missing.rows", d + "tab"},
         1,
         "vpfbuild: " + d + "missing.rows: No such file or directory\n"},
        {{d + "comment.def", d + "good.rows", d + "tab"},
         1,
         "vpfbuild: " + d +
             "comment.def: no header definition: the first line that is not a comment must end "
             "with ';'\n"},
        {{d + "badtype.def", d + "good.rows", d + "tab"},
         1,
         "vpfbuild: " + d +
             "badtype.def:1: column V: no such type 'Q': a column's type is one of T, I, S, F, "
             "R, D, C, Z, B, Y, K and X\n"},
        {{d + "noid.def", d + "good.rows", d + "tab"},
         1,
         "vpfbuild: " + d +
             "noid.def: header definition rejected: the header's first column is not ID\n"},
        {{d + "nocolumns.def", d + "good.rows", d + "tab"},
         1,
         "vpfbuild: " + d + "nocolumns.def: the header definition has no columns\n"},
        {{d + "good.def", d + "good.rows", d + "missing/tab"},
         1,
         "vpfbuild: " + d + "missing/tab: No such file or directory\n"},
        {{d + "good.def", d + "good.rows", d + "tabx"},
         1,
         "vpfbuild: " + d +
             "tabx: a table with variable-length rows cannot have a name that ends in 'x' or 'X': "
             "its index file would take the same name\n"},
        {{d + "good.def", d + "good.rows", d + "TABX"},
         1,
         "vpfbuild: " + d +
             "TABX: a table with variable-length rows cannot have a name that ends in 'x' or 'X': "
             "its index file would take the same name\n"},
    };
    for (const failure &c : cases) {
        SCOPED_TRACE(c.message);
        const program_runner::run_result result = program_runner::run(VPFBUILD_PATH, c.args);
        EXPECT_EQ(result.status, c.status);
        // An exact match, so a message from the library itself on standard error would fail the
        // case.
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
        // Neither the table names used in the cases nor the index name of "tab" may exist after
        // any failure.
        for (const char *name : {"tab", "tax", "tabx", "TABX"})
            EXPECT_FALSE(fs::exists(d + name)) << name;
    }
}

}  // namespace
