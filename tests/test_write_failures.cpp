// Writes that fail while rows are buffered on their way to the files: on a
// device that takes nothing (/dev/full, reached through a link named like
// the table or its index) and on a file system that fills up after some
// rows (a small tmpfs, mounted in a mount namespace of a child process).
// The first failed transfer must make every later row fail and the checked
// close answer -1; a table that fits must close with 0 and read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "guards.h"
#include "small_tmpfs.h"
#include "vpftable.h"

namespace {

constexpr const char *edge_definition =
    "L;Edges;-;ID=I,1,P,Id,-,-,-,:NAME=T,*,N,Name,-,-,-,:PTS=C,*,N,Points,-,-,-,:;";

char *definition_copy() { return strdup(edge_definition); }

// Row n: its id, a name and n % 50 + 2 points.
int32_t write_edge(table_desc &table, int32_t n) {
    table_row row = new_row(table);
    coord_2f points[52];
    const int32_t count = n % 50 + 2;
    for (int32_t i = 0; i < count; ++i) points[i] = {float(n), float(i)};
    store_field(0, row, table, &n, 1);
    store_field(1, row, table, "Harbour Road", 12);
    store_field(2, row, table, points, count);
    const int32_t result = write_next_row(row, &table);
    release_row(row, table);
    return result;
}

// What a run of writes saw: the rows accepted before the first refusal,
// whether every later row was refused too, and the checked close.
struct write_run {
    int32_t accepted = 0;
    bool refused_after = true;
    int32_t row_count = 0;
    int32_t closed = 0;
};

// Writes rows until one is refused (at most limit), then a few more.
write_run write_until_refused(const std::string &path, int32_t limit) {
    write_run run;
    table_desc table = vpf_open_table(path.c_str(), 1, "wb", definition_copy());
    if (table.is_open == 0) return run;
    while (run.accepted < limit && write_edge(table, run.accepted + 1) == 0) ++run.accepted;
    if (run.accepted < limit) {
        for (int32_t extra = 0; extra < 3; ++extra)
            run.refused_after =
                write_edge(table, run.accepted + 2 + extra) == -1 && run.refused_after;
    }
    run.row_count = table.row_count;
    run.closed = close_table_checked(&table);
    return run;
}

struct full_file_case {
    const char *full;  // the name linked to /dev/full
    const char *message;
};

TEST(WriteFailures, ADeviceThatTakesNothingFailsEveryRowFromTheFirstFailedTransferOn) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const full_file_case cases[] = {
        {"edg", "\nwrite_next_row: error writing the table file"},
        {"edx", "\nwrite_next_row: error writing the index file"},
    };
    for (const full_file_case &c : cases) {
        SCOPED_TRACE(c.full);
        fixture::temp_dir dir;
        std::filesystem::create_symlink("/dev/full", dir.path() / c.full);
        guards::captured_messages messages;
        // The headers reach the device when the first row needs the end of
        // the file, or the rows fill the buffers first.
        const write_run run = write_until_refused(dir.file("edg"), 100000);
        EXPECT_LT(run.accepted, 100000);
        EXPECT_TRUE(run.refused_after);
        EXPECT_EQ(run.row_count, run.accepted);
        EXPECT_EQ(run.closed, -1);
        const std::string said = messages.text();
        EXPECT_EQ(said.find(c.message), 0u) << said;
        EXPECT_EQ(said.find("\nwrite_next_row: cannot reach"), std::string::npos) << said;
    }
}

TEST(WriteFailures, ATableThatReachesItsFilesClosesWithZeroAndReadsBack) {
    fixture::temp_dir dir;
    const std::string path = dir.file("edg");
    const write_run run = write_until_refused(path, 2000);
    EXPECT_EQ(run.accepted, 2000);
    EXPECT_EQ(run.closed, 0);
    guards::open_table table(path);
    ASSERT_EQ(table->row_count, 2000);
    for (const int32_t n : {1, 999, 2000}) {
        table_row row = fetch_row(n, *table);
        ASSERT_NE(row, nullptr);
        int32_t id = 0, count = 0;
        extract_field(0, row, *table, &id, &count);
        EXPECT_EQ(id, n);
        EXPECT_EQ(row[2].count, n % 50 + 2);
        release_row(row, *table);
    }
    // Closing a table not open, or none, is not a table that reached its files.
    table_desc closed{};
    EXPECT_EQ(close_table_checked(&closed), -1);
    EXPECT_EQ(close_table_checked(nullptr), -1);
}

// ---- a file system that fills up --------------------------------------------

TEST(WriteFailures, AFileSystemThatFillsUpMidwayFailsTheRestOfTheRows) {
    fixture::temp_dir dir;
    const std::string path = dir.file("edg");
    const int status = small_tmpfs::run_in(dir.path().string(), "512k", [&] {
        guards::captured_messages messages;
        const write_run run = write_until_refused(path, 1000000);
        // Hundreds of rows fit in 512 KiB before the first transfer fails.
        if (run.accepted < 100 || run.accepted == 1000000) return 1;
        if (!run.refused_after || run.row_count != run.accepted) return 2;
        if (run.closed != -1) return 3;
        if (messages.text().find("\nwrite_next_row: error writing the") != 0) return 4;
        return 0;
    });
    if (status < 0) GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(-status);
    EXPECT_EQ(status, 0);
}

}  // namespace
