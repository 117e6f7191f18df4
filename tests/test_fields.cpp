// Taking values out of rows: single values into the caller's buffer, every
// other value as a new block; columns by name; stored offsets; dates.
// Rows are built by hand, so each case shows exactly the value it holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "column_types.h"
#include "fixture.h"
#include "internal.h"
#include "platform.h"

namespace {

using fixture::byte_string;

// The parts of a column_def that the tests vary. An element_count of 1 is a single value, a larger
// one a fixed run, and -1 a count that differs from row to row.
struct column_shape {
    const char *name;
    char type_code;
    int32_t element_count;
};

// A descriptor with these columns and nothing else: no files, no rows.
class hand_table {
public:
    explicit hand_table(const std::vector<column_shape> &shapes) {
        for (const column_shape &shape : shapes) {
            column_def column{};
            // The name is not copied; the descriptor keeps the pointer, so it has to outlive the
            // table. The string literals used here do.
            column.column_name = const_cast<char *>(shape.name);
            column.type_code = shape.type_code;
            column.element_count = shape.element_count;
            columns_.push_back(column);
        }
        // This name opens the messages that the tests compare, as in "EDG: Invalid field number
        // 2".
        std::strcpy(desc_.table_name, "EDG");
        desc_.column_count = int32_t(columns_.size());
        // Taken after the loop, because push_back may move the elements and leave an earlier
        // pointer dangling.
        desc_.columns = columns_.data();
    }
    // The copy shares the columns_ storage, so it is usable only while this hand_table exists.
    table_desc desc() const { return desc_; }

private:
    std::vector<column_def> columns_;
    table_desc desc_{};
};

// One value: its count and the bytes of its data block, or no data.
struct value_shape {
    // Stored in the row as given and not checked against the data, so a case can pair a count of 3
    // with no block at all.
    int32_t count;
    std::optional<byte_string> data;
};

// A row of malloc'd values, as the reader hands them out.
class hand_row {
public:
    // Values are matched to columns by position. Zeroed memory makes data null for a value without
    // bytes, and the extra element keeps the request above zero when there are no values.
    hand_row(const hand_table &table, const std::vector<value_shape> &values)
        : table_(table.desc()) {
        row_ = static_cast<table_row>(std::calloc(values.size() + 1, sizeof(field_value)));
        for (size_t i = 0; i < values.size(); ++i) {
            row_[i].count = values[i].count;
            if (!values[i].data) continue;
            const byte_string &bytes = *values[i].data;
            // Exactly as long as the given bytes, so a case that wants a terminator must include
            // it in its data.
            row_[i].data = std::malloc(bytes.size());
            std::memcpy(row_[i].data, bytes.data(), bytes.size());
        }
    }
    // Releasing needs the descriptor, whose columns belong to the hand_table. Declare the table
    // before the row, so that it is destroyed after it.
    ~hand_row() { release_row(row_, table_); }
    // A copy would hold the same pointer, and both destructors would release one row.
    hand_row(const hand_row &) = delete;
    hand_row &operator=(const hand_row &) = delete;
    table_row get() const { return row_; }

private:
    table_desc table_;
    table_row row_;
};

// Consecutive values make a shifted or reordered copy visible: pattern(4) is 41 42 43 44 in
// hexadecimal.
byte_string pattern(size_t size, unsigned char first = 0x41) {
    byte_string bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// A bare literal ends at its first NUL when it becomes a string_view. Data with NULs inside is
// therefore passed as a std::string with an explicit length.
byte_string text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Frees the block also when an ASSERT leaves the test early. Freeing null is harmless, so a result
// of none can be held too; a block must have only one such owner.
struct owned_block {
    void *block;
    ~owned_block() { std::free(block); }
};

// The failure setting outlives a test body, so it is cleared on scope exit, however the test ends.
struct allocation_seam_off {
    ~allocation_seam_off() { vpf::platform::testing::fail_allocation(0); }
};

// 'X' is left out because such a column has no data to compare.
constexpr char all_valued_types[] = {'T', 'I', 'S', 'F', 'R', 'D', 'C', 'Z', 'B', 'Y', 'K'};

// Guard bytes around the buffer show a copy of the wrong size.
TEST(ExtractField, single_values_fill_exactly_one_in_memory_element) {
    for (char type_code : all_valued_types) {
        SCOPED_TRACE(std::string(1, type_code));
        const size_t size = size_t(vpf::memory_size(type_code));
        // The value stands in column 1 behind an ID, so a routine that ignored the position would
        // copy the wrong bytes.
        hand_table table({{"ID", 'I', 1}, {"V", type_code, 1}});
        hand_row row(table, {{1, pattern(4)}, {1, pattern(size)}});

        byte_string buffer(size + 8, 0xEE);
        // No case here has a count of -5, so the check shows that the count was really written.
        int32_t count = -5;
        // Null is the normal result for a single value: it went into the buffer, and there is no
        // block to free.
        EXPECT_EQ(extract_field(1, row.get(), table.desc(), buffer.data(), &count), nullptr);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(byte_string(buffer.begin(), buffer.begin() + long(size)), pattern(size));
        EXPECT_EQ(byte_string(buffer.begin() + long(size), buffer.end()), byte_string(8, 0xEE));
    }
}

// The form follows the column definition: a variable-count column whose
// row holds one element still comes back as a block.
TEST(ExtractField, other_values_come_back_as_new_blocks_with_their_count) {
    for (char type_code : all_valued_types) {
        // Text gains a terminator when copied and would not match a plain byte comparison; it has
        // a test of its own.
        if (type_code == 'T') continue;
        for (int32_t definition : {3, -1}) {
            SCOPED_TRACE(std::string(1, type_code) + " defined " + std::to_string(definition));
            // A fixed column holds its three elements, the variable one just a single element. For
            // type 'I' that makes blocks of 12 and 4 bytes.
            const int32_t count = definition == 3 ? 3 : 1;
            const size_t bytes = size_t(count) * size_t(vpf::memory_size(type_code));
            hand_table table({{"V", type_code, definition}});
            hand_row row(table, {{count, pattern(bytes)}});

            int32_t got = -5;
            // No buffer is given, since a result of this form does not use one.
            owned_block result{extract_field(0, row.get(), table.desc(), nullptr, &got)};
            ASSERT_NE(result.block, nullptr);
            // A different address from the row's own data: the caller frees this block, and the
            // row still releases its own.
            EXPECT_NE(result.block, row.get()[0].data);
            EXPECT_EQ(got, count);
            EXPECT_EQ(std::memcmp(result.block, pattern(bytes).data(), bytes), 0);
        }
    }
}

TEST(ExtractField, texts_are_terminated_copies_cut_at_a_nul_or_the_count) {
    struct text_case {
        const char *name;
        int32_t definition;
        int32_t count;
        byte_string stored;  // as the reader holds it
        std::string expected;
    };
    // Trailing blanks stay, as in "Main road ", while a NUL ends the text early. The last case
    // stores four characters and no NUL, so the terminator must come from the copy itself.
    const text_case cases[] = {
        {"fixed 10", 10, 10, text_bytes(std::string("Main road \0\0", 12)), "Main road "},
        {"nul inside", 5, 5, text_bytes(std::string("ab\0de\0\0", 7)), "ab"},
        // A lone character has no terminator; nothing past it is read.
        {"variable, one character", -1, 1, text_bytes("x"), "x"},
        {"variable, empty", -1, 0, text_bytes(std::string("\0\0", 2)), ""},
        {"unterminated block", 4, 4, text_bytes("abcd"), "abcd"},
    };
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.name);
        hand_table table({{"NAME", 'T', c.definition}});
        hand_row row(table, {{c.count, c.stored}});
        int32_t count = -5;
        owned_block text{extract_field(0, row.get(), table.desc(), nullptr, &count)};
        ASSERT_NE(text.block, nullptr);
        EXPECT_EQ(std::string(static_cast<char *>(text.block)), c.expected);
        // The count is the one in the row, not the length of the string: "ab" comes back with 5 in
        // the case with a NUL inside.
        EXPECT_EQ(count, c.count);
    }
}

TEST(ExtractField, single_text_is_one_character_without_terminator) {
    hand_table table({{"CODE", 'T', 1}});
    hand_row row(table, {{1, text_bytes("A")}});
    // The second '?' must survive. A caller gets one character and not a C string, so it needs
    // just one byte of room.
    char buffer[2] = {'?', '?'};
    int32_t count = 0;
    EXPECT_EQ(extract_field(0, row.get(), table.desc(), buffer, &count), nullptr);
    EXPECT_EQ(buffer[0], 'A');
    EXPECT_EQ(buffer[1], '?');
    EXPECT_EQ(count, 1);
}

TEST(ExtractField, positions_outside_the_columns_are_reported_and_leave_the_count) {
    hand_table table({{"ID", 'I', 1}, {"NAME", 'T', -1}});
    hand_row row(table, {{1, pattern(4)}, {2, text_bytes(std::string("ab\0", 3))}});
    // The nearest positions on either side of the valid 0 and 1.
    for (int32_t n : {-1, 2}) {
        int32_t count = 77;
        int32_t value = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(extract_field(n, row.get(), table.desc(), &value, &count), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "EDG: Invalid field number " + std::to_string(n) + "\n");
        EXPECT_EQ(count, 77);
    }
}

TEST(ExtractField, no_row_gives_none_silently_and_leaves_the_count) {
    hand_table table({{"ID", 'I', 1}});
    int32_t count = 77;
    int32_t value = 5;
    testing::internal::CaptureStderr();
    // Null is also the result of a successful single read, so only the untouched count sets this
    // outcome apart. A caller has to initialise it to notice.
    EXPECT_EQ(extract_field(0, nullptr, table.desc(), &value, &count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(count, 77);
    EXPECT_EQ(value, 5);
}

// Coordinates that found no memory when read, 'X' columns, letters outside
// the twelve and empty values: the count is still written, nothing is read.
TEST(ExtractField, values_without_data_give_none_with_their_count) {
    // One column for each way of having nothing to give. ODD does have eight bytes in the row, but
    // its letter is unknown, so they must not be copied.
    hand_table table({{"SINGLE", 'C', 1},
                      {"COORDS", 'C', -1},
                      {"IDS", 'I', -1},
                      {"NOTHING", 'X', -1},
                      {"ODD", 'Q', 2},
                      {"EMPTY", 'R', -1}});
    hand_row row(table, {{1, std::nullopt},
                         {3, std::nullopt},
                         {2, std::nullopt},
                         {4, std::nullopt},
                         {2, pattern(8)},
                         {0, std::nullopt}});
    // In column order, and equal to the counts in the row. Unlike a bad position, a value without
    // data does report its count.
    const int32_t expected_counts[] = {1, 3, 2, 4, 2, 0};
    for (int32_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        byte_string buffer(32, 0xEE);
        int32_t count = -5;
        testing::internal::CaptureStderr();
        EXPECT_EQ(extract_field(n, row.get(), table.desc(), buffer.data(), &count), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(count, expected_counts[n]);
        EXPECT_EQ(buffer, byte_string(32, 0xEE));
    }
}

TEST(ExtractField, coordinates_that_find_no_memory_give_the_count_alone) {
    allocation_seam_off seam;
    hand_table table({{"COORDS", 'C', -1}});
    hand_row row(table, {{3, pattern(24)}});
    // Set as the last step before the call, so that the first allocation counted after it is the
    // copy made by extract_field.
    vpf::platform::testing::fail_allocation(1);
    int32_t count = 0;
    EXPECT_EQ(extract_field(0, row.get(), table.desc(), nullptr, &count), nullptr);
    // A null result with a count of 3 is how a caller recognises coordinates that could not be
    // copied.
    EXPECT_EQ(count, 3);
}

TEST(ExtractFieldDeathTest, other_arrays_that_find_no_memory_end_the_program) {
    hand_table table({{"IDS", 'I', -1}});
    hand_row row(table, {{2, pattern(8)}});
    // The statement runs in a child process, so the forced failure and the exit do not touch the
    // tests that follow. The empty pattern accepts any error output; only exit code 1 is checked.
    EXPECT_EXIT(
        {
            // The report waits for a key when standard input is a terminal.
            std::freopen("/dev/null", "r", stdin);
            vpf::platform::testing::fail_allocation(1, true);
            int32_t count = 0;
            extract_field(0, row.get(), table.desc(), nullptr, &count);
        },
        testing::ExitedWithCode(1), "");
}

TEST(ColumnIndex, matches_names_exactly_and_takes_the_first) {
    // ID stands at 1 and again at 3, and id differs from it by case alone, so the expected 1
    // proves both the exact match and the choice of the first.
    hand_table table({{"id", 'I', 1}, {"ID", 'I', 1}, {"NAME", 'T', -1}, {"ID", 'S', 1}});
    EXPECT_EQ(column_index("ID", table.desc()), 1);
    EXPECT_EQ(column_index("id", table.desc()), 0);
    EXPECT_EQ(column_index("NAME", table.desc()), 2);
    // A prefix of NAME does not match, nor does the empty name.
    EXPECT_EQ(column_index("NAM", table.desc()), -1);
    EXPECT_EQ(column_index("", table.desc()), -1);
}

// A row-less descriptor: any fetch would have to allocate.
TEST(ExtractNamedField, unknown_names_are_reported_before_any_row_is_fetched) {
    hand_table table({{"ID", 'I', 1}});
    vpf::platform::testing::fail_allocation(0);
    int32_t count = 77;
    testing::internal::CaptureStderr();
    // "Id" differs from the column's name by case alone and still counts as unknown.
    EXPECT_EQ(extract_named_field("Id", 1, table.desc(), nullptr, &count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "EDG: Invalid field name <Id>\n");
    // With no allocation made, the name was refused before any memory was taken for a row.
    EXPECT_EQ(vpf::platform::testing::allocations_made(), 0);
    EXPECT_EQ(count, 77);
}

// A stored table of two variable-length rows, read through the library.
class StoredRows : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string header = "L;Roads;-;ID=I,1,P,Row id,-,-,-,:NAME=T,*,N,Name,-,-,-,:;";
        fixture::bytes table = fixture::table_start(header);
        // The size of the header part is where the first row starts. It must be taken before the
        // rows are appended.
        const int32_t first = int32_t(table.size());
        // A row is a 4-byte id, a 4-byte text count and the text: 4 + 4 + 4 = 12 bytes here and 4
        // + 4 + 3 = 11 for the next. The index below must list the same lengths.
        table.i32(1).i32(4).text("Main");
        table.i32(2).i32(3).text("Elm");
        fixture::write_file(dir_.path() / "roads.tbl", table.data());
        // The index lies beside the table under the same base name and has to exist before the
        // table is opened.
        fixture::write_file(dir_.path() / "roads.tbx", fixture::index_for({12, 11}, first));
        table_ = vpf_open_table(dir_.file("roads.tbl").c_str(), 1, "rb", nullptr);
        // A fatal failure in SetUp skips the test body, so no test reads rows through a table that
        // did not open.
        ASSERT_EQ(table_.is_open, 1);
    }
    // Runs before the members are destroyed, so the table is closed while dir_ still exists.
    void TearDown() override { close_table(&table_); }

    fixture::temp_dir dir_;
    table_desc table_{};
};

TEST_F(StoredRows, named_and_numbered_fields_fetch_their_own_row) {
    int32_t id = 0;
    int32_t count = 0;
    // A single column fills id and returns null, whereas NAME below returns a block that
    // owned_block has to free.
    EXPECT_EQ(extract_named_field("ID", 2, table_, &id, &count), nullptr);
    EXPECT_EQ(id, 2);
    owned_block name{extract_named_field("NAME", 1, table_, nullptr, &count)};
    ASSERT_NE(name.block, nullptr);
    EXPECT_STREQ(static_cast<char *>(name.block), "Main");
    // The count gives the four stored characters and leaves out the terminator added to the copy.
    EXPECT_EQ(count, 4);
    // Row numbers are clamped like fetch_row's.
    owned_block last{fetch_field(1, 99, table_, nullptr, &count)};
    ASSERT_NE(last.block, nullptr);
    EXPECT_STREQ(static_cast<char *>(last.block), "Elm");
    EXPECT_EQ(count, 3);
}

TEST_F(StoredRows, fetch_field_reports_a_bad_position_after_fetching) {
    int32_t count = 77;
    testing::internal::CaptureStderr();
    // The position comes first and the row second: row 1 exists, but the columns are 0 and 1, so 2
    // is refused. The count stays 77, as with extract_field.
    EXPECT_EQ(fetch_field(2, 1, table_, nullptr, &count), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ROADS.TBL: Invalid field number 2\n");
    EXPECT_EQ(count, 77);
}

TEST(FieldOffset, fixed_columns_sum_their_stored_sizes) {
    // A date takes 21 bytes in memory but 20 in the file, so CODE starts at 4 + 20 = 24, not 25.
    hand_table table({{"ID", 'I', 1}, {"WHEN", 'D', 1}, {"CODE", 'T', 5}});
    hand_row row(table, {{1, pattern(4)}, {1, pattern(21)}, {5, text_bytes("abcde\0")}});
    EXPECT_EQ(field_offset(0, row.get(), table.desc()), 0);
    EXPECT_EQ(field_offset(1, row.get(), table.desc()), 4);
    EXPECT_EQ(field_offset(2, row.get(), table.desc()), 24);
    // The position just past the last column is refused rather than giving the row's length. A
    // negative position and a missing row also give -1.
    EXPECT_EQ(field_offset(3, row.get(), table.desc()), -1);
    EXPECT_EQ(field_offset(-1, row.get(), table.desc()), -1);
    EXPECT_EQ(field_offset(0, nullptr, table.desc()), -1);
}

// The ids 1, 2 and 3 are the same whatever the size codes say, so the expected offsets depend on
// the codes alone.
key_triplet triplet(unsigned char size_codes) { return key_triplet{size_codes, 1, 2, 3}; }

// Appends whole structures, padding included, because a row in memory holds key_triplet objects
// and not their shorter stored form.
byte_string triplet_bytes(std::initializer_list<key_triplet> keys) {
    byte_string bytes;
    for (const key_triplet &key : keys) {
        const auto *raw = reinterpret_cast<const unsigned char *>(&key);
        bytes.insert(bytes.end(), raw, raw + sizeof key);
    }
    return bytes;
}

// Each key triplet counts the ids its size codes store; variable counts
// themselves are not part of the sum.
TEST(FieldOffset, key_triplets_count_their_stored_ids) {
    hand_table table({{"ID", 'I', 1},
                      {"LEFT", 'K', 1},
                      {"NEAR", 'K', -1},
                      {"NONE", 'X', -1},
                      {"COORDS", 'C', -1},
                      {"ODD", 'Q', 1},
                      {"HEIGHT", 'S', 2},
                      {"LAST", 'I', 1}});
    hand_row row(table, {{1, pattern(4)},
                         {1, triplet_bytes({triplet(0xE4)})},
                         {3, triplet_bytes({triplet(0x00), triplet(0xFC), triplet(0x40)})},
                         {2, std::nullopt},
                         {3, pattern(24)},
                         {1, pattern(4)},
                         {2, pattern(4)},
                         {1, pattern(4)}});
    // Two-bit codes 0 to 3 store 0, 1, 2 or 4 bytes, after one byte for the codes. 0xE4 is 3, 2,
    // 1, 0, so LEFT takes 1 + 4 + 2 + 1 = 8 and NEAR starts at 12. NEAR's triplets take 1, 13 and
    // 2. NONE adds nothing, COORDS adds 3 * 8 = 24, the unknown letter of ODD adds nothing, and
    // HEIGHT adds 2 * 2, which puts LAST at 56.
    const int32_t expected[] = {0, 4, 12, 12 + 1 + 13 + 2, 28, 28 + 24, 52, 56};
    for (int16_t n = 0; n < 8; ++n)
        EXPECT_EQ(field_offset(n, row.get(), table.desc()), expected[n]) << n;
}

TEST(FormatDateText, writes_month_day_year_and_time_and_terminates_the_date) {
    date_text date = "20240131235958.00000";
    // Overwrites the terminator, so the final check can show that format_date_text writes it back
    // into the caller's date.
    date[20] = 'Z';
    // Exactly enough: ten characters of date, a blank, eight of time and the terminator.
    char out[20];
    EXPECT_EQ(format_date_text(date, out), 19);
    EXPECT_STREQ(out, "01/31/2024 23:59:58");
    EXPECT_EQ(date[20], '\0');
}

// Each part is taken from its own place: a NUL ends only the part it is in.
TEST(FormatDateText, short_dates_give_short_parts) {
    struct date_case {
        std::string stored;
        std::string expected;
    };
    // In the second case the month's two places hold a NUL and '1', so the month is empty, yet the
    // day is still read from its own place as 11. The separators are written even when all parts
    // are empty, which gives "// ::".
    const date_case cases[] = {
        {std::string("19991231\0\0\0\0\0\0      ", 20), "12/31/1999 ::"},
        {std::string("2024") + '\0' + "111200000      ", "/11/2024 20:00:00"},
        {std::string(20, '\0'), "// ::"},
    };
    for (const date_case &c : cases) {
        date_text date;
        // Copied by length, as a string copy would stop at the first NUL and lose the later parts.
        std::memcpy(date, c.stored.data(), 20);
        date[20] = 'x';
        char out[20];
        // The result is the length actually written, 13 for "12/31/1999 ::", and not a fixed 19.
        EXPECT_EQ(format_date_text(date, out), int16_t(c.expected.size()));
        EXPECT_EQ(std::string(out), c.expected);
    }
}

}  // namespace
