// Database objects on many threads, one a thread, against the libraries as
// they ship: each opens the same byte-made tree, walks it and opens tables
// of its tiles, with no lock between them.  The tsan preset runs it under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db_sample.h"
#include "fixture.h"
#include "vpfdb.h"

namespace {

bool walk_once(const std::string &path) {
    vpfdb *db = nullptr;
    bool ok = vpfdb_open(path.c_str(), &db) == VPFDB_OK && vpfdb_damage_count(db) == 0;
    const vpfdb_library *library = vpfdb_find_library(db, "TILED");
    const vpfdb_coverage *roads = vpfdb_find_coverage(library, "ROADS");
    ok = ok && roads != nullptr && vpfdb_decode_int(roads, "ROADL.LFT", "SURFACE", 2) != nullptr;
    for (int32_t tile = 1; ok && tile <= 2; ++tile) {
        vpfh_table *table = nullptr;
        ok =
            vpfdb_open_table(db, roads, vpfdb_tile_by_id(library, tile), "EDG", &table) == VPFDB_OK;
        vpfh_close(table);
    }
    const char *narrative = nullptr;
    ok = ok && vpfdb_narrative(db, vpfdb_coverage_at(vpfdb_find_library(db, "flat"), 0),
                               "townp.doc", &narrative) == VPFDB_OK;
    vpfdb_close(db);
    return ok;
}

TEST(DbThreads, ObjectsOnDifferentThreadsNeedNoLock) {
    fixture::temp_dir dir;
    db_sample::build(dir.path(), {db_fixture::name_form::iso9660, true});
    constexpr int threads = 8, rounds = 20;
    std::atomic<int> good{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&] {
            for (int round = 0; round < rounds; ++round)
                if (walk_once(dir.path().string())) ++good;
        });
    for (std::thread &thread : running) thread.join();
    EXPECT_EQ(good.load(), threads * rounds);
}

}  // namespace
