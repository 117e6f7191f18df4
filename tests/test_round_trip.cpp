// Tables written through the library, closed, reopened and read back: the
// values must come back unchanged and the files must hold exactly the bytes
// the format prescribes (built independently with the fixture helper).
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "column_types.h"
#include "fixture.h"
#include "internal.h"

namespace {

// A value as store_field takes it: its elements' bytes and their count.
// Texts are the text itself; dates lie 20 bytes apart.  A value that is
// not stored leaves the field as new_row made it.
struct value {
    // Numbers, coordinates and keys are kept as they lie in memory on this host, not in the byte
    // order of the file.
    std::string bytes;
    // Counts elements: characters for a text, groups of 20 characters for a date.
    int32_t count;
    // When false, write_row skips store_field, and the field goes to write_next_row as new_row
    // made it.
    bool stored = true;
};

// Copies the raw memory of each item, so T must be a plain type without pointers. An empty list
// gives no bytes and a count of 0.
template <typename T>
value elements(std::initializer_list<T> items) {
    std::string bytes;
    for (const T &item : items) bytes.append(reinterpret_cast<const char *>(&item), sizeof item);
    return {bytes, int32_t(items.size())};
}

value text(const std::string &s) { return {s, int32_t(s.size())}; }
// The text must be a multiple of 20 characters long; 40 characters make two dates.
value dates(const std::string &s) { return {s, int32_t(s.size() / 20)}; }
// The count of 1 is what an X column reports when read back, so the same value serves for writing
// and for comparing.
value none() { return {"", 1, false}; }

// The leading letter fixes the byte order of the whole table: M for high byte first, L for low
// byte first.
std::string definition(bool msb_first, std::string_view columns) {
    return std::string(msb_first ? "M" : "L") + ";Round trip;-;" + std::string(columns) + ";";
}

// Every type, with fixed and variable counts.
constexpr std::string_view every_type_columns =
    "ID=I,1,P,Row Identifier,-,-,-,:"
    "NAME=T,*,N,Name,-,-,-,:"
    "CODE=T,3,N,Code,-,-,-,:"
    "FLAG=T,1,N,Flag,-,-,-,:"
    "IDS=I,*,N,Ids,-,-,-,:"
    "PAIR=S,2,N,Pair,-,-,-,:"
    "VALUE=F,1,N,Value,-,-,-,:"
    "LENS=R,*,N,Lengths,-,-,-,:"
    "WHEN=D,1,N,Date,-,-,-,:"
    "HISTORY=D,*,N,Dates,-,-,-,:"
    "PTS=C,*,N,Points,-,-,-,:"
    "P3=Z,1,N,Point,-,-,-,:"
    "B2=B,*,N,Points,-,-,-,:"
    "Y3=Y,2,N,Points,-,-,-,:"
    "KEYS=K,*,N,Keys,-,-,-,:"
    "KEY=K,1,N,Key,-,-,-,:"
    "NONE=X,1,N,Nothing,-,-,-,:";

// These bits are a NaN, which is unequal even to itself. That is one reason why expect_value
// compares bytes and not numbers.
const float null_float = std::bit_cast<float>(UINT32_C(0x7FFFFFFF));

// One value per column, in the order of every_type_columns, because write_row and expect_rows
// match values to columns by position. The two rows have different counts in most variable
// columns, so the second row starts at an offset that depends on the first.
std::vector<std::vector<value>> every_type_rows() {
    return {
        {elements<int32_t>({1}), text("Main"), text("ABC"), text("Y"),
         elements<int32_t>({10, -20, 2147483647}), elements<int16_t>({-32768, 32767}),
         elements<float>({1.5f}), elements<double>({0.25, -0.0, null_double}),
         dates("19991231235959      "), dates("20000101120000+0100 20240229000000-0500 "),
         elements<coord_2f>({{1, 2}, {-3, 0.25f}}), elements<coord_3f>({{1, 2, 3}}),
         elements<coord_2d>({{-1.5, 1e300}}), elements<coord_3d>({{4, 5, 6}, {7, 8, 9}}),
         elements<key_triplet>({{0xE4, 0x01020304, 0xFFFF, 0xAB}, {0x40, 5, 0, 0}, {0, 0, 0, 0}}),
         elements<key_triplet>({{0xFC, -1, 65536, 3}}), none()},
        {elements<int32_t>({2}), text("Harbour Road and Quay"), text("XY "), text(" "),
         elements<int32_t>({-2147483647}), elements<int16_t>({0, -32767}),
         elements<float>({null_float}), elements<double>({3.0}), dates("20240101000000+0000 "),
         dates("19700101000000      "),
         elements<coord_2f>({{8.5f, 49.75f}, {8.625f, 49.75f}, {8.75f, 49.8125f}}),
         elements<coord_3f>({{-1, -2, -3}}), elements<coord_2d>({{1, 2}, {3, 4}, {5, 6}}),
         elements<coord_3d>({{0, 0, 0}, {-1e-300, 2, 3}}),
         elements<key_triplet>({{0x80, 65535, 0, 0}}), elements<key_triplet>({{0x54, 1, 2, 3}}),
         none()},
    };
}

// Ties the table's lifetime to a scope. Tests that write and then read put the writer in an inner
// block, so that it is closed before the file is opened again.
class opened_table {
public:
    // An empty definition becomes null, which is how an existing table is opened. Otherwise the
    // library gets a heap copy, which this class does not free.
    opened_table(const std::string &path, const char *mode, const std::string &definition = "")
        : desc_(vpf_open_table(path.c_str(), 1, mode,
                               definition.empty() ? nullptr : strdup(definition.c_str()))) {}
    // Runs even after the table was closed by hand, so it relies on close_table accepting a
    // descriptor that is already closed.
    ~opened_table() { close_table(&desc_); }
    opened_table(const opened_table &) = delete;
    opened_table &operator=(const opened_table &) = delete;
    table_desc &desc() { return desc_; }
    void close() { close_table(&desc_); }

private:
    table_desc desc_;
};

// Releases the row when the scope ends, also when an ASSERT leaves the test early.
class held_row {
public:
    held_row(table_row row, const table_desc &table) : row_(row), table_(table) {}
    ~held_row() { release_row(row_, table_); }
    held_row(const held_row &) = delete;
    held_row &operator=(const held_row &) = delete;
    table_row get() const { return row_; }
    field_value &operator[](int i) const { return row_[i]; }

private:
    table_row row_;
    // Only a reference: the table must be declared before the row, so that it is still there when
    // release_row needs its columns.
    const table_desc &table_;
};

// Stores the values given and appends the row.
int32_t write_row(table_desc &table, const std::vector<value> &values) {
    held_row row(new_row(table), table);
    for (size_t i = 0; i < values.size(); ++i) {
        // A values list shorter than the column count has the same effect for the remaining
        // columns.
        if (!values[i].stored) continue;
        // ASSERT cannot be used here, since it returns without a value and this function returns
        // one. A failed store is reported and the row is written all the same.
        EXPECT_EQ(
            store_field(int32_t(i), row.get(), table, values[i].bytes.c_str(), values[i].count), 0)
            << table.columns[i].column_name;
    }
    // The row is released after this call whether it was accepted or rejected; write_next_row does
    // not take it over.
    return write_next_row(row.get(), &table);
}

// An ASSERT in here ends only this call, so expect_rows goes on with the next column.
void expect_value(const column_def &column, const field_value &field, const value &expected) {
    SCOPED_TRACE(column.column_name);
    // Checked first, because the lengths compared below are computed from field.count.
    ASSERT_EQ(field.count, expected.count);
    const auto *data = static_cast<const char *>(field.data);
    switch (column.type_code) {
        // Such a column has a count of 1 but no data behind it.
        case 'X': EXPECT_EQ(data, nullptr); return;
        case 'T':
            // Even a text of no characters must have data, namely an empty string.
            ASSERT_NE(data, nullptr);
            if (field.count == 1) {
                // Only the one character is compared, so the check does not depend on a terminator
                // after it.
                EXPECT_EQ(data[0], expected.bytes[0]);
            } else {
                EXPECT_EQ(std::string(data), expected.bytes);
            }
            return;
        case 'D':
            ASSERT_NE(data, nullptr);
            // The length is given explicitly, so the dates are compared as one run of 20
            // characters each: two dates are 40 characters.
            EXPECT_EQ(std::string(data, size_t(20 * field.count)), expected.bytes);
            return;
        default:
            // No elements are no data.
            if (field.count == 0) {
                EXPECT_EQ(data, nullptr);
                return;
            }
            ASSERT_NE(data, nullptr);
            // Comparing bytes tells -0.0 from 0.0 and lets null values that are NaNs match,
            // neither of which == would do.
            EXPECT_EQ(std::string(data, size_t(field.count * vpf::memory_size(column.type_code))),
                      expected.bytes);
            return;
    }
}

void expect_rows(table_desc &table, const std::vector<std::vector<value>> &rows) {
    // Must hold before the loop, which asks for exactly as many rows as were expected.
    ASSERT_EQ(table.row_count, int32_t(rows.size()));
    for (size_t n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE("row " + std::to_string(n + 1));
        // Table rows count from 1, the vector from 0.
        held_row row(fetch_row(int32_t(n + 1), table), table);
        ASSERT_NE(row.get(), nullptr);
        for (int32_t i = 0; i < table.column_count; ++i) {
            // Each expected row must have a value for every column, X columns included, as the
            // index is not checked.
            expect_value(table.columns[i], row[i], rows[n][size_t(i)]);
        }
    }
}

class RoundTrip : public ::testing::TestWithParam<bool> {
protected:
    bool msb() const { return GetParam(); }
    std::string table_path(const char *name = "tab") const { return dir_.file(name); }
    // The index name is the table name with its last letter replaced by x: "tab" gives "tax",
    // "src" gives "srx".
    std::string index_path(const char *name = "tab") const {
        std::string path = table_path(name);
        path.back() = 'x';
        return path;
    }

private:
    // GoogleTest builds a new object for each test and parameter, so no test sees files left by
    // another.
    fixture::temp_dir dir_;
};

TEST_P(RoundTrip, EveryTypeReadsBackValueForValue) {
    const auto rows = every_type_rows();
    {
        // The block closes the table before it is reopened; until then rows may still sit in the
        // stream's buffer.
        opened_table table(table_path(), "wb", definition(msb(), every_type_columns));
        ASSERT_EQ(table.desc().is_open, 1);
        for (const auto &row : rows) ASSERT_EQ(write_row(table.desc(), row), 0);
    }
    opened_table table(table_path(), "rb");
    ASSERT_EQ(table.desc().is_open, 1);
    // The reader was given no definition, so it can know the byte order only from the file.
    EXPECT_EQ(table.desc().msb_first, msb() ? 1 : 0);
    expect_rows(table.desc(), rows);
}

TEST_P(RoundTrip, FixedLengthTablesHaveNoIndexAndCountTheirRowsFromTheFile) {
    constexpr std::string_view columns =
        "ID=I,1,P,Id,-,-,-,:NAME=T,6,N,Name,-,-,-,:WHEN=D,1,N,Date,-,-,-,:"
        "AT=B,1,N,Place,-,-,-,:SIZE=S,1,N,Size,-,-,-,:";
    const std::vector<std::vector<value>> rows = {
        {elements<int32_t>({1}), text("Main  "), dates("19991231235959      "),
         elements<coord_2d>({{8.5, 49.75}}), elements<int16_t>({-1})},
        {elements<int32_t>({2}), text("Weir  "), dates("20000101000000      "),
         elements<coord_2d>({{-8.5, 0}}), elements<int16_t>({7})},
    };
    {
        opened_table table(table_path(), "wb", definition(msb(), columns));
        for (const auto &row : rows) ASSERT_EQ(write_row(table.desc(), row), 0);
    }
    // No column has a variable count, so row positions follow from the record length and nothing
    // needs to be indexed.
    EXPECT_FALSE(std::filesystem::exists(index_path()));
    opened_table table(table_path(), "rb");
    // Integer, six characters, date, two doubles and a short: 48 bytes. Two rows make 96 bytes
    // after the header, from which the row count of 2 has to come.
    EXPECT_EQ(table.desc().record_length, 4 + 6 + 20 + 16 + 2);
    expect_rows(table.desc(), rows);
}

// The table and index files hold exactly what the format says, in the
// table's byte order: header, rows back to back, and one entry per row
// after the index header, row 2 starting where row 1 ends.
TEST_P(RoundTrip, TableAndIndexFilesHoldTheFormatsBytes) {
    constexpr std::string_view columns =
        "ID=I,1,P,Id,-,-,-,:NAME=T,*,N,Name,-,-,-,:PTS=C,*,N,Points,-,-,-,:KEY=K,1,N,Key,-,-,-,:";
    const std::string header = definition(msb(), columns);
    {
        opened_table table(table_path(), "wb", header);
        ASSERT_EQ(write_row(table.desc(),
                            {elements<int32_t>({1}), text("Main"), elements<coord_2f>({{1, 2}}),
                             elements<key_triplet>({{0xE4, 258, 3, 4}})}),
                  0);
        ASSERT_EQ(write_row(table.desc(), {elements<int32_t>({2}), text("Harbour"),
                                           elements<coord_2f>({{-3, 0.25f}, {4, 5}}),
                                           elements<key_triplet>({{0x40, 9, 0, 0}})}),
                  0);
    }
    // Built by hand in the table's byte order, and apart from the header, because their sizes are
    // needed again as index lengths.
    fixture::bytes row1(msb()), row2(msb());
    // The variable columns NAME and PTS carry their element count as an integer in front. ID and
    // KEY have a fixed count and carry none.
    row1.i32(1).i32(4).text("Main").i32(1).f32(1).f32(2).key(0xE4, 258, 3, 4);
    row2.i32(2).i32(7).text("Harbour").i32(2).f32(-3).f32(0.25f).f32(4).f32(5).key(0x40, 9, 0, 0);
    fixture::bytes table_bytes = fixture::table_start(header, msb());
    table_bytes.raw(row1.data()).raw(row2.data());
    EXPECT_EQ(fixture::read_file(table_path()), table_bytes.data());

    // The header text follows a 4-byte length word, so row 1 starts 4 bytes later than the length
    // of the text alone.
    const int32_t first_offset = 4 + int32_t(header.size());
    EXPECT_EQ(
        fixture::read_file(index_path()),
        fixture::index_for({int32_t(row1.size()), int32_t(row2.size())}, first_offset, msb()));
}

TEST_P(RoundTrip, EmptyVariableValuesComeBackEmptyOrAsOneNullElement) {
    constexpr std::string_view columns =
        "ID=I,1,P,Id,-,-,-,:T=T,*,N,-,-,-,-,:I=I,*,N,-,-,-,-,:S=S,*,N,-,-,-,-,:"
        "F=F,*,N,-,-,-,-,:R=R,*,N,-,-,-,-,:D=D,*,N,-,-,-,-,:C=C,*,N,-,-,-,-,:"
        "Z=Z,*,N,-,-,-,-,:B=B,*,N,-,-,-,-,:Y=Y,*,N,-,-,-,-,:K=K,*,N,-,-,-,-,:";
    {
        opened_table table(table_path(), "wb", definition(msb(), columns));
        // Twelve values, one per column, each stored with a count of 0. This differs from none(),
        // which would not be stored at all.
        std::vector<value> empty(12, value{"", 0});
        empty[0] = elements<int32_t>({5});
        ASSERT_EQ(write_row(table.desc(), empty), 0);
    }
    opened_table table(table_path(), "rb");
    // Integers, floats, dates and keys come back as one null element, the date as 20 spaces. The
    // text comes back empty, and the four coordinate types have a count of 0 and no data.
    expect_rows(table.desc(),
                {{elements<int32_t>({5}), text(""), elements<int32_t>({-2147483647}),
                  elements<int16_t>({-32767}), elements<float>({null_float}),
                  elements<double>({null_double}), dates("                    "),
                  elements<coord_2f>({}), elements<coord_3f>({}), elements<coord_2d>({}),
                  elements<coord_3d>({}), elements<key_triplet>({{0, 0, 0, 0}})}});
}

TEST_P(RoundTrip, ARejectedRowLeavesNoTraceInTheTable) {
    constexpr std::string_view columns = "ID=I,1,P,Id,-,-,-,:NAME=T,*,N,Name,-,-,-,:";
    const std::vector<std::vector<value>> rows = {{elements<int32_t>({1}), text("Main")},
                                                  {elements<int32_t>({3}), text("Weir")}};
    {
        opened_table table(table_path(), "wb", definition(msb(), columns));
        fixture::captured_stream messages;
        // error_stream is global, so the old stream is kept and put back before messages, which
        // owns the replacement, is destroyed.
        FILE *saved = error_stream;
        error_stream = messages.get();
        // A good row before and one after the rejected row show that the write position is not
        // disturbed either way.
        ASSERT_EQ(write_row(table.desc(), rows[0]), 0);
        // NAME left as new_row made it: a variable count never set.
        EXPECT_EQ(write_row(table.desc(), {elements<int32_t>({2}), none()}), -1);
        ASSERT_EQ(write_row(table.desc(), rows[1]), 0);
        error_stream = saved;
        // The whole text is compared, so the two accepted rows must have printed nothing. The -1
        // is the count new_row gives a variable column.
        EXPECT_EQ(messages.text(), "\nwrite_next_row: bad element count < -1 > in column < NAME >");
        EXPECT_EQ(table.desc().row_count, 2);
    }
    opened_table table(table_path(), "rb");
    // The row with id 3 is now row number 2: the rejected row leaves no gap in the numbering.
    expect_rows(table.desc(), rows);
}

// A table written without rows holds its header alone; read back, its
// fixed texts still have their whole null values.
TEST_P(RoundTrip, AnEmptyTableReadsBackWithWholeNullValuesForItsFixedTexts) {
    {
        opened_table written(table_path(), "wb",
                             definition(msb(), "ID=I,1,P,Id,:NAME=T,100,N,Name,:"));
        ASSERT_EQ(written.desc().is_open, 1);
    }
    opened_table table(table_path(), "rb");
    ASSERT_EQ(table.desc().is_open, 1);
    EXPECT_EQ(table.desc().row_count, 0);
    // The string is built up to the terminator, so the null value must be exactly 100 spaces and
    // end there.
    EXPECT_EQ(std::string(table.desc().columns[1].null_value.as_text), std::string(100, ' '));
}

// Values taken from a table with extract_field and stored again make the
// same bytes: the in-memory layouts of reader and writer agree, several
// dates included.
TEST_P(RoundTrip, ValuesTakenFromATableAndStoredAgainGiveTheSameFiles) {
    const auto rows = every_type_rows();
    {
        opened_table source(table_path("src"), "wb", definition(msb(), every_type_columns));
        for (const auto &row : rows) ASSERT_EQ(write_row(source.desc(), row), 0);
    }
    {
        opened_table source(table_path("src"), "rb");
        // Declared after source, so it is closed first. Both are closed at the end of the block,
        // before the files are compared.
        opened_table copy(table_path("dup"), "wb", definition(msb(), every_type_columns));
        table_desc &in = source.desc();
        table_desc &out = copy.desc();
        for (int32_t n = 1; n <= in.row_count; ++n) {
            held_row read(fetch_row(n, in), in);
            held_row written(new_row(out), out);
            for (int32_t i = 0; i < in.column_count; ++i) {
                // There is no value to take or store in these columns; the field stays as new_row
                // made it.
                if (in.columns[i].type_code == 'X') continue;
                // Room for one element of any type used here. The largest is a point of three
                // doubles, 24 bytes.
                unsigned char single[32];
                int32_t count = 0;
                // Gives back either an array, which the caller must free, or null, in which case
                // the value is in single.
                void *array = extract_field(i, read.get(), in, single, &count);
                EXPECT_EQ(store_field(i, written.get(), out, array ? array : single, count), 0);
                // Freeing null does nothing, so values that came in single need no special case.
                std::free(array);
            }
            ASSERT_EQ(write_next_row(written.get(), &out), 0);
        }
    }
    // Comparing whole files also covers the header and the order of the rows, which a comparison
    // of values would miss.
    EXPECT_EQ(fixture::read_file(table_path("dup")), fixture::read_file(table_path("src")));
    EXPECT_EQ(fixture::read_file(index_path("dup")), fixture::read_file(index_path("src")));
}

// Columns that hold no bytes - X columns only, or every count 0 - still
// name their ID: the table is written with rows of no bytes and an index,
// and opens again with those rows.
TEST_P(RoundTrip, ColumnsThatHoldNoBytesReadBackAsAVariableLengthTable) {
    for (const std::string_view columns :
         {"ID=X,1,P,Id,-,-,-,:NOTE=X,1,N,Note,-,-,-,:", "ID=I,0,P,,:NAME=T,0,N,Name,:"}) {
        SCOPED_TRACE(columns);
        const std::string header = definition(msb(), columns);
        {
            // The second definition reuses the path; opening with "wb" replaces the files of the
            // first.
            opened_table table(table_path(), "wb", header);
            ASSERT_EQ(table.desc().is_open, 1);
            // No values are given, so each field is written as new_row left it.
            ASSERT_EQ(write_row(table.desc(), {}), 0);
            ASSERT_EQ(write_row(table.desc(), {}), 0);
            // Closed explicitly to see the result of the close, which the destructor discards.
            EXPECT_EQ(close_table_checked(&table.desc()), 0);
        }
        EXPECT_EQ(fixture::read_file(table_path()), fixture::table_start(header, msb()).data());
        // Both entries have length 0 and the same offset, right after the header, since row 1
        // takes no room.
        EXPECT_EQ(fixture::read_file(index_path()),
                  fixture::index_for({0, 0}, 4 + int32_t(header.size()), msb()));
        opened_table table(table_path(), "rb");
        ASSERT_EQ(table.desc().is_open, 1);
        EXPECT_EQ(table.desc().column_count, 2);
        // The table file ends at its header and cannot tell how many rows there are, so the 2 must
        // come from the index.
        EXPECT_EQ(table.desc().row_count, 2);
        for (int32_t n = 1; n <= 2; ++n) {
            held_row row(fetch_row(n, table.desc()), table.desc());
            // A row of no bytes is still a row and must not be mistaken for a failed read.
            EXPECT_NE(row.get(), nullptr) << "row " << n;
        }
    }
}

// Each test of the class runs once for each byte order, and the order appears in its name.
INSTANTIATE_TEST_SUITE_P(ByteOrders, RoundTrip, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "msb" : "lsb"; });

}  // namespace
