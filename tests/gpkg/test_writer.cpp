// The writer's file: complete and renamed over the old file, or, after any
// failure (a full disc, a refused row, a writer given up), no file but the
// old one as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "gpkg/writer.h"
#include "small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

const std::string old_contents = "the old file";

// The temporary stream closes at the end of the statement, so the text is on disc before a writer
// opens the path.
void write_old_file(const std::string &path) { std::ofstream(path) << old_contents; }

// A missing file reads as an empty string, which differs from old_contents and so fails the
// comparison.
std::string contents_of(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because directory_iterator promises no order.
std::vector<std::string> names_in(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

gpkg::class_definition lines_class() {
    gpkg::class_definition d;
    d.table_name = "ROADL";
    d.identifier = "LIB/TRANS/ROADL";
    d.geometry_type = gpkg::column_geometry::linestring;
    d.columns = {{"NAM", gpkg::sql_type::text, 1, 'T', -1, gpkg::value_part::scalar}};
    return d;
}

// A batch of lines of many positions each, fids from first.
gpkg::row_batch lines(int32_t class_id, int64_t first, int count, int positions) {
    // One value per row, to match the single column of lines_class.
    gpkg::row_batch batch(class_id, 1);
    std::vector<double> coords;
    for (int i = 0; i < positions; ++i) {
        coords.push_back(i * 0.001);
        coords.push_back(std::sin(i * 0.01));
    }
    const int32_t runs[] = {positions};
    // The geometry only points to coords and runs, so both must stay alive and unchanged until the
    // last set_geometry.
    const vpf_geometry line{
        VPF_GEOMETRY_LINESTRING, 2, 0, coords.data(), positions, runs, 1, nullptr, 0};
    for (int n = 0; n < count; ++n) {
        batch.begin_row(first + n);
        batch.add_text("Harbour Road");
        EXPECT_TRUE(batch.set_geometry(line, gpkg::column_geometry::linestring, 4326).ok());
    }
    return batch;
}

// Writes rows until the writer fails or limit batches went in.
gpkg::result write_until_failure(gpkg::writer &out, int32_t id, int limit) {
    for (int n = 0; n < limit; ++n) {
        // Batch n takes the fids from n * 100 + 1, so 1 to 100, then 101 to 200, and none repeats.
        // At 200 positions of 16 bytes, a batch carries about 320 kB of coordinates.
        gpkg::result r = out.write(lines(id, int64_t(n) * 100 + 1, 100, 200));
        if (!r.ok()) return r;
    }
    gpkg::result r = out.finish_class(id);
    return r.ok() ? out.finish() : r;
}

TEST(Writer, AFullDiscLeavesTheOldFileAsItWasAndNoOther) {
    fixture::temp_dir dir;
    const std::string path = dir.file("out.gpkg");
    // Three batches of coordinates come to 960 kB and a fourth passes 1 MB, so the limit of 1000
    // is far beyond what fits. The lambda returns a different number for each failed check, which
    // the status then reports; a negative status is an errno from the setup and skips the test.
    const int status = small_tmpfs::run_in(dir.path().string(), "1m", [&] {
        write_old_file(path);
        gpkg::writer out;
        int32_t id = -1;
        if (!out.open(path).ok() || !out.add_class(lines_class(), id).ok()) return 1;
        const gpkg::result r = write_until_failure(out, id, 1000);
        if (r.ok()) return 2;
        // The full disc may be reported by the system or by SQLite. The mask reduces an extended
        // SQLite code to its primary one, as 778 (a write error) to 10.
        if (r.system_errno() != ENOSPC && (r.sqlite_code() & 0xFF) != SQLITE_FULL) return 3;
        // The reason must name the file or the table, whichever the failure struck.
        if (r.reason().find("out.gpkg") == std::string::npos &&
            r.reason().find("ROADL") == std::string::npos)
            return 4;
        // The first failure is final.
        if (out.finish().reason() != r.reason()) return 5;
        // The writer is still alive here, so the unfinished file must go at the failure itself and
        // not wait for the destructor.
        if (names_in(dir.path()) != std::vector<std::string>{"out.gpkg"}) return 6;
        if (contents_of(path) != old_contents) return 7;
        return 0;
    });
    if (status < 0) GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(-status);
    EXPECT_EQ(status, 0);
}

// Three ways to end without a complete file, one per block, all against the same old file: a fid
// written twice, finish with a class still open, and destruction without finish. Each block's
// writer is gone before the next opens the path.
TEST(Writer, ARefusedRowOrAWriterGivenUpLeavesTheOldFile) {
    fixture::temp_dir dir;
    const std::string path = dir.file("out.gpkg");
    write_old_file(path);
    {
        gpkg::writer out;
        int32_t id = -1;
        ASSERT_TRUE(out.open(path).ok());
        ASSERT_TRUE(out.add_class(lines_class(), id).ok());
        ASSERT_TRUE(out.write(lines(id, 1, 3, 2)).ok());
        EXPECT_EQ(names_in(dir.path()).size(), 2u);                // the file being built beside
        // The first batch wrote fids 1 to 3, so this single row repeats the last of them.
        const gpkg::result twice = out.write(lines(id, 3, 1, 2));  // fid 3 again
        EXPECT_FALSE(twice.ok());
        EXPECT_NE(twice.reason().find("feature 3 of ROADL"), std::string::npos) << twice.reason();
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.gpkg"});
    }
    {
        gpkg::writer out;
        int32_t id = -1;
        ASSERT_TRUE(out.open(path).ok());
        ASSERT_TRUE(out.add_class(lines_class(), id).ok());
        ASSERT_TRUE(out.write(lines(id, 1, 3, 2)).ok());
        EXPECT_FALSE(out.finish().ok());  // the class is not finished
    }
    {
        gpkg::writer out;
        ASSERT_TRUE(out.open(path).ok());
    }  // destroyed before finish
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.gpkg"});
    EXPECT_EQ(contents_of(path), old_contents);
}

TEST(Writer, ACompleteFileReplacesTheOldOneWithTheUsualPermissions) {
    fixture::temp_dir dir;
    const std::string path = dir.file("out.gpkg");
    write_old_file(path);
    gpkg::writer out;
    int32_t id = -1;
    ASSERT_TRUE(out.open(path).ok());
    ASSERT_TRUE(out.add_class(lines_class(), id).ok());
    // Three batches of 100 rows, the 300 counted below.
    const gpkg::result r = write_until_failure(out, id, 3);
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.gpkg"});
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this is 0644; a file left at the 0600 that mkstemp gives would not pass.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM ROADL", -1, &count, nullptr);
    // Also catches a failed prepare: the statement is then null and the step returns
    // SQLITE_MISUSE.
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 300);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// The failure must come from open itself, before any class or row, with errno kept and the path in
// the reason.
TEST(Writer, AFileInADirectoryThatIsNotThereFailsWithTheSystemsReason) {
    gpkg::writer out;
    const gpkg::result r = out.open("/nonexistent-directory/out.gpkg");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.system_errno(), ENOENT);
    EXPECT_NE(r.reason().find("/nonexistent-directory/out.gpkg"), std::string::npos);
}

}  // namespace
