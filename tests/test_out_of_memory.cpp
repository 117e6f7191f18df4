// Memory that runs out at each allocation in turn while a table is opened,
// dumped and written.  Every run either completes or ends with its
// module's "out of memory in ..." report and status 1; the coordinate
// blocks the library can do without cost their values, never the row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dump/table_walk.h"
#include "dump/tool_program.h"
#include "every_type_table.h"
#include "fixture.h"
#include "platform.h"
#include "sanitizer_build.h"
#include "vpftable.h"

#ifdef VPF_TESTS_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace seam = vpf::platform::testing;
using ::testing::ExitedWithCode;

// A fixed free-memory figure: the index and rows are then held the same way
// in every child as in the run that counted the allocations, and the
// reports can be matched whole.
constexpr int64_t free_memory_figure = 64 << 20;
#define FREE_MEMORY "67108864"

const std::string table_report = "out of memory in vpftable   [0-9]+ \\(" FREE_MEMORY "\\) $";
const std::string read_report = "out of memory in vpfread  [0-9]+  " FREE_MEMORY "\n$";
const std::string write_report = "out of memory in vpfwrite  [0-9]+  " FREE_MEMORY "\n$";
constexpr const char *completed = "run completed\n$";

// ---- what a run must have read or written --------------------------------

// A coordinate value as the library handed it over.
enum class coordinates { as_stored, none_or_as_stored, zero_or_as_stored };

bool points_match(const coord_2f *points, int32_t count, int32_t n_points, coordinates allowed) {
    if (points == nullptr) return allowed == coordinates::none_or_as_stored;
    bool stored = true;
    bool zero = true;
    for (int32_t i = 0; i < count && i < n_points; ++i) {
        stored = stored && points[i].x == float(i) && points[i].y == -float(i);
        zero = zero && points[i].x == 0 && points[i].y == 0;
    }
    return stored || (zero && allowed == coordinates::zero_or_as_stored);
}

// The rows of every_type::make with these numbers, in order, fetched and
// taken apart as the programs do; false at the first value that is not
// what was stored.
bool rows_read_back(const table_desc &table, const std::vector<int32_t> &numbers,
                    coordinates allowed) {
    if (table.row_count != int32_t(numbers.size())) return false;
    const int32_t name_column = column_index("NAME", table);
    const int32_t points_column = column_index("PTS", table);
    const int32_t start_column = column_index("START", table);
    for (int32_t k = 1; k <= table.row_count; ++k) {
        const int32_t n = numbers[size_t(k - 1)];
        table_row row = fetch_row(k, table);
        if (row == nullptr) return false;
        bool good = true;
        int32_t id = 0;
        int32_t count = -1;
        extract_field(0, row, table, &id, &count);
        good = good && id == n;

        const std::string name = n == 3 ? "" : std::string(size_t(n) * 3, char('a' + n));
        char *text = static_cast<char *>(extract_field(name_column, row, table, nullptr, &count));
        good = good && text != nullptr && text == name;
        std::free(text);

        // A value that found no memory keeps its count.
        const int32_t n_points = n == 3 ? 0 : n + 1;
        count = -1;
        auto *points =
            static_cast<coord_2f *>(extract_field(points_column, row, table, nullptr, &count));
        good = good && row[points_column].count == n_points && count == n_points &&
               (n_points == 0 ? points == nullptr : points_match(points, count, n_points, allowed));
        std::free(points);

        coord_2f start{};
        extract_field(start_column, row, table, &start, &count);
        const bool start_stored = start.x == 9.5f && start.y == -9.5f;
        const bool start_zero = start.x == 0 && start.y == 0;
        good = good && (start_stored || (allowed != coordinates::as_stored && start_zero));

        every_type::take_printed_values(table, row);
        release_row(row, table);
        if (!good) return false;
    }
    return true;
}

// ---- runs ------------------------------------------------------------------

// One run of a scenario: prepare with memory to spare, work with the n-th
// allocation refused, then check with memory to spare again.
struct scenario {
    std::function<void()> prepare = [] {};
    std::function<void()> work;
    std::function<bool()> check;
};

// The reports go to standard output, and a death test matches standard
// error: the child's standard output joins its standard error.  Standard
// input from /dev/null, so that the key wait never holds the child.
void child_streams() {
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    const int null_device = ::open("/dev/null", O_RDONLY);
    ::dup2(null_device, STDIN_FILENO);
    ::close(null_device);
}

// A run that meets its refused allocation ends in the report; one that does
// not, because the block was one the library does without or because the
// work needs fewer blocks, checks what it did and says it completed.
[[noreturn]] void run_with_failure_at(long n, const scenario &s) {
    child_streams();
    seam::set_free_memory(free_memory_figure);
    s.prepare();
    seam::fail_allocation(n);
    s.work();
    seam::fail_allocation(0);
    if (!s.check()) {
        std::fputs("the run completed with the wrong values\n", stderr);
        std::exit(2);
    }
#ifdef VPF_TESTS_SANITIZED
    if (__lsan_do_recoverable_leak_check() != 0) std::exit(3);
#endif
    std::fputs("run completed\n", stderr);
    std::exit(0);
}

bool completed_or_ran_out(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

// Each allocation of the work refused in turn, from the first to one past
// the last, which must complete.  The count of allocations is taken here,
// in a run that refuses nothing.
void refuse_each_allocation(const scenario &s, const std::string &report) {
    seam::set_free_memory(free_memory_figure);
    s.prepare();
    seam::fail_allocation(0);
    s.work();
    const long allocations = seam::allocations_made();
    ASSERT_TRUE(s.check());
    seam::set_free_memory(-1);
    ASSERT_GT(allocations, 0);
    for (long n = 1; n <= allocations; ++n) {
        EXPECT_EXIT(run_with_failure_at(n, s), completed_or_ran_out, report + "|" + completed)
            << "allocation " << n << " of " << allocations;
    }
    EXPECT_EXIT(run_with_failure_at(allocations + 1, s), ExitedWithCode(0), completed);
}

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        const every_type::files files = every_type::make(3);
        fixture::write_file(path_, files.table);
        fixture::write_file(dir_.file("tax"), files.index);
    }
    void TearDown() override {
        seam::fail_allocation(0);
        seam::set_free_memory(-1);
    }

    fixture::temp_dir dir_;
    const std::string path_ = dir_.file("tab");
    table_desc table_{};
};

TEST_F(OutOfMemory, OpeningWithTheRowsInTheFile) {
    refuse_each_allocation(
        {[] {}, [&] { table_ = vpf_open_table(path_.c_str(), 1, "rb", nullptr); },
         [&] {
             const bool good = rows_read_back(table_, {1, 2, 3}, coordinates::as_stored);
             close_table(&table_);
             return good;
         }},
        table_report);
}

// The rows are read while the table opens, and a coordinate value that
// finds no memory then stays without data in the table's copy of the row.
TEST_F(OutOfMemory, OpeningWithTheRowsInMemory) {
    refuse_each_allocation(
        {[] {}, [&] { table_ = vpf_open_table(path_.c_str(), 0, "rb", nullptr); },
         [&] {
             const bool good = table_.row_storage == storage_resident &&
                               rows_read_back(table_, {1, 2, 3}, coordinates::none_or_as_stored);
             close_table(&table_);
             return good;
         }},
        table_report + "|" + read_report);
}

// The programs' walk, with the rows in the file.
TEST_F(OutOfMemory, DumpingLikeThePrograms) {
    bool walked = false;
    refuse_each_allocation(
        {[&] { table_ = vpf_open_table(path_.c_str(), 1, "rb", nullptr); },
         [&] {
             walked = rows_read_back(table_, {1, 2, 3}, coordinates::none_or_as_stored);
             close_table(&table_);
         },
         [&] { return walked; }},
        read_report);
}

// Rows copied out of the table's own: the copy of a coordinate value that
// finds no memory has the count and no data.
TEST_F(OutOfMemory, DumpingRowsHeldInMemory) {
    bool walked = false;
    refuse_each_allocation(
        {[&] { table_ = vpf_open_table(path_.c_str(), 0, "rb", nullptr); },
         [&] {
             walked = rows_read_back(table_, {1, 2, 3}, coordinates::none_or_as_stored);
             close_table(&table_);
         },
         [&] { return walked; }},
        read_report);
}

// The coordinate columns printed as tabcoords prints them.
bool print_coordinates(dump::output &out, table_row row, const table_desc &table) {
    bool whole = true;
    for (int32_t c = 0; c < table.column_count; ++c) {
        if (table.columns[c].type_code != 'C') continue;
        whole = dump::each_value(out, c, row, table, coord_2f{0.0f, 0.0f},
                                 [&](coord_2f point) { out.coordinate(point); }) &&
                whole;
    }
    return whole;
}

// The programs' walk over path, in a child, with the n-th allocation
// refused (none for 0); its output and messages are dropped.  Gives the
// exit status, and the allocations made by a run that completed.
struct dump_run {
    int status = -1;
    long allocations = 0;
};

dump_run dump_with_failure_at(long n, const std::string &path, long and_then = 0) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_device = ::open("/dev/null", O_RDWR);
        ::dup2(null_device, STDIN_FILENO);
        ::dup2(null_device, STDOUT_FILENO);
        ::dup2(null_device, STDERR_FILENO);
        seam::set_free_memory(free_memory_figure);
        if (and_then > n)
            seam::fail_two_allocations(n, and_then);
        else
            seam::fail_allocation(n);
        const dump::program tool("tabcoords", "usage: tabcoords [TABLE]\n");
        const int status = dump::dump_table(tool, path, print_coordinates, "END\n");
        const long allocations = seam::allocations_made();
        (void)!::write(ends[1], &allocations, sizeof allocations);
        std::_Exit(status);
    }
    ::close(ends[1]);
    dump_run run;
    if (::read(ends[0], &run.allocations, sizeof run.allocations) != sizeof run.allocations)
        run.allocations = 0;
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Memory refused in the library ends the run with status 1 from inside
// it; a row whose one block finds none is read value by value, and there a
// coordinate value that finds none is not printed, and the dump ends with
// status 2, as one whose values could not all be read; a stream buffer
// that finds none costs nothing.
TEST_F(OutOfMemory, TheProgramsWalkTellsOfValuesThatFoundNoMemory) {
    const dump_run whole = dump_with_failure_at(0, path_);
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.allocations, 0);
    std::set<int> statuses;
    for (long n = 1; n <= whole.allocations; ++n) {
        const int status = dump_with_failure_at(n, path_).status;
        EXPECT_TRUE(status == 0 || status == 1) << "allocation " << n << ": " << status;
        statuses.insert(status);
    }
    EXPECT_EQ(statuses, (std::set<int>{0, 1}));
    // A second refusal a few blocks after the first reaches the blocks of
    // the value-by-value reader.
    std::set<int> with_second;
    for (long n = 1; n <= whole.allocations; ++n) {
        for (long later = 1; later <= 16; ++later) {
            const int status = dump_with_failure_at(n, path_, n + later).status;
            EXPECT_TRUE(status == 0 || status == 1 || status == 2)
                << "allocations " << n << " and " << n + later << ": " << status;
            with_second.insert(status);
        }
    }
    EXPECT_EQ(with_second, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(dump_with_failure_at(whole.allocations + 1, path_).status, 0);
}

// ---- writing ---------------------------------------------------------------

char *definition_copy() {
    char *text = static_cast<char *>(std::malloc(every_type::header.size() + 1));
    std::memcpy(text, every_type::header.data(), every_type::header.size());
    text[every_type::header.size()] = '\0';
    return text;
}

// Rows written, and whether a row was refused for more than a coordinate
// value without data.
struct written_rows {
    std::vector<int32_t> numbers;
    bool refused_otherwise = false;
};

// Row n of every_type::make, stored value by value.  A 'Z', 'B' or 'Y'
// value whose block found no memory keeps no data, and the writer refuses
// a row with such a value, where a 'C' value is written as zeros.
void write_row(int32_t n, table_desc &table, written_rows &written) {
    table_row row = new_row(table);
    auto store = [&](const char *name, const void *value, int32_t count) {
        store_field(column_index(name, table), row, table, value, count);
    };
    const std::string name(size_t(n) * 3, char('a' + n));
    const char code[2] = {char('A' + n), '\0'};
    const int16_t short_value = int16_t(-n);
    const float width = 0.5f * float(n);
    const double length = 0.25 * n;
    const date_text when = "20240131235958      ";
    coord_2f points[3];
    for (int32_t i = 0; i <= n; ++i) points[i] = {float(i), -float(i)};
    const coord_3f p3 = {1, 2, 3};
    const coord_2d p2d = {4, 5};
    const coord_3d p3d = {6, 7, 8};
    const key_triplet left = {0xE4, 70000 + n, 65535, n};
    const key_triplet near[2] = {{0x40, n, 0, 0}, {0x00, 0, 0, 0}};
    int32_t heights[2];
    for (int32_t i = 0; i < n; ++i) heights[i] = 100 * i;
    const coord_2f start = {9.5f, -9.5f};

    store("ID", &n, 1);
    store("NAME", name.c_str(), int32_t(name.size()));
    store("CODE", code, 1);
    store("SHORT", &short_value, 1);
    store("WIDTH", &width, 1);
    store("LENGTH", &length, 1);
    store("WHEN", when, 1);
    store("PTS", points, n + 1);
    store("P3", &p3, 1);
    store("P2D", &p2d, 1);
    store("P3D", &p3d, 1);
    store("LEFT", &left, 1);
    store("NEAR", near, 2);
    store("HEIGHTS", heights, n);
    store("START", &start, 1);
    if (write_next_row(row, &table) == 0) {
        written.numbers.push_back(n);
    } else {
        bool coordinates_without_data = false;
        for (const char *name : {"P3", "P2D", "P3D"})
            coordinates_without_data =
                coordinates_without_data || row[column_index(name, table)].data == nullptr;
        written.refused_otherwise = written.refused_otherwise || !coordinates_without_data;
    }
    release_row(row, table);
}

// The table written reads back with every value as stored, the coordinates
// of a value that found no memory written as zeros.
bool written_table_reads_back(const std::string &path, const written_rows &written,
                              coordinates allowed) {
    table_desc table = vpf_open_table(path.c_str(), 1, "rb", nullptr);
    const bool good = !written.refused_otherwise && rows_read_back(table, written.numbers, allowed);
    close_table(&table);
    return good;
}

TEST_F(OutOfMemory, OpeningForWriting) {
    const std::string written = dir_.file("new");
    refuse_each_allocation(
        {[] {}, [&] { table_ = vpf_open_table(written.c_str(), 1, "wb", definition_copy()); },
         [&] {
             written_rows rows;
             write_row(1, table_, rows);
             write_row(2, table_, rows);
             close_table(&table_);
             return rows.numbers.size() == 2 &&
                    written_table_reads_back(written, rows, coordinates::as_stored);
         }},
        table_report);
}

TEST_F(OutOfMemory, WritingRows) {
    const std::string written = dir_.file("new");
    written_rows rows;
    refuse_each_allocation(
        {[&] { table_ = vpf_open_table(written.c_str(), 1, "wb", definition_copy()); },
         [&] {
             rows = written_rows{};
             write_row(1, table_, rows);
             write_row(2, table_, rows);
             close_table(&table_);
         },
         [&] { return written_table_reads_back(written, rows, coordinates::zero_or_as_stored); }},
        write_report);
}

// The one coordinate block of this kind no other test refuses.
TEST_F(OutOfMemory, ACopiedRowWhoseCoordinatesFindNoMemoryKeepsTheirCount) {
    table_ = vpf_open_table(path_.c_str(), 0, "rb", nullptr);
    ASSERT_EQ(table_.row_storage, storage_resident);
    const int32_t points_column = column_index("PTS", table_);
    // The row block, then each value with data in column order: ID, NAME,
    // CODE, SHORT, WIDTH, LENGTH, WHEN, then PTS, the ninth.
    seam::fail_allocation(9);
    table_row copy = fetch_row(1, table_);
    seam::fail_allocation(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[points_column].count, 2);
    EXPECT_EQ(copy[points_column].data, nullptr);
    int32_t count = 0;
    EXPECT_EQ(extract_field(points_column, copy, table_, nullptr, &count), nullptr);
    EXPECT_EQ(count, 2);
    release_row(copy, table_);
    close_table(&table_);
}

}  // namespace
