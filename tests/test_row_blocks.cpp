// Rows read from a file come in one block each, decoded from the bytes of
// one transfer: they must take new values, be copied and be released like
// any other row, and give the values as stored whatever the index says of
// their lengths and wherever they lie in the stream's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "guards.h"
#include "vpftable.h"

namespace {

using fixture::byte_string;

constexpr std::string_view columns =
    ";Blocks;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,Name,-,-,-,:PTS=C,*,N,Points,-,-,-,:"
    "KEY=K,1,N,Key,-,-,-,:WHEN=D,1,N,When,-,-,-,:;";

// Row n as stored: its id, a name, points (n, i) and a key of ids n, 2n, 3n.
byte_string stored_row(int32_t n, int32_t points, bool msb_first) {
    fixture::bytes b(msb_first);
    const std::string name = "Row " + std::to_string(n);
    b.i32(n).i32(int32_t(name.size())).text(name).i32(points);
    for (int32_t i = 0; i < points; ++i) b.f32(float(n)).f32(float(i));
    b.key(0xFC, uint32_t(n), uint32_t(2 * n), uint32_t(3 * n)).text("20240101120000.00000");
    return b.data();
}

struct table_files {
    fixture::temp_dir dir;
    std::string path = dir.file("tab");
};

// The rows with the given point counts; each index length has the row's
// length plus its delta (none when deltas is empty).
void write_rows(const table_files &files, const std::vector<int32_t> &points, bool msb_first,
                const std::vector<int32_t> &deltas = {}) {
    const std::string header = (msb_first ? "M" : "L") + std::string(columns);
    fixture::bytes table = fixture::table_start(header, msb_first);
    fixture::bytes index(msb_first);
    index.i32(int32_t(points.size())).i32(int32_t(header.size()));
    for (size_t r = 0; r < points.size(); ++r) {
        const byte_string row = stored_row(int32_t(r + 1), points[r], msb_first);
        const int32_t delta = r < deltas.size() ? deltas[r] : 0;
        index.i32(int32_t(table.data().size())).i32(int32_t(row.size()) + delta);
        table.raw(row);
    }
    fixture::write_file(files.path, table.data());
    fixture::write_file(files.dir.file("tax"), index.data());
}

// Whether row holds row n's values with the given number of points.
::testing::AssertionResult holds_row(table_row row, int32_t n, int32_t points) {
    if (row == nullptr) return ::testing::AssertionFailure() << "no row " << n;
    int32_t id = 0;
    std::memcpy(&id, row[0].data, sizeof id);
    if (id != n) return ::testing::AssertionFailure() << "id " << id << " for row " << n;
    if (std::string(static_cast<const char *>(row[1].data)) != "Row " + std::to_string(n))
        return ::testing::AssertionFailure() << "name of row " << n;
    if (row[2].count != points) return ::testing::AssertionFailure() << "points of row " << n;
    const auto *coords = static_cast<const coord_2f *>(row[2].data);
    for (int32_t i = 0; i < points; ++i)
        if (coords[i].x != float(n) || coords[i].y != float(i))
            return ::testing::AssertionFailure() << "point " << i << " of row " << n;
    key_triplet key;
    std::memcpy(&key, row[3].data, sizeof key);
    if (key.row_id != n || key.tile_id != 2 * n || key.external_id != 3 * n)
        return ::testing::AssertionFailure() << "key of row " << n;
    if (std::string(static_cast<const char *>(row[4].data)) != "20240101120000.00000")
        return ::testing::AssertionFailure() << "date of row " << n;
    return ::testing::AssertionSuccess();
}

class RowBlocks : public ::testing::TestWithParam<bool> {};

TEST_P(RowBlocks, TakeNewValuesGiveCopiesAndAreReleasedOnce) {
    table_files files;
    write_rows(files, {3, 2}, GetParam());
    guards::open_table table(files.path);
    table_row row = fetch_row(1, *table);
    ASSERT_TRUE(holds_row(row, 1, 3));

    const coord_2f moved[2] = {{7.5f, 8.5f}, {9.5f, 10.5f}};
    ASSERT_EQ(store_field(2, row, *table, moved, 2), 0);
    ASSERT_EQ(store_field(1, row, *table, "Renamed", 7), 0);
    ASSERT_EQ(store_field(1, row, *table, "Again", 5), 0);  // a value stored before goes
    clear_field(3, row, *table);
    EXPECT_EQ(row[3].data, nullptr);
    clear_field(4, row, *table);

    table_row copy = row_cpy(row, *table);
    for (table_row r : {row, copy}) {
        int32_t count = 0;
        auto *points = static_cast<coord_2f *>(extract_field(2, r, *table, nullptr, &count));
        ASSERT_EQ(count, 2);
        EXPECT_EQ(points[1].y, 10.5f);
        std::free(points);
        EXPECT_STREQ(static_cast<const char *>(r[1].data), "Again");
        EXPECT_EQ(r[3].data, nullptr);
    }
    release_row(copy, *table);
    release_row(row, *table);

    // A copy of a row as read shares nothing with it.
    table_row second = fetch_row(2, *table);
    table_row second_copy = row_cpy(second, *table);
    release_row(second, *table);
    EXPECT_TRUE(holds_row(second_copy, 2, 2));
    release_row(second_copy, *table);
}

// The row reader takes the index's length for the size of its transfer
// only: a length too long, too short, or one past the file's end gives the
// rows as stored, and the next row follows where the row really ends.
TEST_P(RowBlocks, LengthsInTheIndexThatDisagreeWithTheRowsGiveTheRowsAsStored) {
    const std::vector<int32_t> points = {4, 1, 6};
    const std::vector<std::vector<int32_t>> deltas = {
        {0, 0, 0}, {9, 9, 9}, {-3, -20, -1}, {-1000, 0, 100000}, {100000, -8, 0}};
    for (const std::vector<int32_t> &delta : deltas) {
        SCOPED_TRACE(delta[0]);
        table_files files;
        write_rows(files, points, GetParam(), delta);
        guards::open_table table(files.path);
        ASSERT_EQ(table->row_count, 3);
        for (int32_t n = 1; n <= 3; ++n) {
            table_row row = fetch_row(n, *table);
            EXPECT_TRUE(holds_row(row, n, points[size_t(n - 1)]));
            release_row(row, *table);
        }
        table_row first = read_row_at(1, *table);
        EXPECT_TRUE(holds_row(first, 1, points[0]));
        release_row(first, *table);
        for (int32_t n = 2; n <= 3; ++n) {
            table_row next = read_next_row(*table);
            EXPECT_TRUE(holds_row(next, n, points[size_t(n - 1)]));
            release_row(next, *table);
        }
    }
}

// Rows of every size from a few bytes to more than the stream's buffer, so
// that some lie whole in the buffer, some across its end, some beyond it.
TEST_P(RowBlocks, RowsAcrossAndBeyondTheStreamBufferReadWhole) {
    std::vector<int32_t> points;
    for (int32_t n = 0; n < 60; ++n) points.push_back(n % 7 == 3 ? 20000 + n : (n * 397) % 1500);
    table_files files;
    write_rows(files, points, GetParam());
    guards::open_table table(files.path);
    ASSERT_EQ(table->row_count, int32_t(points.size()));
    for (int32_t n = 1; n <= table->row_count; ++n) {
        table_row row = fetch_row(n, *table);
        EXPECT_TRUE(holds_row(row, n, points[size_t(n - 1)]));
        release_row(row, *table);
    }
    table_row row = read_row_at(1, *table);
    for (int32_t n = 1; n <= table->row_count; ++n) {
        EXPECT_TRUE(holds_row(row, n, points[size_t(n - 1)]));
        release_row(row, *table);
        row = n < table->row_count ? read_next_row(*table) : nullptr;
    }
}

// A released row leaves its block for the next row read, of its table or
// another: rows held at once, rows whose values store_field replaced and
// copies must still each have their own values.
TEST_P(RowBlocks, BlocksOfReleasedRowsServeTheNextRowsOfAnyTable) {
    table_files first_files;
    table_files second_files;
    write_rows(first_files, {900, 3, 40}, GetParam());
    write_rows(second_files, {2, 700, 1}, !GetParam());
    guards::open_table first(first_files.path);
    guards::open_table second(second_files.path);

    release_row(fetch_row(1, *first), *first);  // a large block kept
    table_row small = fetch_row(1, *second);
    table_row held = fetch_row(2, *first);
    EXPECT_TRUE(holds_row(small, 1, 2));
    EXPECT_TRUE(holds_row(held, 2, 3));

    // A value of its own, then the row's block goes back.
    const coord_2f moved[1] = {{7.5f, 8.5f}};
    ASSERT_EQ(store_field(2, small, *second, moved, 1), 0);
    ASSERT_EQ(store_field(1, small, *second, "Renamed", 7), 0);
    table_row copy = row_cpy(small, *second);
    release_row(small, *second);

    table_row next = fetch_row(3, *first);
    EXPECT_TRUE(holds_row(next, 3, 40));
    EXPECT_TRUE(holds_row(held, 2, 3));
    EXPECT_STREQ(static_cast<const char *>(copy[1].data), "Renamed");
    EXPECT_EQ(static_cast<const coord_2f *>(copy[2].data)[0].y, 8.5f);
    release_row(copy, *second);
    release_row(held, *first);
    release_row(next, *first);

    table_row large = fetch_row(2, *second);
    EXPECT_TRUE(holds_row(large, 2, 700));
    release_row(large, *second);
}

// Values held wider than stored: key triplets of a size byte alone take 13
// bytes each, dates a byte more than stored, a text of no characters 2.  A
// kept block serves a row only when any row of its stored bytes fits it:
// each table below has a row that would overrun the block the row before
// it leaves, were the block's room reckoned from the stored bytes alone.
// The sanitizer builds catch any row written past its block.
TEST_P(RowBlocks, RowsHeldWiderThanStoredFitTheBlocksTheyAreGiven) {
    const bool msb_first = GetParam();
    struct wide_row {
        int32_t keys;
        int32_t dates;
    };
    struct wide_table {
        std::string_view columns;
        std::vector<wide_row> rows;
    };
    const wide_table tables[] = {
        {";Wide;-;ID=I,1,P,Id,-,-,-,:KEYS=K,*,N,Keys,-,-,-,:WHEN=D,*,N,When,-,-,-,:"
         "NAME=T,*,N,Name,-,-,-,:;",
         {{0, 300}, {2000, 0}, {1, 1}, {3, 0}, {400, 40}, {7, 0}}},
        {";Wide;-;ID=I,1,P,Id,-,-,-,:WHEN=D,*,N,When,-,-,-,:NAME=T,*,N,Name,-,-,-,:;",
         {{0, 3000}, {0, 1000}, {0, 3100}, {0, 0}}},
    };
    for (const wide_table &wide : tables) {
        const bool with_keys = wide.columns.find("KEYS") != std::string_view::npos;
        SCOPED_TRACE(with_keys ? "keys" : "dates");
        const std::string header = (msb_first ? "M" : "L") + std::string(wide.columns);
        fixture::bytes stored = fixture::table_start(header, msb_first);
        fixture::bytes index(msb_first);
        index.i32(int32_t(wide.rows.size())).i32(int32_t(header.size()));
        for (size_t r = 0; r < wide.rows.size(); ++r) {
            fixture::bytes row(msb_first);
            row.i32(int32_t(r + 1));
            if (with_keys) {
                row.i32(wide.rows[r].keys);
                for (int32_t k = 0; k < wide.rows[r].keys; ++k) row.u8(0);
            }
            row.i32(wide.rows[r].dates);
            for (int32_t d = 0; d < wide.rows[r].dates; ++d) row.text("20240101120000.00000");
            row.i32(0);
            index.i32(int32_t(stored.data().size())).i32(int32_t(row.data().size()));
            stored.raw(row.data());
        }
        table_files files;
        fixture::write_file(files.path, stored.data());
        fixture::write_file(files.dir.file("tax"), index.data());

        guards::open_table table(files.path);
        ASSERT_EQ(table->row_count, int32_t(wide.rows.size()));
        const int32_t when = with_keys ? 2 : 1;
        for (int32_t n = 1; n <= table->row_count; ++n) {
            table_row row = fetch_row(n, *table);
            ASSERT_NE(row, nullptr);
            const wide_row &expected = wide.rows[size_t(n - 1)];
            if (with_keys) {
                EXPECT_EQ(row[1].count, expected.keys);
                const auto *triplets = static_cast<const unsigned char *>(row[1].data);
                for (int32_t k = 0; k < expected.keys; ++k) {
                    key_triplet key;
                    std::memcpy(&key, triplets + size_t(k) * sizeof key, sizeof key);
                    // The record is packed: its ids are compared as copies.
                    const int32_t row_id = key.row_id;
                    EXPECT_EQ(key.size_codes, 0);
                    EXPECT_EQ(row_id, 0);
                }
            }
            EXPECT_EQ(row[when].count, expected.dates);
            if (expected.dates > 0) {
                const auto *dates = static_cast<const char *>(row[when].data);
                EXPECT_STREQ(dates + 20 * size_t(expected.dates - 1), "20240101120000.00000");
            }
            EXPECT_EQ(row[when + 1].count, 0);
            release_row(row, *table);
        }
    }
}

// Each thread keeps a block of its own, freed when the thread ends: the
// leak checker of the sanitizer builds sees a block a thread left behind.
TEST_P(RowBlocks, EachThreadKeepsItsOwnBlock) {
    table_files files;
    write_rows(files, {5, 2, 9}, GetParam());
    guards::open_table table(files.path);
    table_row held = fetch_row(1, *table);
    std::thread reader([&table] {
        for (int32_t n = 2; n <= 3; ++n) {
            table_row row = fetch_row(n, *table);
            EXPECT_TRUE(holds_row(row, n, n == 2 ? 2 : 9));
            release_row(row, *table);
        }
    });
    reader.join();
    EXPECT_TRUE(holds_row(held, 1, 5));
    release_row(held, *table);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RowBlocks, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "msb" : "lsb"; });

}  // namespace
