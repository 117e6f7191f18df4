// The damaged-input sweeps through the table handle: tables and indexes
// cut at every length, and hostile bytes in the header and the first
// rows.  Every call ends in a status of its own kind, the rows that stay
// whole come back, nothing is read outside a block (the sanitizers), and
// what is asked of the heap stays in proportion to the files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "every_type_table.h"
#include "fixture.h"
#include "platform.h"
#include "vpfhandle.h"

namespace {

using fixture::byte_string;
namespace seam = vpf::platform::testing;

byte_string cut(const byte_string &bytes, size_t length) {
    return byte_string(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
}

struct walk_result {
    vpfh_status opened;
    int32_t rows_read = 0;
};

// Opens and walks every field of every row; each status checked against
// the ones a call may end in.
walk_result open_and_walk(const std::string &path, size_t file_bytes, const std::string &what) {
    seam::fail_allocation(0);
    walk_result result;
    vpfh_table *t = nullptr;
    result.opened = vpfh_open(path.c_str(), &t);
    EXPECT_TRUE(result.opened == VPFH_OK || result.opened == VPFH_NOT_A_TABLE ||
                result.opened == VPFH_INDEX_DAMAGED || result.opened == VPFH_NOT_FOUND)
        << what << ": " << vpfh_status_text(result.opened);
    const vpfh_row *row = nullptr;
    for (vpfh_status s; result.opened == VPFH_OK && (s = vpfh_next(t, &row)) != VPFH_END;) {
        EXPECT_TRUE(s == VPFH_OK || s == VPFH_DAMAGED_ROW || s == VPFH_INDEX_DAMAGED)
            << what << ": " << vpfh_status_text(s);
        if (s != VPFH_OK) {
            EXPECT_GT(vpfh_error_row(t), 0) << what;
            continue;
        }
        ++result.rows_read;
        for (int32_t col = 0; col < vpfh_column_count(t); ++col) {
            const int32_t count = vpfh_count(row, col);
            EXPECT_GE(count, 0) << what;
            int32_t length = 0;
            if (const char *text = vpfh_text(row, col, &length))
                every_type::touch(text, size_t(length) + 1);
            double positions[3 * 8];
            const int32_t held = vpfh_positions(row, col, positions, 8);
            if (held >= 0) {
                EXPECT_EQ(held, count) << what;
            }
            for (int32_t i = 0; i < count && i < 4; ++i) (void)vpfh_is_null(row, col, i);
        }
    }
    EXPECT_EQ(vpfh_close(t), VPFH_OK);
    // The window, the index and a row's block: bounded by the files.
    EXPECT_LE(seam::largest_request(), int64_t(1024) * int64_t(file_bytes) + (int64_t(512) << 10))
        << what;
    return result;
}

class damaged_files {
public:
    damaged_files() : table_(dir_.file("tab")), index_(dir_.file("tax")) {}
    walk_result walk(const byte_string &table, const byte_string &index, const std::string &what) {
        fixture::write_file(table_, table);
        fixture::write_file(index_, index);
        return open_and_walk(table_, table.size() + index.size(), what);
    }

private:
    fixture::temp_dir dir_;
    std::string table_;
    std::string index_;
};

const char *order_name(bool msb_first) { return msb_first ? "M" : "L"; }

TEST(HandleDamage, TablesCutAtEveryLength) {
    for (const bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(3, msb_first);
        const std::vector<size_t> ends = files.row_ends();
        damaged_files pair;
        for (size_t length = 0; length <= files.table.size() && !HasFailure(); ++length) {
            int32_t whole = 0;
            while (whole < 3 && ends[size_t(whole)] <= length) ++whole;
            const std::string what =
                std::string(order_name(msb_first)) + ", table cut at " + std::to_string(length);
            const walk_result r = pair.walk(cut(files.table, length), files.index, what);
            EXPECT_EQ(r.opened, length < size_t(files.row_offsets[0]) ? VPFH_NOT_A_TABLE : VPFH_OK)
                << what;
            EXPECT_EQ(r.rows_read, r.opened == VPFH_OK ? whole : 0) << what;
        }
    }
}

TEST(HandleDamage, IndexesCutAtEveryLength) {
    for (const bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(3, msb_first);
        damaged_files pair;
        for (size_t length = 0; length <= files.index.size() && !HasFailure(); ++length) {
            const std::string what =
                std::string(order_name(msb_first)) + ", index cut at " + std::to_string(length);
            const walk_result r = pair.walk(files.table, cut(files.index, length), what);
            // An index that does not hold the entries its count gives is
            // damaged as a whole.
            EXPECT_EQ(r.opened, length == files.index.size() ? VPFH_OK : VPFH_INDEX_DAMAGED)
                << what;
            EXPECT_EQ(r.rows_read, r.opened == VPFH_OK ? 3 : 0) << what;
        }
    }
}

constexpr unsigned char hostile_values[] = {0x00, 0xFF, 0x7F, 0x80, ':', ';', '*', '\\', '"', '#'};

TEST(HandleDamage, HostileBytesInTheHeaderAndFirstRows) {
    for (const bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(3, msb_first);
        const size_t flipped = size_t(files.row_offsets[2]);
        damaged_files pair;
        for (size_t at = 0; at < flipped && !HasFailure(); ++at) {
            for (const unsigned char value : hostile_values) {
                if (files.table[at] == value) continue;
                byte_string damaged = files.table;
                damaged[at] = value;
                const std::string what = std::string(order_name(msb_first)) + ", table byte " +
                                         std::to_string(at) + " set to " + std::to_string(value);
                const walk_result r = pair.walk(damaged, files.index, what);
                // Past the header, the two rows not touched come back.
                if (at >= size_t(files.row_offsets[0])) {
                    EXPECT_EQ(r.opened, VPFH_OK) << what;
                    EXPECT_GE(r.rows_read, 2) << what;
                }
            }
        }
    }
}

}  // namespace
