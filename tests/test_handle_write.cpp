// Writing through the table handle: rows built from values come out byte
// for byte as the test builder lays them, in either byte order; empty
// columns, key widths, refusals and a failed transfer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "every_type_table.h"
#include "fixture.h"
#include "vpfhandle.h"

namespace {

// Swaps the last character for 'x', so a path ending in "evt" gives one ending in "evx", where the
// tests look for the table's index. The path must not be empty, since back() needs a last
// character.
std::string index_of(std::string path) {
    path.back() = 'x';
    return path;
}

// Sets row n of every_type::make through the handle.
void set_every_type_row(vpfh_table *t, int32_t n) {
    auto col = [&](const char *name) { return vpfh_column_index(t, name); };
    // A failed ASSERT leaves just this helper; the calling test goes on to write the row with the
    // remaining columns unset.
    ASSERT_EQ(vpfh_set(t, col("ID"), &n, 1), VPFH_OK);
    // Rows 1, 2 and 4 get "bbb", "cccccc" and twelve 'e's; row 3 gets an empty name, so a count of
    // zero is also covered in a variable column.
    const std::string name = n == 3 ? "" : std::string(size_t(n) * 3, char('a' + n));
    ASSERT_EQ(vpfh_set_text(t, col("NAME"), name.data(), int32_t(name.size())), VPFH_OK);
    const char code = char('A' + n);
    ASSERT_EQ(vpfh_set_text(t, col("CODE"), &code, 1), VPFH_OK);
    const auto s = int16_t(-n);
    const float f = 0.5f * float(n);
    const double r = 0.25 * n;
    ASSERT_EQ(vpfh_set(t, col("SHORT"), &s, 1), VPFH_OK);
    ASSERT_EQ(vpfh_set(t, col("WIDTH"), &f, 1), VPFH_OK);
    ASSERT_EQ(vpfh_set(t, col("LENGTH"), &r, 1), VPFH_OK);
    // The count is in values, not characters: this is one date of 20 characters, padded with
    // blanks.
    ASSERT_EQ(vpfh_set(t, col("WHEN"), "20240131235958      ", 1), VPFH_OK);
    std::vector<vpfh_coord2f> points;
    // Row 1 has two points and row 4 has five, while row 3 has none. For i = 0 the negation yields
    // -0.0f, whose sign bit matters when the files are compared byte for byte.
    for (int32_t i = 0; i < (n == 3 ? 0 : n + 1); ++i) points.push_back({float(i), -float(i)});
    ASSERT_EQ(vpfh_set(t, col("PTS"), points.data(), int32_t(points.size())), VPFH_OK);
    const vpfh_coord3f p3{1, 2, 3};
    const vpfh_coord2d p2d{4, 5};
    const vpfh_coord3d p3d{6, 7, 8};
    ASSERT_EQ(vpfh_set(t, col("P3"), &p3, 1), VPFH_OK);
    ASSERT_EQ(vpfh_set(t, col("P2D"), &p2d, 1), VPFH_OK);
    ASSERT_EQ(vpfh_set(t, col("P3D"), &p3d, 1), VPFH_OK);
    // Explicit widths: 0xE4 is 11 10 01 00 in bits, giving four bytes to the row id (above 65535
    // here), two to the tile id and one to the external id.
    const vpfh_key left{70000 + n, 65535, n, 0xE4};
    ASSERT_EQ(vpfh_set(t, col("LEFT"), &left, 1), VPFH_OK);
    // Narrowest widths chosen: a one-byte row id, then nothing.
    const vpfh_key near[2] = {{n, 0, 0, 0}, {0, 0, 0, 0}};
    ASSERT_EQ(vpfh_set(t, col("NEAR"), near, 2), VPFH_OK);
    // A null pointer with a count of 1 is accepted for this column, whereas the integer column in
    // the refusal test below rejects null values.
    ASSERT_EQ(vpfh_set(t, col("NONE"), nullptr, 1), VPFH_OK);
    std::vector<int32_t> heights;
    for (int32_t i = 0; i < n; ++i) heights.push_back(100 * i);
    ASSERT_EQ(vpfh_set(t, col("HEIGHTS"), heights.data(), n), VPFH_OK);
    const vpfh_coord2f start{9.5f, -9.5f};
    ASSERT_EQ(vpfh_set(t, col("START"), &start, 1), VPFH_OK);
}

// The parameter is the byte order: true means most significant byte first.
class HandleWrite : public ::testing::TestWithParam<bool> {};

TEST_P(HandleWrite, RowsFromValuesAreTheBuildersBytes) {
    const bool msb_first = GetParam();
    fixture::temp_dir dir;
    const std::string path = dir.file("evt");
    std::string header(every_type::header);
    // The header's first letter selects the byte order, so it has to agree with the flag passed to
    // every_type::make below.
    if (msb_first) header[0] = 'M';
    vpfh_table *t = nullptr;
    ASSERT_EQ(vpfh_create(path.c_str(), header.c_str(), &t), VPFH_OK) << vpfh_error_message(t);
    for (int32_t n = 1; n <= 4; ++n) {
        set_every_type_row(t, n);
        ASSERT_EQ(vpfh_write_row(t), VPFH_OK) << vpfh_error_message(t);
    }
    EXPECT_EQ(vpfh_row_count(t), 4);
    // The files are compared after the close because rows may still be waiting in the buffer until
    // then.
    ASSERT_EQ(vpfh_close(t), VPFH_OK);
    const every_type::files expected = every_type::make(4, msb_first);
    EXPECT_EQ(fixture::read_file(path), expected.table);
    EXPECT_EQ(fixture::read_file(index_of(path)), expected.index);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, HandleWrite, ::testing::Bool());

TEST(HandleWrite, EmptyColumnsAreTheirTypesNullAndEmptyVariableValuesCountZero) {
    fixture::temp_dir dir;
    const std::string path = dir.file("emp");
    const char *header =
        "L;Empty;-;ID=I,1,P,-,:T=T,*,N,-,:C=C,*,N,-,:Y=Y,*,N,-,:I=I,*,N,-,:K=K,1,N,-,:"
        "F=T,3,N,-,:D=D,1,N,-,:S=S,2,N,-,:P=C,1,N,-,:;";
    vpfh_table *t = nullptr;
    ASSERT_EQ(vpfh_create(path.c_str(), header, &t), VPFH_OK) << vpfh_error_message(t);
    const int32_t id = 7;
    // The other nine columns stay unset, so row 1 shows what each type stores by default.
    ASSERT_EQ(vpfh_set(t, 0, &id, 1), VPFH_OK);
    ASSERT_EQ(vpfh_write_row(t), VPFH_OK);
    // Set, then written: the next row starts empty again; an explicit
    // count of 0 of a variable integer column stores 0.
    ASSERT_EQ(vpfh_set(t, 4, nullptr, 0), VPFH_OK);
    ASSERT_EQ(vpfh_write_row(t), VPFH_OK);
    ASSERT_EQ(vpfh_close(t), VPFH_OK);

    fixture::bytes row1, row2;
    for (fixture::bytes *row : {&row1, &row2}) {
        // Row 2 has no id set, so it holds the null integer, -2147483647.
        row->i32(row == &row1 ? 7 : -2147483647);
        row->i32(0).i32(0).i32(0);
        // An unset variable integer column is stored as a count of 1 and one null integer, unlike
        // the text and coordinate columns above, which store a count of 0. Row 1 is therefore four
        // bytes longer than row 2, and the index has to record two different lengths.
        if (row == &row1)
            row->i32(1).i32(-2147483647);
        else
            row->i32(0);
        row->key(0x00, 0, 0, 0).text("   ").text("                    ");
        row->i16(-32767).i16(-32767).f32(0).f32(0);
    }
    fixture::bytes table = fixture::table_start(header);
    // The first row starts right after the header, so the size at this point is the offset the
    // index must give for row 1.
    const auto first = int32_t(table.size());
    table.raw(row1.data()).raw(row2.data());
    EXPECT_EQ(fixture::read_file(path), table.data());
    EXPECT_EQ(fixture::read_file(index_of(path)),
              fixture::index_for({int32_t(row1.size()), int32_t(row2.size())}, first));
}

TEST(HandleWrite, KeyWidthsGivenMustHoldTheirIds) {
    fixture::temp_dir dir;
    const std::string path = dir.file("key");
    vpfh_table *t = nullptr;
    ASSERT_EQ(vpfh_create(path.c_str(), "L;k;-;ID=I,1,P,-,:K=K,1,N,-,:;", &t), VPFH_OK);
    struct key_case {
        vpfh_key key;
        bool taken;
    };
    // The top two bits of the code set the row id's width: 0x40 is one byte, 0x80 two and 0xC0
    // four. So 255 fits 0x40 but 256 does not, and -1 is taken with four bytes but not with two.
    // With 0x40 the tile id has no width, so a tile id of 1 is refused.
    const key_case cases[] = {
        {{255, 0, 0, 0x40}, true},    {{256, 0, 0, 0x40}, false}, {{65535, 0, 0, 0x80}, true},
        {{65536, 0, 0, 0x80}, false}, {{-1, 0, 0, 0x80}, false},  {{-1, 0, 0, 0xC0}, true},
        {{0, 1, 0, 0x40}, false},     {{1, 2, 3, 0x54}, true},
    };
    for (const key_case &c : cases) {
        // Refusals leave the handle usable: the same one takes later cases and then writes the
        // rows below.
        EXPECT_EQ(vpfh_set(t, 1, &c.key, 1), c.taken ? VPFH_OK : VPFH_BAD_ARGUMENT)
            << c.key.row_id << " " << int(c.key.width_codes);
    }
    // The narrowest widths, as read back.
    const vpfh_key chosen[] = {{0, 0, 0, 0}, {255, 256, 65536, 0}, {-5, 65535, 1, 0}};
    for (const vpfh_key &key : chosen) {
        ASSERT_EQ(vpfh_set(t, 1, &key, 1), VPFH_OK);
        ASSERT_EQ(vpfh_write_row(t), VPFH_OK);
    }
    ASSERT_EQ(vpfh_close(t), VPFH_OK);
    ASSERT_EQ(vpfh_open(path.c_str(), &t), VPFH_OK) << vpfh_error_message(t);
    // Two bits per id, from the top: 255, 256 and 65536 need one, two and four bytes, 01 10 11 00,
    // or 0x6C. A negative id needs four, so -5, 65535 and 1 give 11 10 01 00, or 0xE4. Ids of zero
    // take no bytes.
    const unsigned char codes[] = {0x00, 0x6C, 0xE4};
    const vpfh_row *row = nullptr;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(vpfh_next(t, &row), VPFH_OK) << vpfh_error_message(t);
        const vpfh_key &key = vpfh_keys(row, 1)[0];
        EXPECT_EQ(key.width_codes, codes[i]);
        EXPECT_EQ(key.row_id, chosen[i].row_id);
        EXPECT_EQ(key.tile_id, chosen[i].tile_id);
        EXPECT_EQ(key.external_id, chosen[i].external_id);
    }
    vpfh_close(t);
}

TEST(HandleWrite, ValuesThatDoNotFitTheirColumnAreRefused) {
    fixture::temp_dir dir;
    const std::string path = dir.file("ref");
    vpfh_table *t = nullptr;
    // Refused because no column is named ID.
    EXPECT_EQ(vpfh_create(path.c_str(), "L;bad;-;NO=I,1,P,-,:;", &t), VPFH_BAD_ARGUMENT);
    vpfh_close(t);
    EXPECT_EQ(vpfh_create(dir.file("no/such").c_str(), "L;x;-;ID=I,1,P,-,:;", &t), VPFH_NOT_FOUND);
    vpfh_close(t);
    // Variable rows: "tax" would be its own index; nothing is created.
    EXPECT_EQ(vpfh_create(dir.file("tax").c_str(), "L;x;-;ID=I,1,P,-,:T=T,*,N,-,:;", &t),
              VPFH_BAD_ARGUMENT);
    vpfh_close(t);
    EXPECT_FALSE(std::filesystem::exists(dir.file("tax")));
    ASSERT_EQ(vpfh_create(path.c_str(), "L;x;-;ID=I,1,P,-,:T=T,2,N,-,:P=I,2,N,-,:;", &t), VPFH_OK);
    const int32_t two[2] = {1, 2};
    // Counts must match a fixed column exactly: two values are too many for column 0, and one is
    // too few for column 2.
    EXPECT_EQ(vpfh_set(t, 0, two, 2), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_error_column(t), 0);
    EXPECT_EQ(vpfh_set(t, 2, two, 1), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_set(t, 2, nullptr, 2), VPFH_BAD_ARGUMENT);
    // Text goes through vpfh_set_text; vpfh_set refuses it even when the length matches the
    // column.
    EXPECT_EQ(vpfh_set(t, 1, "ab", 2), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_set_text(t, 1, "abc", 3), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_set_text(t, 0, "a", 1), VPFH_BAD_ARGUMENT);
    // The columns are numbered 0 to 2, so 3 is out of range.
    EXPECT_EQ(vpfh_set(t, 3, two, 1), VPFH_BAD_ARGUMENT);
    // Text shorter than its column is accepted and padded with blanks, which is why "a " is read
    // back below.
    EXPECT_EQ(vpfh_set_text(t, 1, "a", 1), VPFH_OK);
    EXPECT_EQ(vpfh_write_row(t), VPFH_OK);
    const vpfh_row *row = nullptr;
    // A table being written gives no rows, and asking for one does not make the close fail.
    EXPECT_EQ(vpfh_next(t, &row), VPFH_BAD_ARGUMENT);
    ASSERT_EQ(vpfh_close(t), VPFH_OK);
    // A table being read takes no values.
    ASSERT_EQ(vpfh_open(path.c_str(), &t), VPFH_OK);
    EXPECT_EQ(vpfh_set(t, 0, two, 1), VPFH_BAD_ARGUMENT);
    EXPECT_EQ(vpfh_write_row(t), VPFH_BAD_ARGUMENT);
    ASSERT_EQ(vpfh_next(t, &row), VPFH_OK);
    int32_t length = 0;
    EXPECT_STREQ(vpfh_text(row, 1, &length), "a ");
    vpfh_close(t);
}

TEST(HandleWrite, AFailedTransferIsFinal) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    vpfh_table *t = nullptr;
    // /dev/full fails writes with ENOSPC, yet the create succeeds because the header is still
    // buffered. The rows have a fixed length, so no index file is needed beside the device.
    ASSERT_EQ(vpfh_create("/dev/full", "L;x;-;ID=I,1,P,-,:T=T,1000,N,-,:;", &t), VPFH_OK)
        << vpfh_error_message(t);
    vpfh_status status = VPFH_OK;
    int32_t written = 0;
    // Each row takes 1004 bytes, so the buffer soon has to be flushed; the cap ends the loop if no
    // failure is ever reported.
    while (status == VPFH_OK && written < 10000) {
        status = vpfh_write_row(t);
        written += status == VPFH_OK;
    }
    EXPECT_EQ(status, VPFH_WRITE_FAILED);
    EXPECT_EQ(vpfh_error_errno(t), ENOSPC);
    EXPECT_LT(written, 1000);
    // The failure sticks to the handle: another write and the close both return it again.
    EXPECT_EQ(vpfh_write_row(t), VPFH_WRITE_FAILED);
    EXPECT_EQ(vpfh_close(t), VPFH_WRITE_FAILED);
    // Even when every row is still in the buffer, the close says so.
    ASSERT_EQ(vpfh_create("/dev/full", "L;x;-;ID=I,1,P,-,:;", &t), VPFH_OK);
    EXPECT_EQ(vpfh_write_row(t), VPFH_OK);
    EXPECT_EQ(vpfh_close(t), VPFH_WRITE_FAILED);
}

}  // namespace
