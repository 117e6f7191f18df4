// Handles on different threads at the same time, without a lock: eight
// threads each read a table of their own (the byte orders alternate) and
// four write one each, all through the handle.  Built against the library
// as it ships, and run under ThreadSanitizer by the tsan preset, where a
// shared state left on this path would be reported.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "every_type_table.h"
#include "fixture.h"
#include "vpfhandle.h"

namespace {

constexpr int32_t rows_a_table = 200;

// Every field of every row, twice over (once by the cursor, once by row
// number, backwards); false at the first value that is not the builder's.
bool read_all(const std::string &path) {
    vpfh_table *t = nullptr;
    if (vpfh_open(path.c_str(), &t) != VPFH_OK) {
        vpfh_close(t);
        return false;
    }
    const int32_t id = vpfh_column_index(t, "ID");
    const int32_t heights = vpfh_column_index(t, "HEIGHTS");
    const int32_t left = vpfh_column_index(t, "LEFT");
    const int32_t pts = vpfh_column_index(t, "PTS");
    bool good = vpfh_row_count(t) == rows_a_table;
    auto check = [&](const vpfh_row *row, int32_t n) {
        good = good && vpfh_ints(row, id)[0] == n && vpfh_count(row, heights) == n &&
               vpfh_keys(row, left)[0].row_id == 70000 + n &&
               vpfh_count(row, pts) == (n == 3 ? 0 : n + 1);
        double positions[3 * 4];
        vpfh_positions(row, pts, positions, 4);
    };
    const vpfh_row *row = nullptr;
    for (int32_t n = 1; vpfh_next(t, &row) == VPFH_OK; ++n) check(row, n);
    for (int32_t n = rows_a_table; n >= 1; --n) {
        good = good && vpfh_row_at(t, n, &row) == VPFH_OK;
        if (good) check(row, n);
    }
    return vpfh_close(t) == VPFH_OK && good;
}

bool write_all(const std::string &path, bool msb_first) {
    std::string header = "L;Written;-;ID=I,1,P,-,:NAME=T,*,N,-,:PTS=C,*,N,-,:K=K,1,N,-,:;";
    if (msb_first) header[0] = 'M';
    vpfh_table *t = nullptr;
    bool good = vpfh_create(path.c_str(), header.c_str(), &t) == VPFH_OK;
    for (int32_t n = 1; good && n <= rows_a_table; ++n) {
        const std::string name(size_t(n % 17), 'w');
        const vpfh_coord2f points[2] = {{float(n), 0}, {0, float(n)}};
        const vpfh_key key{n, 1, 0, 0};
        good = vpfh_set(t, 0, &n, 1) == VPFH_OK &&
               vpfh_set_text(t, 1, name.data(), int32_t(name.size())) == VPFH_OK &&
               vpfh_set(t, 2, points, 2) == VPFH_OK && vpfh_set(t, 3, &key, 1) == VPFH_OK &&
               vpfh_write_row(t) == VPFH_OK;
    }
    good = vpfh_close(t) == VPFH_OK && good;
    // And read back.
    good = good && vpfh_open(path.c_str(), &t) == VPFH_OK && vpfh_row_count(t) == rows_a_table;
    const vpfh_row *row = nullptr;
    for (int32_t n = 1; good && vpfh_next(t, &row) == VPFH_OK; ++n)
        good = vpfh_ints(row, 0)[0] == n && vpfh_keys(row, 3)[0].row_id == n;
    vpfh_close(t);
    return good;
}

TEST(HandleThreads, EightReadersAndFourWritersShareNothing) {
    fixture::temp_dir dir;
    std::vector<std::string> tables;
    for (int i = 0; i < 8; ++i) {
        const every_type::files files = every_type::make(rows_a_table, i % 2 == 1);
        tables.push_back(dir.file("r" + std::to_string(i) + "d"));
        fixture::write_file(tables.back(), files.table);
        std::string index = tables.back();
        index.back() = 'x';
        fixture::write_file(index, files.index);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int pass = 0; pass < 3; ++pass)
                if (!read_all(tables[size_t(i)])) ++failures;
        });
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            if (!write_all(dir.file("w" + std::to_string(i) + "t"), i % 2 == 1)) ++failures;
        });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
