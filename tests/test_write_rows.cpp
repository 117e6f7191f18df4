// Building rows and appending them, on hand-made descriptors whose table
// and index files are temporary streams: the bytes written are compared
// with bytes made independently by the fixture helper.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "column_types.h"
#include "fixture.h"
#include "guards.h"
#include "internal.h"
#include "platform.h"

namespace {

// Input for one column_def. A count of -1 makes the column variable in length, so the count then
// comes with each value; any other count is fixed for every row.
struct column_shape {
    const char *name;
    char type;
    int32_t count;
};

// A descriptor with the given columns and, on request, temporary table and
// index files that already hold a few bytes, standing in for the headers.
class hand_table {
public:
    explicit hand_table(const std::vector<column_shape> &shapes, bool msb_first = false) {
        for (const column_shape &shape : shapes) {
            column_def column{};
            // The pointer is kept, not the text, so a name must outlive the table. String literals
            // do, even when the vector of shapes is a temporary. The cast is needed because
            // column_name points to non-const characters.
            column.column_name = const_cast<char *>(shape.name);
            column.type_code = shape.type;
            column.element_count = shape.count;
            columns_.push_back(column);
        }
        // Taken after the last push_back, since a growing vector moves its elements and would
        // leave this pointer dangling.
        desc_.columns = columns_.data();
        desc_.column_count = int32_t(columns_.size());
        desc_.msb_first = msb_first ? 1 : 0;
    }
    // Closes whatever streams the descriptor holds at the end, including one that a test put there
    // itself through desc(). Either pointer may still be null, which fclose does not accept.
    ~hand_table() {
        if (desc_.table_file) std::fclose(desc_.table_file);
        if (desc_.index_file) std::fclose(desc_.index_file);
    }
    // A copy would hold a descriptor pointing into the other object's columns_, and both
    // destructors would close the same streams.
    hand_table(const hand_table &) = delete;
    hand_table &operator=(const hand_table &) = delete;

    // Leaves both streams positioned just after their start bytes, where the first row and the
    // first index entry are to go. Without an index the descriptor's index_file stays null.
    void open_files(bool with_index) {
        desc_.table_file = std::tmpfile();
        std::fwrite(table_start_bytes, 1, sizeof table_start_bytes, desc_.table_file);
        if (with_index) {
            desc_.index_file = std::tmpfile();
            std::fwrite(index_start_bytes, 1, sizeof index_start_bytes, desc_.index_file);
        }
    }

    table_desc &desc() { return desc_; }
    column_def &column(int i) { return columns_[size_t(i)]; }

    // Reads the stream from its beginning and leaves it at the end. The flush and rewind are also
    // what C requires between writing to a stream and reading from it.
    static fixture::byte_string contents(FILE *file) {
        std::fflush(file);
        std::rewind(file);
        fixture::byte_string out;
        // The character is held as an int so that a stored byte 0xFF is not mistaken for EOF.
        for (int c; (c = std::fgetc(file)) != EOF;) out.push_back(static_cast<unsigned char>(c));
        return out;
    }
    fixture::byte_string table_bytes() const { return contents(desc_.table_file); }
    fixture::byte_string index_bytes() const { return contents(desc_.index_file); }

    // What the files hold before any row is written.
    static constexpr unsigned char table_start_bytes[6] = {'h', 'e', 'a', 'd', 'e', 'r'};
    // Copied as they stand into the expected index for both byte orders, because the row writer
    // adds entries after them and must leave them alone.
    static constexpr unsigned char index_start_bytes[8] = {0, 0, 0, 0, 6, 0, 0, 0};

private:
    std::vector<column_def> columns_;
    table_desc desc_{};
};

// A row of the table, released with everything in it.
class owned_row {
public:
    // row_ is declared first and so initialised first; it is made from the parameter because
    // table_ does not exist yet. table_ copies the descriptor but shares its columns pointer, so
    // the hand_table must outlive the row. Declaring the row after its table gives that order, as
    // locals are destroyed in reverse.
    explicit owned_row(const table_desc &table) : row_(new_row(table)), table_(table) {}
    ~owned_row() { release_row(row_, table_); }
    owned_row(const owned_row &) = delete;
    owned_row &operator=(const owned_row &) = delete;

    table_row get() const { return row_; }
    field_value &operator[](int i) const { return row_[i]; }

private:
    table_row row_;
    table_desc table_;
};

// Routes error_stream to a capture for the test's duration.
class WriteRows : public ::testing::Test {
protected:
    // The messages pile up in one capture for the whole test. Tests that check several cases
    // therefore note what was there before and compare the rest.
    void SetUp() override {
        saved_ = error_stream;
        error_stream = messages_.get();
    }
    void TearDown() override {
        error_stream = saved_;
        // Runs even when an ASSERT has ended the test early, so an allocation failure still armed
        // at that point does not carry over into the next test.
        vpf::platform::testing::fail_allocation(0);
    }
    std::string messages() const { return messages_.text(); }

private:
    fixture::captured_stream messages_;
    FILE *saved_ = nullptr;
};

// The length is given by the caller instead of being found from a terminator, so padding blanks
// and the terminator itself can be compared. It must not exceed what the field holds.
std::string text_of(const field_value &field, size_t bytes) {
    return std::string(static_cast<const char *>(field.data), bytes);
}

fixture::byte_string header_then(const fixture::bytes &row) {
    fixture::byte_string out(std::begin(hand_table::table_start_bytes),
                             std::end(hand_table::table_start_bytes));
    out.insert(out.end(), row.data().begin(), row.data().end());
    return out;
}

// Both dates are exactly 20 characters, filled up with blanks: 14 digits and 6 blanks here, 14
// digits, a 5-character zone and 1 blank below. Tests rely on that width when they join dates or
// pass data() directly.
const std::string date_a = "19991231235959      ";
const std::string date_b = "20000101120000+0100 ";

// ---------------------------------------------------------------- new_row

TEST_F(WriteRows, NewRowTakesItsCountsFromTheColumnsAndHoldsNoData) {
    // The data pointers start out null for fixed columns as well, although their values later live
    // in the row's own block. A null pointer thus marks a field that has not been stored.
    hand_table table({{"ID", 'I', 1}, {"NAME", 'T', 12}, {"COORDS", 'C', -1}});
    owned_row row(table.desc());
    EXPECT_EQ(row[0].count, 1);
    EXPECT_EQ(row[1].count, 12);
    EXPECT_EQ(row[2].count, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row[i].data, nullptr) << i;
}

// ------------------------------------------------------------ store_field

struct text_case {
    // With -1 the count passed to store_field is free; otherwise the two must agree, which is why
    // the fixed cases repeat the number.
    int32_t element_count;
    const char *text;
    int32_t count;
    std::string data;  // the field's bytes, terminator included
};

TEST_F(WriteRows, TextsAreCutToTheCountAndPaddedWithBlanks) {
    // The expected strings are built with an explicit length because a plain literal would end at
    // its first zero byte. For a count of 3, "ABCDEFG" becomes "ABC" and a terminator, 4 bytes in
    // all. A null text counts as an empty one, so a count of 2 gives two blanks.
    const text_case cases[] = {
        {5, "AB", 5, std::string("AB   \0", 6)},
        {5, "ABCDEFG", 5, std::string("ABCDE\0", 6)},
        {1, "Q", 1, std::string("Q\0", 2)},
        {-1, "ABCDEFG", 3, std::string("ABC\0", 4)},
        // Longer than its text: blanks up to the count, never unset bytes.
        {-1, "AB", 5, std::string("AB   \0", 6)},
        {-1, nullptr, 2, std::string("  \0", 3)},
    };
    for (const text_case &c : cases) {
        hand_table table({{"ID", 'I', 1}, {"NAME", 'T', c.element_count}});
        owned_row row(table.desc());
        ASSERT_EQ(store_field(1, row.get(), table.desc(), c.text, c.count), 0) << c.data;
        EXPECT_EQ(row[1].count, c.count);
        EXPECT_EQ(text_of(row[1], c.data.size()), c.data);
    }
}

TEST_F(WriteRows, AWrongCountForAFixedColumnIsRefusedAndTheFieldKept) {
    hand_table table({{"ID", 'I', 1}, {"NAME", 'T', 5}, {"LIST", 'I', -1}});
    owned_row row(table.desc());
    ASSERT_EQ(store_field(1, row.get(), table.desc(), "XY", 5), 0);
    // Compared after the refusal to show that the count is checked before the old value is given
    // up or replaced.
    void *kept = row[1].data;

    // With no console stream set by the host, the report goes to standard output. Its two numbers
    // are the count that was passed and the count of the column.
    testing::internal::CaptureStdout();
    EXPECT_EQ(store_field(1, row.get(), table.desc(), "AB", 4), -1);
    // A negative count has no meaning even where any count is accepted.
    const int32_t values[1] = {3};
    EXPECT_EQ(store_field(2, row.get(), table.desc(), values, -2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid element count! (4, 5)\nInvalid element count! (-2, -1)\n");
    EXPECT_EQ(row[1].data, kept);
    EXPECT_EQ(row[1].count, 5);
    EXPECT_EQ(row[2].count, -1);
    EXPECT_EQ(row[2].data, nullptr);
}

TEST_F(WriteRows, TheCountReportGoesToTheConsoleStreamWhenTheHostSetsOne) {
    hand_table table({{"ID", 'I', 1}, {"NAME", 'T', 5}});
    owned_row row(table.desc());
    guards::captured_messages console(console_stream);
    // Standard output is captured as well, to show that the report moves to the console stream
    // instead of going to both.
    testing::internal::CaptureStdout();
    EXPECT_EQ(store_field(1, row.get(), table.desc(), "AB", 4), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(console.text(), "Invalid element count! (4, 5)\n");
}

TEST_F(WriteRows, RefusalsWithoutAMessageChangeNothing) {
    hand_table table({{"ID", 'I', 1}, {"LIST", 'I', -1}});
    owned_row row(table.desc());
    const int32_t id = 4;
    testing::internal::CaptureStdout();
    // With two columns the valid positions are 0 and 1, so this is one past the end and the next
    // call is one before the beginning.
    EXPECT_EQ(store_field(2, row.get(), table.desc(), &id, 1), -1);
    EXPECT_EQ(store_field(-1, row.get(), table.desc(), &id, 1), -1);
    // Numbers must come with their elements.
    EXPECT_EQ(store_field(1, row.get(), table.desc(), nullptr, 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(row[0].count, 1);
    EXPECT_EQ(row[1].count, -1);
    EXPECT_EQ(row[1].data, nullptr);
}

TEST_F(WriteRows, TypesWithoutStorableValuesAreRefusedWithTheirLetter) {
    hand_table table({{"ID", 'I', 1}, {"NOTHING", 'X', -1}, {"ODD", 'Q', -1}});
    owned_row row(table.desc());
    const int32_t values[2] = {1, 2};
    EXPECT_EQ(store_field(1, row.get(), table.desc(), values, 2), -1);
    EXPECT_EQ(store_field(2, row.get(), table.desc(), values, 2), -1);
    EXPECT_EQ(messages(),
              "\ntabfill: No such data type < X > in vpf\n"
              "\ntabfill: No such data type < Q > in vpf\n");
    // The count passed in is already in the field when the type is found unusable, unlike in the
    // refusals for a wrong count, position or missing value, which leave the field as it was.
    EXPECT_EQ(row[1].count, 2);
    EXPECT_EQ(row[1].data, nullptr);
}

TEST_F(WriteRows, ValuesAreCopiesThatReplaceThePreviousOne) {
    // T and D are left out because their stored form is not a plain copy: texts are padded, and
    // both can gain a terminator.
    const char types[] = {'I', 'S', 'F', 'R', 'K', 'C', 'Z', 'B', 'Y'};
    for (char type : types) {
        hand_table table({{"ID", 'I', 1}, {"VALUES", type, -1}});
        owned_row row(table.desc());
        const int32_t size = vpf::memory_size(type);
        // Three equal elements are followed by two whose bytes all count upwards, so leftovers of
        // the first value, or a count still at 3, would show.
        std::vector<unsigned char> first(size_t(size) * 3, 0x11), second(size_t(size) * 2);
        for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<unsigned char>(i);
        ASSERT_EQ(store_field(1, row.get(), table.desc(), first.data(), 3), 0) << type;
        ASSERT_EQ(store_field(1, row.get(), table.desc(), second.data(), 2), 0) << type;
        const std::vector<unsigned char> expected = second;
        // Overwriting the caller's buffer after the call shows that the field holds its own copy.
        // The expected bytes had to be set aside before this.
        std::fill(second.begin(), second.end(), 0xEE);
        EXPECT_EQ(row[1].count, 2);
        ASSERT_NE(row[1].data, nullptr) << type;
        EXPECT_EQ(std::memcmp(row[1].data, expected.data(), expected.size()), 0) << type;
    }
}

TEST_F(WriteRows, SeveralDatesLieTwentyBytesApartAsTheReaderHoldsThem) {
    hand_table table({{"ID", 'I', 1}, {"WHEN", 'D', 1}, {"HISTORY", 'D', -1}});
    owned_row row(table.desc());
    date_text single;
    std::memcpy(single, date_a.data(), 20);
    single[20] = 'x';  // the terminator is the library's to set
    // Two dates are passed as 40 characters with nothing between them, and are kept the same way:
    // the first in bytes 0 to 19, the second in bytes 20 to 39. A single date is followed by a
    // terminator at byte 20.
    const std::string both = date_a + date_b;
    ASSERT_EQ(store_field(1, row.get(), table.desc(), single, 1), 0);
    ASSERT_EQ(store_field(2, row.get(), table.desc(), both.data(), 2), 0);
    EXPECT_EQ(text_of(row[1], 21), date_a + std::string(1, '\0'));
    EXPECT_EQ(text_of(row[2], 40), both);
}

// The count decides, not the pointer: a real value is passed, yet nothing is copied. Texts follow
// the same rule, so an empty one does not even get a block for its terminator.
TEST_F(WriteRows, ACountOfZeroKeepsNoDataForEveryType) {
    const char types[] = {'T', 'I', 'S', 'F', 'R', 'D', 'K', 'C', 'Z', 'B', 'Y'};
    const unsigned char some_value[64] = {1};
    for (char type : types) {
        hand_table table({{"ID", 'I', 1}, {"EMPTY", type, -1}});
        owned_row row(table.desc());
        // Any allocation now would be refused, and a fatal one would end
        // the test program.
        vpf::platform::testing::fail_allocation(1, true);
        EXPECT_EQ(store_field(1, row.get(), table.desc(), some_value, 0), 0) << type;
        vpf::platform::testing::fail_allocation(0);
        EXPECT_EQ(row[1].count, 0);
        EXPECT_EQ(row[1].data, nullptr) << type;
    }
}

TEST_F(WriteRows, CoordinatesWithoutAValueOrWithoutMemoryKeepNoData) {
    hand_table table({{"ID", 'I', 1}, {"PTS", 'C', -1}, {"P3", 'Y', -1}});
    owned_row row(table.desc());
    const coord_3d points[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Coordinates may be stored without a value, where an integer column refuses the same call.
    // The count of 3 is kept, and the null data tells that the points are missing.
    EXPECT_EQ(store_field(1, row.get(), table.desc(), nullptr, 3), 0);
    // Makes the next allocation fail in the ordinary way. For coordinates store_field still
    // answers 0 and ends in the same state as for a null value, so a caller has to look at the
    // data pointer to notice.
    vpf::platform::testing::fail_allocation(1);
    EXPECT_EQ(store_field(2, row.get(), table.desc(), points, 3), 0);
    EXPECT_EQ(row[1].count, 3);
    EXPECT_EQ(row[1].data, nullptr);
    EXPECT_EQ(row[2].count, 3);
    EXPECT_EQ(row[2].data, nullptr);
    EXPECT_EQ(messages(), "");
}

TEST_F(WriteRows, ExhaustionForOtherValuesEndsTheProgram) {
    hand_table table({{"ID", 'I', 1}, {"LIST", 'I', -1}});
    owned_row row(table.desc());
    const int32_t values[2] = {1, 2};
    // The statement runs in a child process, so neither the exit nor the armed failure reaches
    // this one. The empty pattern accepts any text on standard error.
    EXPECT_EXIT(
        {
            vpf::platform::testing::fail_allocation(1);
            store_field(1, row.get(), table.desc(), values, 2);
        },
        ::testing::ExitedWithCode(1), "");
}

// ------------------------------------------------------------ clear_field

TEST_F(WriteRows, ClearFieldRestoresTheColumnCountOnlyWhenThereWasData) {
    hand_table table({{"ID", 'I', 1}, {"NAME", 'T', -1}, {"PTS", 'C', -1}});
    owned_row row(table.desc());
    ASSERT_EQ(store_field(1, row.get(), table.desc(), "Main", 4), 0);
    // Stored without points, so this field has a count of 7 but no data. clear_field looks at the
    // data pointer and leaves such a field alone, while the text field goes back to its column's
    // -1.
    ASSERT_EQ(store_field(2, row.get(), table.desc(), nullptr, 7), 0);

    clear_field(1, row.get(), table.desc());
    clear_field(2, row.get(), table.desc());
    // Positions outside the row, here one past the last column and then -1, are ignored.
    clear_field(3, row.get(), table.desc());
    clear_field(-1, row.get(), table.desc());
    EXPECT_EQ(row[1].count, -1);
    EXPECT_EQ(row[1].data, nullptr);
    EXPECT_EQ(row[2].count, 7);
}

// ------------------------------------------------------ write_key_triplet

struct triplet_case {
    key_triplet value;
    bool msb_first;
    fixture::byte_string stored;
};

TEST_F(WriteRows, KeyTripletsTakeTheWidthsOfTheirSizeCodes) {
    // The size codes are read two bits at a time from the top: 0 stores no id, and 1, 2 and 3
    // store 1, 2 and 4 bytes. 0xE4 is 11 10 01 00, hence ids of 4, 2 and 1 bytes. 0x60 is 01 10 00
    // 00, so 0x1234 leaves 0x34, 0x56789A leaves 0x789A and the third id is absent.
    const triplet_case cases[] = {
        {{0xE4, 0x01020304, 0xFFFF, 0xAB}, false, {0xE4, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xAB}},
        {{0xE4, 0x01020304, 0xFFFF, 0xAB}, true, {0xE4, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xAB}},
        // Only the low bytes of a narrow id are stored.
        {{0x60, 0x1234, 0x56789A, 0x7F}, true, {0x60, 0x34, 0x78, 0x9A}},
        // Absent ids are not stored whatever they hold; bits 1-0 mean nothing.
        {{0x03, 5, 6, 7}, false, {0x03}},
        {{0xFC, -1, 2, 3}, false, {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0}},
    };
    for (const triplet_case &c : cases) {
        FILE *file = std::tmpfile();
        // write_key_triplet takes the byte order from this global, so it has to be set before the
        // call. write_next_row sets it from the descriptor by itself.
        byte_swap_active = vpf::swap_flag_for(c.msb_first);
        // The result counts the size code byte too: 1 + 4 + 2 + 1 = 8 for the first case, and 1
        // when all ids are absent.
        EXPECT_EQ(write_key_triplet(c.value, file), int32_t(c.stored.size()));
        EXPECT_EQ(hand_table::contents(file), c.stored) << int(c.value.size_codes);
        std::fclose(file);
    }
    // TearDown does not restore this flag, so tests that change it put it back themselves.
    byte_swap_active = 0;
}

TEST_F(WriteRows, AKeyTripletThatCannotBeWrittenAnswersMinusOne) {
    FILE *full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // Writes to this device fail for lack of space. With buffering the bytes would be accepted at
    // first and the error would appear only at fclose, after the answer was checked.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(write_key_triplet({0xE4, 1, 2, 3}, full), -1);
    std::fclose(full);
}

// ---------------------------------------------------------- write_next_row

// A variable-length table with a column of every type.
std::vector<column_shape> every_type() {
    // The order is shared by position with fill_every_type and every_type_bytes, so a column added
    // or moved here must be changed in both. The last column is left unstored on purpose.
    return {{"ID", 'I', 1},    {"NAME", 'T', -1}, {"PAIR", 'S', 2},  {"VALUE", 'F', 1},
            {"LENS", 'R', -1}, {"WHEN", 'D', 1},  {"PTS", 'C', -1},  {"P3", 'Z', 1},
            {"B2", 'B', -1},   {"Y3", 'Y', 1},    {"KEYS", 'K', -1}, {"NONE", 'X', -1}};
}

// An ASSERT needs a function returning void and leaves just this one. After a failure the caller
// goes on with a partly filled row.
void fill_every_type(owned_row &row, const table_desc &table, int32_t id, const char *name) {
    const int16_t pair[2] = {1, -2};
    const float value = 1.5f;
    const double lens[2] = {0.25, -8};
    const coord_2f pts[2] = {{1, 2}, {-3, 0.25f}};
    const coord_3f p3 = {1, 2, 3};
    const coord_2d b2 = {-1.5, 1e10};
    const coord_3d y3 = {4, 5, 6};
    const key_triplet keys[2] = {{0xE4, 0x01020304, 0xFFFF, 0xAB}, {0x40, 5, 0, 0}};
    ASSERT_EQ(store_field(0, row.get(), table, &id, 1), 0);
    ASSERT_EQ(store_field(1, row.get(), table, name, int32_t(std::strlen(name))), 0);
    ASSERT_EQ(store_field(2, row.get(), table, pair, 2), 0);
    ASSERT_EQ(store_field(3, row.get(), table, &value, 1), 0);
    ASSERT_EQ(store_field(4, row.get(), table, lens, 2), 0);
    ASSERT_EQ(store_field(5, row.get(), table, date_a.data(), 1), 0);
    ASSERT_EQ(store_field(6, row.get(), table, pts, 2), 0);
    ASSERT_EQ(store_field(7, row.get(), table, &p3, 1), 0);
    ASSERT_EQ(store_field(8, row.get(), table, &b2, 1), 0);
    ASSERT_EQ(store_field(9, row.get(), table, &y3, 1), 0);
    ASSERT_EQ(store_field(10, row.get(), table, keys, 2), 0);
}

// Fixed columns are written bare, and variable ones start with a 4-byte count. For the name "Main"
// the columns take 4, 8, 4, 4, 20, 20, 20, 12, 20, 24, 14 and 4 bytes, 154 together; "Harbour
// Road" is 8 letters longer and gives 162.
fixture::bytes every_type_bytes(bool msb_first, int32_t id, std::string_view name) {
    fixture::bytes b(msb_first);
    b.i32(id);
    b.i32(int32_t(name.size())).text(name);
    b.i16(1).i16(-2);
    b.f32(1.5f);
    b.i32(2).f64(0.25).f64(-8);
    b.text(date_a);
    b.i32(2).f32(1).f32(2).f32(-3).f32(0.25f);
    b.f32(1).f32(2).f32(3);
    b.i32(1).f64(-1.5).f64(1e10);
    b.f64(4).f64(5).f64(6);
    b.i32(2).key(0xE4, 0x01020304, 0xFFFF, 0xAB).key(0x40, 5, 0, 0);
    b.i32(1);  // the null column was never stored: one null element
    return b;
}

class WriteEveryType : public WriteRows, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteEveryType, RowsAndIndexEntriesGoOutInTheTablesByteOrder) {
    const bool msb = GetParam();
    hand_table table(every_type(), msb);
    table.open_files(true);
    owned_row first(table.desc()), second(table.desc());
    fill_every_type(first, table.desc(), 7, "Main");
    fill_every_type(second, table.desc(), 8, "Harbour Road");

    ASSERT_EQ(write_next_row(first.get(), &table.desc()), 0);
    // The writer sets the global flag from the table's byte order. The expected value assumes a
    // machine that stores the low byte first, where only an msb table needs swapping.
    EXPECT_EQ(byte_swap_active, msb ? 1 : 0);
    ASSERT_EQ(write_next_row(second.get(), &table.desc()), 0);
    EXPECT_EQ(table.desc().row_count, 2);

    const fixture::bytes row1 = every_type_bytes(msb, 7, "Main");
    const fixture::bytes row2 = every_type_bytes(msb, 8, "Harbour Road");
    fixture::byte_string expected = header_then(row1);
    expected.insert(expected.end(), row2.data().begin(), row2.data().end());
    EXPECT_EQ(table.table_bytes(), expected);

    // Index offsets count from the start of the table file, so the first row lies at 6, after the
    // start bytes. The entries are 6 and 154, then 6 + 154 = 160 and 162.
    const int32_t offset1 = int32_t(sizeof hand_table::table_start_bytes);
    const int32_t length1 = int32_t(row1.size());
    fixture::bytes index(msb);
    index.raw({std::begin(hand_table::index_start_bytes), std::end(hand_table::index_start_bytes)});
    index.i32(offset1).i32(length1).i32(offset1 + length1).i32(int32_t(row2.size()));
    EXPECT_EQ(table.index_bytes(), index.data());
    EXPECT_EQ(messages(), "");
    byte_swap_active = 0;
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, WriteEveryType, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "msb" : "lsb"; });

// An empty variable text or coordinate value is stored with a count of 0,
// read back as the empty text and as no points; any other type as one null
// element, read back as null.
TEST_F(WriteRows, EmptyVariableTextsAndCoordinatesStoreNoElementsTheOthersOneNull) {
    hand_table table({{"ID", 'I', 1},
                      {"T", 'T', -1},
                      {"I", 'I', -1},
                      {"S", 'S', -1},
                      {"F", 'F', -1},
                      {"R", 'R', -1},
                      {"D", 'D', -1},
                      {"C", 'C', -1},
                      {"Z", 'Z', -1},
                      {"B", 'B', -1},
                      {"Y", 'Y', -1},
                      {"K", 'K', -1}},
                     true);
    // No index is opened although the table has variable columns. The writer accepts that and
    // extends the table file alone.
    table.open_files(false);
    owned_row row(table.desc());
    const int32_t id = 1;
    ASSERT_EQ(store_field(0, row.get(), table.desc(), &id, 1), 0);
    for (int i = 1; i < 12; ++i) ASSERT_EQ(store_field(i, row.get(), table.desc(), "", 0), 0) << i;
    ASSERT_EQ(write_next_row(row.get(), &table.desc()), 0);

    fixture::bytes b(true);
    b.i32(1);
    // The text column: a count of 0 with nothing after it.
    b.i32(0);
    // Each remaining type outside the coordinates writes a count of 1 and its null value, although
    // the field's count is 0.
    b.i32(1).i32(-2147483647);
    b.i32(1).i16(-32767);
    // The null float is a NaN with a fixed bit pattern, so it is built from its bits; the
    // comparison is made on bytes. The double below is made the same way.
    b.i32(1).f32(std::bit_cast<float>(UINT32_C(0x7FFFFFFF)));
    b.i32(1).f64(std::bit_cast<double>(UINT64_C(0x7FFFFFFFFFFFFFFF)));
    b.i32(1).text("                    ");
    // The four coordinate columns C, Z, B and Y, each a count of 0 and no points.
    for (int axes = 0; axes < 4; ++axes) b.i32(0);
    // The null key is a single zero byte: size codes that give none of the three ids any bytes.
    b.i32(1).u8(0);
    EXPECT_EQ(table.table_bytes(), header_then(b));
    byte_swap_active = 0;
}

TEST_F(WriteRows, CoordinatesWithoutDataAreZerosAndTextsStopAtTheirTerminator) {
    hand_table table({{"ID", 'I', 1}, {"PTS", 'C', -1}, {"FIXED", 'C', 2}, {"NAME", 'T', 5}});
    table.open_files(true);
    owned_row row(table.desc());
    const int32_t id = 3;
    ASSERT_EQ(store_field(0, row.get(), table.desc(), &id, 1), 0);
    ASSERT_EQ(store_field(1, row.get(), table.desc(), nullptr, 3), 0);
    ASSERT_EQ(store_field(3, row.get(), table.desc(), "ABCDE", 5), 0);
    std::memcpy(row[3].data, "AB\0CD", 5);  // as a row read from a table may hold it

    ASSERT_EQ(write_next_row(row.get(), &table.desc()), 0);
    fixture::bytes b;
    // The missing points still take their full room: 3 points of 8 bytes after a count, then 2
    // points, 16 bytes, without one because FIXED was never stored and has its column's count. In
    // the text, the zero byte and the "CD" behind it come out as blanks.
    b.i32(3).i32(3).raw(fixture::byte_string(24, 0)).raw(fixture::byte_string(16, 0)).text("AB   ");
    EXPECT_EQ(table.table_bytes(), header_then(b));
}

TEST_F(WriteRows, ARowThatCannotBeWrittenLeavesBothFilesAndTheCountAlone) {
    struct fault_case {
        column_shape bad;
        int32_t count;  // given to the field by hand; 0: as new_row made it
        bool with_data;
        std::string message;
    };
    const fault_case cases[] = {
        {{"ODD", 'Q', 1}, 0, false, "\nwrite_next_row: no such type < Q >"},
        {{"LIST", 'I', -1},
         0,
         false,
         "\nwrite_next_row: bad element count < -1 > in column < LIST >"},
        {{"PAIR", 'I', 2}, 1, true, "\nwrite_next_row: bad element count < 1 > in column < PAIR >"},
        {{"CODE", 'I', 1}, 0, false, "\nwrite_next_row: no data in column < CODE >"},
        {{"P3", 'Z', -1}, 3, false, "\nwrite_next_row: no data in column < P3 >"},
    };
    for (const fault_case &c : cases) {
        // The faulty column comes last, after two good ones, so a writer that checked columns
        // while writing them would already have put bytes into the table.
        hand_table table({{"ID", 'I', 1}, {"NAME", 'T', -1}, c.bad});
        table.open_files(true);
        owned_row row(table.desc());
        const int32_t values[2] = {9, 9};
        ASSERT_EQ(store_field(0, row.get(), table.desc(), values, 1), 0);
        ASSERT_EQ(store_field(1, row.get(), table.desc(), "Main", 4), 0);
        // The data and count are set by hand because store_field would refuse a count of 1 for a
        // column of 2. Data is needed here so that the count is the sole fault.
        if (c.with_data) row[2].data = std::malloc(8);
        if (c.count != 0) row[2].count = c.count;
        const std::string before = messages();

        EXPECT_EQ(write_next_row(row.get(), &table.desc()), -1) << c.message;
        EXPECT_EQ(messages().substr(before.size()), c.message);
        EXPECT_EQ(table.desc().row_count, 0);
        EXPECT_EQ(table.table_bytes(), header_then(fixture::bytes()));
        EXPECT_EQ(table.index_bytes(),
                  fixture::byte_string(std::begin(hand_table::index_start_bytes),
                                       std::end(hand_table::index_start_bytes)));
    }
}

TEST_F(WriteRows, AFailedWriteOfEitherFileAnswersMinusOne) {
    FILE *probe = std::fopen("/dev/full", "wb");
    if (probe == nullptr) GTEST_SKIP() << "no /dev/full";
    // The probe only shows that the device can be opened; the lambda below relies on it and does
    // not check its own fopen.
    std::fclose(probe);

    // Unbuffered, so that each transfer reaches the device at once.
    const auto unbuffered_full = [] {
        FILE *full = std::fopen("/dev/full", "wb");
        std::setvbuf(full, nullptr, _IONBF, 0);
        return full;
    };
    hand_table fixed({{"ID", 'I', 1}});
    fixed.desc().table_file = unbuffered_full();
    owned_row row(fixed.desc());
    const int32_t id = 1;
    ASSERT_EQ(store_field(0, row.get(), fixed.desc(), &id, 1), 0);
    EXPECT_EQ(write_next_row(row.get(), &fixed.desc()), -1);
    EXPECT_EQ(fixed.desc().row_count, 0);

    hand_table variable({{"ID", 'I', 1}, {"NAME", 'T', -1}});
    variable.open_files(false);
    // The table file works here, so the failure comes from the index alone. The row must still not
    // be counted, since row_count goes up only once both files have taken their part.
    variable.desc().index_file = unbuffered_full();
    owned_row named(variable.desc());
    ASSERT_EQ(store_field(0, named.get(), variable.desc(), &id, 1), 0);
    ASSERT_EQ(store_field(1, named.get(), variable.desc(), "Main", 4), 0);
    EXPECT_EQ(write_next_row(named.get(), &variable.desc()), -1);
    EXPECT_EQ(variable.desc().row_count, 0);
    EXPECT_EQ(messages(),
              "\nwrite_next_row: error writing the table file"
              "\nwrite_next_row: error writing the index file");
}

// Copies the i-th value of type T out of the field's untyped bytes, which avoids any assumption
// about their alignment. T must be the type the field holds, and i must be below its count.
template <typename T>
T element(const field_value &field, size_t i = 0) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char *>(field.data) + i * sizeof value,
                sizeof value);
    return value;
}

// A row made by new_row holds the data of its fixed values itself: storing
// them takes no memory (a fatal request would end the test program), a
// value stored again replaces the one before in place, and the row is
// cleared, copied and released like any other.
TEST_F(WriteRows, FixedValuesLiveInTheRowsOwnBlock) {
    hand_table table({{"ID", 'I', 1},
                      {"KEY", 'K', 1},
                      {"NAME", 'T', 5},
                      {"WHEN", 'D', 1},
                      {"PTS", 'C', 2},
                      {"NOTE", 'T', -1}});
    owned_row row(table.desc());
    const int32_t id = 7;
    const key_triplet key{0xE0, 1, 2, 0};
    const coord_2f points[2] = {{1, 2}, {3, 4}};
    // Armed after the row was made, because new_row itself needs memory for the block that will
    // hold the fixed values.
    vpf::platform::testing::fail_allocation(1, true);
    ASSERT_EQ(store_field(0, row.get(), table.desc(), &id, 1), 0);
    ASSERT_EQ(store_field(1, row.get(), table.desc(), &key, 1), 0);
    ASSERT_EQ(store_field(2, row.get(), table.desc(), "AB", 5), 0);
    ASSERT_EQ(store_field(2, row.get(), table.desc(), "XYZ", 5), 0);
    ASSERT_EQ(store_field(3, row.get(), table.desc(), date_a.data(), 1), 0);
    ASSERT_EQ(store_field(4, row.get(), table.desc(), points, 2), 0);
    EXPECT_EQ(vpf::platform::testing::allocations_made(), 0);
    vpf::platform::testing::fail_allocation(0);
    // A variable text has no room in the row's block, so it is stored after the allocation failure
    // has been called off.
    ASSERT_EQ(store_field(5, row.get(), table.desc(), "a note", 6), 0);

    EXPECT_EQ(element<int32_t>(row[0]), 7);
    EXPECT_EQ(text_of(row[2], 6), std::string("XYZ  ") + '\0');
    EXPECT_EQ(element<coord_2f>(row[4], 1).y, 4.0f);
    // Made before the original is cleared: the later checks on the copy show that it has its own
    // data for both the fixed text in the block and the variable text outside it.
    table_row copy = row_cpy(row.get(), table.desc());
    clear_field(2, row.get(), table.desc());
    EXPECT_EQ(row[2].data, nullptr);
    EXPECT_EQ(row[2].count, 5);
    EXPECT_EQ(text_of(copy[2], 6), std::string("XYZ  ") + '\0');
    EXPECT_EQ(text_of(copy[5], 7), std::string("a note") + '\0');
    // Clearing sets the data pointer to null but does not use the column up: a fixed field can be
    // stored again afterwards.
    ASSERT_EQ(store_field(2, row.get(), table.desc(), "Q", 5), 0);
    EXPECT_EQ(text_of(row[2], 6), std::string("Q    ") + '\0');
    // The copy is a plain table_row without an owner, so it has to be released here, with the
    // descriptor it was made from.
    release_row(copy, table.desc());
}

// A row longer than the writer's gathering buffer goes out in pieces, with
// every component in the table's byte order.
class WriteLongRows : public WriteRows, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteLongRows, ComeOutWholeInEitherByteOrder) {
    const bool msb = GetParam();
    hand_table table({{"ID", 'I', 1}, {"PTS", 'C', -1}, {"NOTE", 'T', -1}, {"HIGH", 'R', -1}}, msb);
    table.open_files(true);
    owned_row row(table.desc());
    std::vector<coord_2f> points;
    // Every point differs and is exact as a float, for example (5, -1.25) for i = 5, so a piece
    // that was lost, repeated or put in the wrong place would show. The points alone take 12000
    // bytes, and the whole row 22616.
    for (int i = 0; i < 1500; ++i) points.push_back({float(i), -float(i) / 4});
    std::string note(5000, 'n');
    note[4000] = '\0';  // written as blanks from here on
    const std::vector<double> heights(700, 1.25);
    const int32_t id = 3;
    ASSERT_EQ(store_field(0, row.get(), table.desc(), &id, 1), 0);
    ASSERT_EQ(store_field(1, row.get(), table.desc(), points.data(), 1500), 0);
    ASSERT_EQ(store_field(2, row.get(), table.desc(), note.data(), 5000), 0);
    ASSERT_EQ(store_field(3, row.get(), table.desc(), heights.data(), 700), 0);
    ASSERT_EQ(write_next_row(row.get(), &table.desc()), 0);

    fixture::bytes b(msb);
    b.i32(3).i32(1500);
    for (const coord_2f &p : points) b.f32(p.x).f32(p.y);
    // The count stays 5000: the zero byte ends the text, not the field, and 1000 blanks fill the
    // rest.
    b.i32(5000).text(std::string(4000, 'n') + std::string(1000, ' ')).i32(700);
    for (double h : heights) b.f64(h);
    EXPECT_EQ(table.table_bytes(), header_then(b));
    EXPECT_EQ(messages(), "");
    byte_swap_active = 0;
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, WriteLongRows, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "msb" : "lsb"; });

}  // namespace

namespace {

// An id the width its size code gives cannot hold is refused with the row:
// stored, it would be cut to its low bytes, or left out.
TEST_F(WriteRows, AKeyIdWiderThanItsSizeCodeRefusesTheRow) {
    struct key_case {
        key_triplet key;
        long shown;
    };
    // 0x40 gives the first id 1 byte, so 300 and -1 do not fit. In 0xC0 the 300 has 4 bytes, but
    // the second id has none and must be 0, so 5 is reported. 0x60 gives the second id 2 bytes,
    // one short of 65536's need, and 0xC8 gives the third 2, where -2 is refused. The first misfit
    // is the one named.
    const key_case refused[] = {
        {{0x40, 300, 0, 0}, 300},     {{0x40, -1, 0, 0}, -1}, {{0xC0, 300, 5, 9}, 5},
        {{0x60, 1, 65536, 0}, 65536}, {{0xC8, 7, 0, -2}, -2},
    };
    for (const key_case &c : refused) {
        hand_table table({{"ID", 'I', 1}, {"KEYS", 'K', -1}});
        table.open_files(true);
        owned_row row(table.desc());
        const int32_t id = 1;
        // A good key goes first, so the fault is found only if every element of the field is
        // checked and not just the first.
        const key_triplet keys[2] = {{0xFC, 1, 2, 3}, c.key};
        ASSERT_EQ(store_field(0, row.get(), table.desc(), &id, 1), 0);
        ASSERT_EQ(store_field(1, row.get(), table.desc(), keys, 2), 0);
        const size_t said_before = messages().size();
        EXPECT_EQ(write_next_row(row.get(), &table.desc()), -1);
        EXPECT_EQ(messages().substr(said_before),
                  "\nwrite_next_row: key id < " + std::to_string(c.shown) +
                      " > does not fit its size code in column < KEYS >");
        EXPECT_EQ(table.desc().row_count, 0);
        EXPECT_EQ(table.table_bytes(),
                  fixture::byte_string(std::begin(hand_table::table_start_bytes),
                                       std::end(hand_table::table_start_bytes)));
    }
    hand_table table({{"ID", 'I', 1}, {"KEY", 'K', 1}});
    table.open_files(false);
    owned_row row(table.desc());
    const int32_t id = 1;
    // All three ids have 4 bytes here, the width at which a negative id is accepted, since all its
    // bytes are stored.
    const key_triplet widest = {0xFC, -1, 65535, 255};
    ASSERT_EQ(store_field(0, row.get(), table.desc(), &id, 1), 0);
    ASSERT_EQ(store_field(1, row.get(), table.desc(), &widest, 1), 0);
    const size_t said_before = messages().size();
    EXPECT_EQ(write_next_row(row.get(), &table.desc()), 0);
    EXPECT_EQ(messages().size(), said_before);
    byte_swap_active = 0;
}

}  // namespace
