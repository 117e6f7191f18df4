// Reading through the table handle: every column type in both byte
// orders, the cursor and access by row number, and a byte-made fixture
// for every status a read can end in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "every_type_table.h"
#include "fixture.h"
#include "platform.h"
#include "vpfhandle.h"

namespace {

namespace seam = vpf::platform::testing;

// A handle closed at the end of scope.
struct opened {
    // Must stay declared before status: members are initialised in this order, so the null is set
    // first and the open, run by status's initialiser, then writes the handle over it. The other
    // way round the null would wipe out the handle.
    vpfh_table *table = nullptr;
    vpfh_status status = VPFH_OK;
    explicit opened(const std::string &path, const vpfh_open_options *options = nullptr)
        : status(vpfh_open_ex(path.c_str(), options, &table)) {}
    // Closes after a failed open too, since such a handle still exists to carry the error.
    ~opened() { vpfh_close(table); }
    // A copy would close the same handle a second time.
    opened(const opened &) = delete;
    opened &operator=(const opened &) = delete;
};

// An every-type table and its index on disk, with the bytes kept so that a test can alter a copy
// and write it back before opening. dir comes first because table's path is made from it, and so
// it is also destroyed last.
struct every_type_files {
    fixture::temp_dir dir;
    std::string table;
    every_type::files bytes;
    explicit every_type_files(bool msb_first, int32_t rows = 3, std::string_view name = "evt")
        : table(dir.file(name)), bytes(every_type::make(rows, msb_first)) {
        fixture::write_file(table, bytes.table);
        std::string index(table);
        // The index has the table's name with its last letter replaced: evt goes with evx. Tests
        // that damage the index build its path the same way.
        index.back() = 'x';
        fixture::write_file(index, bytes.index);
    }
};

std::string text_of(const vpfh_row *row, int32_t col) {
    int32_t length = -1;
    const char *text = vpfh_text(row, col, &length);
    EXPECT_NE(text, nullptr);
    // The text carries a NUL just past its counted length. The string is still built from the
    // length, so trailing blanks are kept.
    EXPECT_EQ(text[length], '\0');
    return std::string(text, size_t(length));
}

// Row n of every_type::make, checked value by value.
void expect_every_type_row(const vpfh_table *table, const vpfh_row *row, int32_t n) {
    // Columns are found by name, so these checks do not depend on their order in the table.
    auto col = [&](const char *name) { return vpfh_column_index(table, name); };
    ASSERT_EQ(vpfh_row_number(row), n);
    EXPECT_EQ(vpfh_ints(row, col("ID"))[0], n);
    // Row 1 holds bbb, row 2 cccccc and row 4 twelve e's; row 3 is the row with empty
    // variable-length values.
    EXPECT_EQ(text_of(row, col("NAME")), n == 3 ? "" : std::string(size_t(n) * 3, char('a' + n)));
    EXPECT_EQ(vpfh_count(row, col("NAME")), n == 3 ? 0 : 3 * n);
    EXPECT_EQ(text_of(row, col("CODE")), std::string(1, char('A' + n)));
    EXPECT_EQ(vpfh_shorts(row, col("SHORT"))[0], -n);
    EXPECT_EQ(vpfh_floats(row, col("WIDTH"))[0], 0.5f * float(n));
    EXPECT_EQ(vpfh_doubles(row, col("LENGTH"))[0], 0.25 * n);
    EXPECT_EQ(text_of(row, col("WHEN")), "20240131235958      ");
    // Row 1 has two points, (0,0) and (1,-1). Row 3 has none, and an empty array then gives a null
    // element pointer along with its count of 0.
    const int32_t points = n == 3 ? 0 : n + 1;
    ASSERT_EQ(vpfh_count(row, col("PTS")), points);
    const auto *pts = static_cast<const vpfh_coord2f *>(vpfh_elements(row, col("PTS")));
    EXPECT_EQ(pts == nullptr, points == 0);
    for (int32_t i = 0; i < points; ++i) {
        EXPECT_EQ(pts[i].x, float(i));
        EXPECT_EQ(pts[i].y, -float(i));
    }
    const auto *p3 = static_cast<const vpfh_coord3f *>(vpfh_elements(row, col("P3")));
    EXPECT_EQ(p3->z, 3);
    const auto *p2d = static_cast<const vpfh_coord2d *>(vpfh_elements(row, col("P2D")));
    EXPECT_EQ(p2d->y, 5);
    // Room for two positions of three doubles each; the column holds one, and the call returns the
    // number held, not the room.
    double positions[3 * 2];
    EXPECT_EQ(vpfh_positions(row, col("P3D"), positions, 2), 1);
    EXPECT_EQ(positions[0], 6);
    EXPECT_EQ(positions[2], 8);
    const vpfh_key *left = vpfh_keys(row, col("LEFT"));
    EXPECT_EQ(left->width_codes, 0xE4);
    // 70000 does not fit in 16 bits and 65535 is the largest unsigned 16-bit value, so a key part
    // read too narrow or with a sign would show here.
    EXPECT_EQ(left->row_id, 70000 + n);
    EXPECT_EQ(left->tile_id, 65535);
    EXPECT_EQ(left->external_id, n);
    ASSERT_EQ(vpfh_count(row, col("NEAR")), 2);
    const vpfh_key *near = vpfh_keys(row, col("NEAR"));
    EXPECT_EQ(near[0].row_id, n);
    EXPECT_EQ(near[0].width_codes, 0x40);
    // Null is told per element: of the two keys in this column the first has a value and the
    // second is null.
    EXPECT_EQ(vpfh_is_null(row, col("NEAR"), 0), 0);
    EXPECT_EQ(vpfh_is_null(row, col("NEAR"), 1), 1);
    EXPECT_EQ(vpfh_count(row, col("NONE")), 0);
    EXPECT_EQ(vpfh_elements(row, col("NONE")), nullptr);
    ASSERT_EQ(vpfh_count(row, col("HEIGHTS")), n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(vpfh_ints(row, col("HEIGHTS"))[i], 100 * i);
    EXPECT_EQ(vpfh_positions(row, col("START"), positions, 1), 1);
    EXPECT_EQ(positions[0], 9.5);
    // The P3D read above left 8 in this slot, so the 0 shows that the call writes the third
    // coordinate itself.
    EXPECT_EQ(positions[2], 0);
}

// The parameter is true for most significant byte first.
class HandleRead : public ::testing::TestWithParam<bool> {};

TEST_P(HandleRead, EveryTypeInEitherByteOrderByCursorAndByNumber) {
    const bool msb_first = GetParam();
    // Four rows, so that one follows row 3: row 4 reads right only if the empty values before it
    // were stepped over correctly.
    every_type_files files(msb_first, 4);
    opened h(files.table);
    ASSERT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
    EXPECT_EQ(vpfh_byte_order(h.table), msb_first ? 'M' : 'L');
    EXPECT_EQ(vpfh_row_count(h.table), 4);
    // -1 marks rows of varying length, which are found through the index.
    EXPECT_EQ(vpfh_record_length(h.table), -1);
    // The file is named evt; the table name comes back in capitals.
    EXPECT_STREQ(vpfh_table_name(h.table), "EVT");
    EXPECT_STREQ(vpfh_description(h.table), "Every type");
    EXPECT_STREQ(vpfh_narrative_table(h.table), "");
    const vpfh_row *row = nullptr;
    for (int32_t n = 1; n <= 4; ++n) {
        ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK) << vpfh_error_message(h.table);
        expect_every_type_row(h.table, row, n);
    }
    EXPECT_EQ(vpfh_next(h.table, &row), VPFH_END);
    // The end also clears the caller's row pointer, so no stale row is left in hand.
    EXPECT_EQ(row, nullptr);
    // Access by number moves the cursor as well: after row 2 the next call gives row 3, and a
    // rewind brings back row 1.
    ASSERT_EQ(vpfh_row_at(h.table, 2, &row), VPFH_OK);
    expect_every_type_row(h.table, row, 2);
    ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK);
    expect_every_type_row(h.table, row, 3);
    ASSERT_EQ(vpfh_rewind(h.table), VPFH_OK);
    ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK);
    expect_every_type_row(h.table, row, 1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, HandleRead, ::testing::Bool());

TEST(HandleRead, SchemaOfEachColumnAsTheHeaderGivesIt) {
    fixture::temp_dir dir;
    const std::string path = dir.file("fix");
    // Two header conventions are checked below: a field of - reads as an empty string, and the
    // blanks after Row id are dropped.
    fixture::bytes b = fixture::table_start(
        "L;Fixed rows;nar.doc;ID=I,1,P,Row id   ,-,-,-,:NAME=T,6,N,A name,names.vdt,name.ti,"
        "name.doc,:X=F,2,N,Pair,-,-,-,:;");
    // Each row takes 4 bytes of ID, 6 of text and two 4-byte floats, the 18 of the record length.
    // With no index written, the three rows must follow from the size of the file.
    for (int32_t n = 1; n <= 3; ++n) b.i32(n).text("ab    ").f32(-2147483647.0f).f32(1);
    fixture::write_file(path, b.data());
    opened h(path);
    ASSERT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
    EXPECT_EQ(vpfh_record_length(h.table), 18);
    EXPECT_EQ(vpfh_row_count(h.table), 3);
    EXPECT_EQ(vpfh_column_count(h.table), 3);
    EXPECT_STREQ(vpfh_narrative_table(h.table), "nar.doc");
    vpfh_column_info info{};
    ASSERT_EQ(vpfh_column(h.table, 1, &info), VPFH_OK);
    EXPECT_STREQ(info.name, "NAME");
    EXPECT_EQ(info.type, 'T');
    EXPECT_EQ(info.count, 6);
    EXPECT_EQ(info.key_kind, 'N');
    EXPECT_STREQ(info.description, "A name");
    EXPECT_STREQ(info.value_table, "names.vdt");
    EXPECT_STREQ(info.thematic_index, "name.ti");
    EXPECT_STREQ(info.narrative, "name.doc");
    ASSERT_EQ(vpfh_column(h.table, 0, &info), VPFH_OK);
    EXPECT_STREQ(info.description, "Row id");
    EXPECT_STREQ(info.value_table, "");
    // Columns count from 0, so 3 is one past the last.
    EXPECT_EQ(vpfh_column(h.table, 3, &info), VPFH_BAD_ARGUMENT);
    // Column names are matched by case: NAME exists, name does not.
    EXPECT_EQ(vpfh_column_index(h.table, "name"), -1);

    const vpfh_row *row = nullptr;
    ASSERT_EQ(vpfh_row_at(h.table, 3, &row), VPFH_OK);
    // Unlike the description in the header, a value keeps its trailing blanks.
    EXPECT_EQ(text_of(row, 1), "ab    ");
    EXPECT_EQ(vpfh_is_null(row, 1, 0), 0);
    EXPECT_EQ(vpfh_count(row, 2), 2);
    EXPECT_EQ(vpfh_floats(row, 2)[1], 1);
    // A typed view of another type, a column or element out of range.
    EXPECT_EQ(vpfh_ints(row, 2), nullptr);
    EXPECT_EQ(vpfh_count(row, 3), -1);
    EXPECT_EQ(vpfh_positions(row, 2, nullptr, 0), -1);
    // An element out of range answers 0, the same as a value that is not null, so a caller has to
    // check the count first.
    EXPECT_EQ(vpfh_is_null(row, 0, 1), 0);
}

// More columns than the classic reader plans for: the handle's steps
// have no limit.
TEST(HandleRead, RowsOfManyColumns) {
    fixture::temp_dir dir;
    const std::string path = dir.file("wide");
    std::string header = "M;Wide;-;ID=I,1,P,-,:";
    // S1 to S99 after ID make 100 columns.
    for (int c = 1; c < 100; ++c) header += "S" + std::to_string(c) + "=S,1,N,-,:";
    header += ";";
    fixture::bytes b = fixture::table_start(header, true);
    for (int32_t n = 1; n <= 2; ++n) {
        b.i32(n);
        // The value depends on both column and row, so a column read at the wrong place shows: in
        // row 2, S7 holds 14 and S99 holds 198.
        for (int c = 1; c < 100; ++c) b.i16(int16_t(c * n));
    }
    fixture::write_file(path, b.data());
    opened h(path);
    ASSERT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
    EXPECT_EQ(vpfh_column_count(h.table), 100);
    const vpfh_row *row = nullptr;
    ASSERT_EQ(vpfh_row_at(h.table, 2, &row), VPFH_OK);
    for (int32_t c = 1; c < 100; ++c) EXPECT_EQ(vpfh_shorts(row, c)[0], 2 * c);
}

TEST(HandleRead, NullValuesOfEachType) {
    fixture::temp_dir dir;
    const std::string path = dir.file("nul");
    fixture::bytes b = fixture::table_start(
        "L;Nulls;-;ID=I,1,P,-,:S=S,1,N,-,:F=F,1,N,-,:R=R,1,N,-,:T=T,3,N,-,:D=D,1,N,-,:"
        "K=K,1,N,-,:C=C,1,N,-,:;");
    // Taken before the row is added: it is both where the row starts and what is subtracted to get
    // the row's length for the index.
    const auto header_bytes = int32_t(b.size());
    // The null of each type in column order: reserved values for the integers, exact NaN bit
    // patterns for the floats (hence bit_cast), blanks for text and date, and a key whose leading
    // byte says that no part is stored. The zeros at the end are the coordinate pair.
    b.i32(-2147483647).i16(-32767).f32(std::bit_cast<float>(0x7FFFFFFFu));
    b.f64(std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFF))).text("   ");
    b.text("                    ").key(0x00, 0, 0, 0).f32(0).f32(0);
    fixture::write_file(path, b.data());
    // A key's stored size depends on its leading byte, so the table has rows of varying length
    // even though each count is fixed, and it needs an index.
    fixture::write_file(dir.file("nux"),
                        fixture::index_for({int32_t(b.size()) - header_bytes}, header_bytes));
    opened h(path);
    ASSERT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
    const vpfh_row *row = nullptr;
    ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK) << vpfh_error_message(h.table);
    for (int32_t col = 0; col < 7; ++col) EXPECT_EQ(vpfh_is_null(row, col, 0), 1) << col;
    EXPECT_EQ(vpfh_is_null(row, 7, 0), 0);  // coordinates are never null
}

// A variable-length table's index is named by its letter: on a disc that
// names files the ISO 9660 way that letter stands before the version
// suffix (and the dot of a name without an extension), in either case.
TEST(HandleRead, IndexesOfTablesNamedWithVersionSuffixes) {
    fixture::temp_dir dir;
    fixture::bytes b = fixture::table_start("L;t;-;ID=I,1,P,-,:N=T,*,N,-,:;");
    const auto header_bytes = int32_t(b.size());
    // One row of 10 bytes: the ID, the text's count of 2, and its two characters.
    b.i32(1).i32(2).text("ab");
    const fixture::byte_string index =
        fixture::index_for({int32_t(b.size()) - header_bytes}, header_bytes);
    const struct {
        // In the third pair the table's name is in small letters while the index letter is a
        // capital, so both cases have to be tried.
        const char *table, *index;
    } names[] = {{"EDG.;1", "EDX.;1"},
                 {"TOWNP.PFT;1", "TOWNP.PFX;1"},
                 {"edg.;1", "edX.;1"},
                 {"road.lft;12", "road.lfx;12"}};
    for (const auto &name : names) {
        SCOPED_TRACE(name.table);
        fixture::write_file(dir.file(name.table), b.data());
        fixture::write_file(dir.file(name.index), index);
        opened h(dir.file(name.table));
        ASSERT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
        EXPECT_EQ(vpfh_row_count(h.table), 1);
    }
}

// Columns that hold no bytes still name their ID: the handle opens such a
// header as the degenerate variable-length table the writer makes, as the
// classic interface does; only a header that names no column is refused.
TEST(HandleRead, ColumnsThatHoldNoBytesOpenAsAVariableLengthTable) {
    fixture::temp_dir dir;
    for (const char *columns : {"ID=X,1,P,-,:NOTE=X,1,N,-,:", "ID=I,0,P,-,:NAME=T,0,N,-,:"}) {
        SCOPED_TRACE(columns);
        const fixture::bytes b = fixture::table_start(std::string("L;t;-;") + columns + ";");
        fixture::write_file(dir.file("nob"), b.data());
        // Two entries of length 0. The rows take no bytes in the table, so the count of 2 checked
        // below can come only from the index.
        fixture::write_file(dir.file("nox"), fixture::index_for({0, 0}, int32_t(b.size())));
        opened h(dir.file("nob"));
        ASSERT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
        EXPECT_EQ(vpfh_record_length(h.table), -1);
        EXPECT_EQ(vpfh_row_count(h.table), 2);
        const vpfh_row *row = nullptr;
        ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK) << vpfh_error_message(h.table);
        EXPECT_EQ(vpfh_count(row, 1), 0);
    }
}

// ---- statuses ---------------------------------------------------------------

// The open failed as it should, and the handle reads no row.
void expect_failure(const opened &h, vpfh_status status, const std::string &path, int error = -1) {
    EXPECT_EQ(h.status, status) << vpfh_error_message(h.table);
    // A failed open still gives a handle, which holds the status, path and message read below.
    ASSERT_NE(h.table, nullptr);
    EXPECT_EQ(vpfh_error(h.table), status);
    // The default of -1 leaves the system error unchecked, for failures where the caller expects
    // no particular one.
    if (error >= 0) {
        EXPECT_EQ(vpfh_error_errno(h.table), error);
    }
    // The path is that of the file at fault, which may be the index and not the table that was
    // asked for.
    EXPECT_EQ(std::string(vpfh_error_path(h.table)), path);
    EXPECT_STRNE(vpfh_error_message(h.table), "");
    const vpfh_row *row = nullptr;
    // Kept last, since a refused call can replace the stored error that the checks above read.
    EXPECT_EQ(vpfh_next(h.table, &row), VPFH_BAD_ARGUMENT);
}

TEST(HandleStatus, FilesThatCannotBeOpened) {
    fixture::temp_dir dir;
    {
        opened h(dir.file("none"));
        expect_failure(h, VPFH_NOT_FOUND, dir.file("none"), ENOENT);
    }
    {
        opened h(dir.path().string());
        expect_failure(h, VPFH_IS_DIRECTORY, dir.path().string());
    }
    {
        // A socket is no file to read: the system's own reason.
        const std::string path = dir.file("sock");
        // Binding creates the socket's file at the path; opening that file then fails with ENXIO.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is left alone, so the path stays terminated.
        // It must fit the field: a longer one would be cut, and the socket bound under another
        // name.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        opened h(path);
        expect_failure(h, VPFH_READ_FAILED, path, ENXIO);
        ::close(s);
    }
    {
        // A variable-length table without its index.
        every_type_files files(false);
        std::filesystem::remove(files.table.substr(0, files.table.size() - 1) + "x");
        opened h(files.table);
        // The table itself is there, so the error has to name the missing index. No columns are
        // shown after such a failure, although the header could be read.
        expect_failure(h, VPFH_NOT_FOUND, files.table.substr(0, files.table.size() - 1) + "x");
        EXPECT_EQ(vpfh_column_count(h.table), 0);
    }
}

TEST(HandleStatus, PermissionRefused) {
    fixture::temp_dir dir;
    const std::string path = dir.file("locked");
    // One byte is no table, but permission is refused before the contents matter.
    fixture::write_file(path, "x");
    ::chmod(path.c_str(), 0);
    if (::geteuid() != 0) {
        opened h(path);
        expect_failure(h, VPFH_PERMISSION, path);
        return;
    }
    // The superuser reads any file: a child that is nobody tries instead.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it neither returns into the test runner nor
    // runs the destructor of the directory the parent is still using.
    if (child == 0) {
        if (::setuid(65534) != 0) ::_exit(3);
        vpfh_table *table = nullptr;
        const vpfh_status status = vpfh_open(path.c_str(), &table);
        const bool right = status == VPFH_PERMISSION && vpfh_error(table) == VPFH_PERMISSION;
        vpfh_close(table);
        ::_exit(right ? 0 : 1);
    }
    int result = 0;
    ASSERT_EQ(::waitpid(child, &result, 0), child);
    // Exit status 1 means a wrong answer and 3 that the user could not be changed; either fails
    // here, as does a child ended by a signal.
    EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0);
}

TEST(HandleStatus, HeadersThatAreNotTableHeaders) {
    fixture::temp_dir dir;
    const std::string path = dir.file("bad");
    struct header_case {
        const char *why;
        fixture::byte_string bytes;
    };
    // Each case breaks one thing: no length word at all, a length of 400 in a file far shorter, a
    // length of 0, a first column of another name, a type letter that is unknown, a count beyond
    // 32 bits, and a header without columns. All must end in the same status.
    const std::vector<header_case> cases = {
        {"empty file", {}},
        {"length past the end", fixture::bytes().i32(400).text("L;x;-;ID=I,1,P,-,:;").data()},
        {"length 0", fixture::bytes().i32(0).text("L;").data()},
        {"first column not ID", fixture::table_start("L;x;-;NO=I,1,P,-,:;").data()},
        {"unknown type", fixture::table_start("L;x;-;ID=I,1,P,-,:A=Q,1,N,-,:;").data()},
        {"count too large",
         fixture::table_start("L;x;-;ID=I,1,P,-,:A=I,99999999999,N,-,:;").data()},
        {"no columns", fixture::table_start("L;x;-;;").data()},
    };
    for (const header_case &c : cases) {
        fixture::write_file(path, c.bytes);
        // Closed at the end of each pass, before the next case overwrites the file.
        opened h(path);
        SCOPED_TRACE(c.why);
        expect_failure(h, VPFH_NOT_A_TABLE, path);
    }
}

TEST(HandleStatus, DamagedRowIsNamedAndTheWalkGoesOn) {
    every_type_files files(true, 3);
    // Row 2's NAME count, the word after its ID, made to run far past the
    // file; its index entry still gives the row's length.
    fixture::byte_string table = files.bytes.table;
    // The 4 skips the row's ID, so this is the first byte of NAME's count.
    const size_t at = size_t(files.bytes.row_offsets[1]) + 4;
    // The table is most significant byte first, so these bytes read 0x00002328, the 9000 named in
    // the message below.
    table[at] = 0x00, table[at + 1] = 0x00, table[at + 2] = 0x23, table[at + 3] = 0x28;
    fixture::write_file(files.table, table);
    opened h(files.table);
    ASSERT_EQ(h.status, VPFH_OK);
    const vpfh_row *row = nullptr;
    ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK);
    // The failed row is used up: the following call gives row 3 and does not try row 2 again.
    EXPECT_EQ(vpfh_next(h.table, &row), VPFH_DAMAGED_ROW);
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(vpfh_error_row(h.table), 2);
    // Rows count from 1 and columns from 0, so NAME, the second column, is 1.
    EXPECT_EQ(vpfh_error_column(h.table), 1);
    EXPECT_STREQ(vpfh_error_message(h.table),
                 "row 2, column 1 (NAME): count 9000 runs past the row's end");
    ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK);
    expect_every_type_row(h.table, row, 3);
    // A call that succeeds leaves the last error.
    EXPECT_EQ(vpfh_error(h.table), VPFH_DAMAGED_ROW);
}

TEST(HandleStatus, RowStoredLongerThanItsIndexSaysIsReadAndTold) {
    every_type_files files(false, 2);
    fixture::byte_string index = files.bytes.index;
    // The index opens with 8 bytes, then has 8 for each row, the offset before the length; row 1's
    // length is thus at 12. The files are least significant byte first, so the 5 goes in the first
    // of its four bytes.
    index[12] = 5;  // row 1's length: 5 bytes
    index[13] = index[14] = index[15] = 0;
    std::string index_path = files.table;
    index_path.back() = 'x';
    fixture::write_file(index_path, index);
    opened h(files.table);
    ASSERT_EQ(h.status, VPFH_OK);
    std::vector<std::string> told;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the context argument.
    vpfh_set_message_callback(
        h.table,
        [](void *context, vpfh_status, const char *message) {
            static_cast<std::vector<std::string> *>(context)->push_back(message);
        },
        &told);
    const vpfh_row *row = nullptr;
    ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK) << vpfh_error_message(h.table);
    expect_every_type_row(h.table, row, 1);
    // The mismatch is told once through the callback while the row itself is still answered with
    // VPFH_OK.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("row 1"), std::string::npos);
}

TEST(HandleStatus, IndexDamaged) {
    every_type_files files(false, 3);
    std::string index_path = files.table;
    index_path.back() = 'x';
    {
        // Fewer entries than its count.
        fixture::byte_string index = files.bytes.index;
        // Eight bytes are one entry: two are left while the count still says three. The count and
        // the size must match exactly, so one entry too many is refused as well.
        index.resize(index.size() - 8);
        fixture::write_file(index_path, index);
        opened h(files.table);
        expect_failure(h, VPFH_INDEX_DAMAGED, index_path);
    }
    {
        // More.
        fixture::byte_string index = files.bytes.index;
        index.insert(index.end(), 8, 0);
        fixture::write_file(index_path, index);
        opened h(files.table);
        expect_failure(h, VPFH_INDEX_DAMAGED, index_path);
    }
    {
        // Row 2 placed past the file's end: that row fails, the others read.
        fixture::byte_string index = files.bytes.index;
        // Row 2's entry begins at 8 + 8 = 16 with its offset. Least significant byte first, this
        // reads 0x00FFFFFF, or 16777215, far beyond the file.
        index[16] = 0xFF, index[17] = 0xFF, index[18] = 0xFF, index[19] = 0x00;
        fixture::write_file(index_path, index);
        opened h(files.table);
        // The open succeeds because this entry is found to be bad when its row is asked for.
        ASSERT_EQ(h.status, VPFH_OK);
        const vpfh_row *row = nullptr;
        EXPECT_EQ(vpfh_row_at(h.table, 2, &row), VPFH_INDEX_DAMAGED);
        EXPECT_EQ(vpfh_error_row(h.table), 2);
        EXPECT_EQ(std::string(vpfh_error_path(h.table)), index_path);
        // The failed access by number still moved the cursor, so the next row is 3.
        ASSERT_EQ(vpfh_next(h.table, &row), VPFH_OK);
        expect_every_type_row(h.table, row, 3);
    }
}

TEST(HandleStatus, BadArguments) {
    every_type_files files(false, 2);
    opened h(files.table);
    ASSERT_EQ(h.status, VPFH_OK);
    const vpfh_row *row = nullptr;
    EXPECT_EQ(vpfh_row_at(h.table, 0, &row), VPFH_BAD_ARGUMENT);
    // Rows run from 1 to 2 here, so both 0 and 3 lie outside.
    EXPECT_EQ(vpfh_row_at(h.table, 3, &row), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_error(h.table), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_next(nullptr, &row), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_next(h.table, nullptr), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_open("x", nullptr), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_count(nullptr, 0), -1);
    EXPECT_EQ(vpfh_close(nullptr), VPFH_OK);
    // A row view from before a move is the handle's current row.
    ASSERT_EQ(vpfh_row_at(h.table, 1, &row), VPFH_OK);
    EXPECT_EQ(vpfh_count(row, -1), -1);
    // The ID column holds integers, so the text view of it is null.
    EXPECT_EQ(vpfh_text(row, 0, nullptr), nullptr);
    EXPECT_STREQ(vpfh_status_text(VPFH_DAMAGED_ROW), "damaged row");
}

TEST(HandleStatus, OpenedBeneathADirectory) {
    every_type_files files(false, 1, "evt");
    const std::filesystem::path sub = files.dir.path() / "sub";
    std::filesystem::create_directory(sub);
    fixture::write_file(sub / "inner", files.bytes.table);
    fixture::write_file(sub / "innex", files.bytes.index);
    // This link leads out of the directory by a full path, while near stays within it.
    std::filesystem::create_symlink(files.table, sub / "link");
    std::filesystem::create_symlink("inner", sub / "near");
    // The index name is derived from the name that was opened, not from what the link points to:
    // near looks for neax.
    std::filesystem::create_symlink("innex", sub / "neax");
    const int base = ::open(sub.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(base, 0);
    vpfh_open_options options{};
    options.directory_fd = base;
    options.flags = VPFH_BENEATH;
    // The last path ends inside the directory but passes through its parent, and is refused for
    // that.
    for (const char *outside : {"../evt", "/etc/passwd", "link", "./../sub/inner"}) {
        opened h(outside, &options);
        SCOPED_TRACE(outside);
        expect_failure(h, VPFH_OUTSIDE_TREE, outside);
    }
    for (const char *inside : {"inner", "./inner", "near"}) {
        opened h(inside, &options);
        EXPECT_EQ(h.status, VPFH_OK) << inside << ": " << vpfh_error_message(h.table);
    }
    // Relative to the directory, without the guard, and with an index named.
    options.flags = 0;
    {
        // With no flag set the same path that was refused above opens, still taken relative to the
        // directory.
        opened h("../evt", &options);
        EXPECT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
    }
    // The index name is relative to the directory too, and takes the place of the one derived from
    // the table's name.
    options.index_path = "innex";
    {
        opened h("near", &options);
        EXPECT_EQ(h.status, VPFH_OK) << vpfh_error_message(h.table);
    }
    ::close(base);
}

TEST(HandleStatus, NoMemoryForTheHandleItself) {
    every_type_files files(false, 1);
    // A pointer that is not null to begin with, so the null checked below must have been written
    // by the open.
    vpfh_table *table = reinterpret_cast<vpfh_table *>(1);
    // Refuses the first allocation, the handle's own, so there is nothing to return; 0 turns the
    // refusal off again.
    seam::fail_allocation(1);
    EXPECT_EQ(vpfh_open(files.table.c_str(), &table), VPFH_NO_MEMORY);
    seam::fail_allocation(0);
    EXPECT_EQ(table, nullptr);
    // And for something after it: the handle stays, and closes.
    seam::fail_allocation(2);
    EXPECT_EQ(vpfh_open(files.table.c_str(), &table), VPFH_NO_MEMORY);
    seam::fail_allocation(0);
    // Here the handle was made before memory ran out, so the caller gets it back with the error in
    // it and still has to close it.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(vpfh_error(table), VPFH_NO_MEMORY);
    EXPECT_EQ(vpfh_close(table), VPFH_OK);
}

}  // namespace
