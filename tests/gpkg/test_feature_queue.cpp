// Several producer threads feeding one writer through the bounded queue:
// every row arrives, the queue never holds more than its bound (and one
// batch), and the writer's first failure stops the producers and is what
// close() returns.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "fixture.h"
#include "gpkg/feature_queue.h"

namespace {

// Runs producer threads against a real GeoPackage file and reads the result back with SQLite. Each
// producer fills a batch, pushes it and goes on with the same batch, while the queue passes the
// rows to the writer. Every row holds ten times its fid in N, so a reader can tell a row whose
// value went astray. Classes are finished only after the producers have been joined, and close()
// then completes the file.
gpkg::class_definition points_class(const char *name) {
    gpkg::class_definition d;
    d.table_name = name;
    d.geometry_type = gpkg::column_geometry::point;
    d.columns = {{"N", gpkg::sql_type::integer, 1, 'I', 1, gpkg::value_part::scalar}};
    return d;
}

void add_point(gpkg::row_batch &batch, int64_t fid) {
    const double xy[] = {double(fid), -double(fid)};
    const int32_t runs[] = {1};
    // The row is begun first; then comes one value for each column of the class, here N alone, and
    // the geometry.
    batch.begin_row(fid);
    batch.add_integer(fid * 10);
    const vpf_geometry point{VPF_GEOMETRY_POINT, 2, 0, xy, 1, runs, 1, nullptr, 0};
    EXPECT_TRUE(batch.set_geometry(point, gpkg::column_geometry::point, 4326).ok());
}

// Gives only the fids whose N matches, so a row with a wrong value counts as missing; a file that
// cannot be opened gives an empty set.
std::set<int64_t> fids_in(const std::string &path, const char *table) {
    sqlite3 *db = nullptr;
    std::set<int64_t> fids;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *select = nullptr;
        const std::string sql = std::string("SELECT fid, N FROM ") + table;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int64_t fid = sqlite3_column_int64(select, 0);
            if (sqlite3_column_int64(select, 1) == fid * 10) fids.insert(fid);
        }
        sqlite3_finalize(select);
    }
    // Also needed after a failed open, since SQLite may hand out a handle then too.
    sqlite3_close(db);
    return fids;
}

// Producer 2, for example, writes fids 4001 to 6000; the ranges never overlap unless a test asks
// for a repeat.
constexpr int producers = 6;
constexpr int64_t rows_each = 2000;

// Producer p writes fids p * rows_each + 1 ... in batches of 50 rows;
// false when the queue refused a batch.
bool produce(gpkg::feature_queue &queue, int32_t id, int p, int64_t repeat_at = -1) {
    gpkg::row_batch batch(id, 1);
    for (int64_t n = 1; n <= rows_each; ++n) {
        // At repeat_at the row gets fid 1 in place of its own, which only producer 0 would
        // otherwise write.
        add_point(batch, n == repeat_at ? 1 : p * rows_each + n);
        // This relies on push leaving the batch empty: otherwise the size would go on to 51 and
        // never be 50 again.
        if (batch.size() == 50 && !queue.push(batch)) return false;
    }
    // With 2000 rows in batches of 50 nothing is left here, and an empty batch counts as success
    // without a push.
    return batch.empty() || queue.push(batch);
}

TEST(FeatureQueue, EveryRowOfEveryProducerArrivesWithinTheBound) {
    fixture::temp_dir dir;
    const std::string path = dir.file("queued.gpkg");
    gpkg::writer out;
    int32_t first = -1, second = -1;
    ASSERT_TRUE(out.open(path).ok());
    ASSERT_TRUE(out.add_class(points_class("FIRST"), first).ok());
    ASSERT_TRUE(out.add_class(points_class("SECOND"), second).ok());
    const size_t bound = 64 * 1024;
    gpkg::feature_queue queue(out, bound);
    std::vector<std::thread> threads;
    // Counted from several threads, hence atomic.
    std::atomic<int> refused = 0;
    // Even producers feed the first class and odd ones the second, so batches of both classes mix
    // in the queue.
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            if (!produce(queue, p % 2 == 0 ? first : second, p)) ++refused;
        });
    for (std::thread &t : threads) t.join();
    EXPECT_TRUE(queue.finish_class(first));
    EXPECT_TRUE(queue.finish_class(second));
    // Completes the file as well: the test reads it below without calling finish on the writer.
    const gpkg::result r = queue.close();
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(refused, 0);
    // A batch of 50 rows shaped like the producers' own, built only to measure the one batch
    // allowed above the bound.
    gpkg::row_batch one(first, 1);
    for (int n = 0; n < 50; ++n) add_point(one, n);
    EXPECT_LE(queue.peak_bytes(), bound + one.bytes());
    for (const auto &[table, parity] : {std::pair{"FIRST", 0}, std::pair{"SECOND", 1}}) {
        std::set<int64_t> want;
        for (int p = parity; p < producers; p += 2)
            for (int64_t n = 1; n <= rows_each; ++n) want.insert(p * rows_each + n);
        EXPECT_EQ(fids_in(path, table), want) << table;
    }
    EXPECT_FALSE(queue.push(one));  // closed
}

TEST(FeatureQueue, TheWritersFirstFailureStopsTheProducersAndIsTheOutcome) {
    fixture::temp_dir dir;
    const std::string path = dir.file("failed.gpkg");
    gpkg::writer out;
    int32_t id = -1;
    ASSERT_TRUE(out.open(path).ok());
    ASSERT_TRUE(out.add_class(points_class("POINTS"), id).ok());
    // With a small bound the producers have to wait for the writer, so they are still pushing when
    // it fails.
    gpkg::feature_queue queue(out, 16 * 1024);
    std::vector<std::thread> threads;
    std::atomic<int> refused = 0;
    // Producer 0 writes fid 1 early; producer 1 writes it again midway.
    for (int p = 0; p < 2; ++p)
        threads.emplace_back([&, p] {
            // The repeat is the last row of producer 1's second batch. Whichever fid 1 reaches the
            // writer second is refused, so the order of the threads does not matter.
            if (!produce(queue, id, p, p == 1 ? 100 : -1)) ++refused;
        });
    for (std::thread &t : threads) t.join();
    queue.finish_class(id);
    const gpkg::result r = queue.close();
    EXPECT_FALSE(r.ok());
    // The word comes from SQLite's message for a repeated key, which shows that close() hands on
    // the writer's own reason.
    EXPECT_NE(r.reason().find("UNIQUE"), std::string::npos) << r.reason();
    // Timing decides whether one producer or both are turned away.
    EXPECT_GE(refused, 1);
    // Checked while the writer and the queue still exist, so the file must be gone by the end of
    // close() and not only after their destructors.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
