// Tables cut short and bytes set to hostile values.  Whatever the files
// hold, opening and walking them as the dump programs do must end
// normally, stay inside every block, leak nothing and ask for memory in
// proportion to the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "every_type_table.h"
#include "fixture.h"
#include "output_check.h"
#include "platform.h"
#include "program_runner.h"
#include "sanitizer_build.h"
#include "svg_check.h"
#include "vpftable.h"

#ifdef VPF_TESTS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using fixture::byte_string;

// The library's row messages go to the standard error stream, thousands of
// them over a sweep.  They are dropped while a sweep runs; a sanitizer's
// report still reaches the real standard error.
class quiet_stderr {
public:
    quiet_stderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null_device = ::open("/dev/null", O_WRONLY);
        ::dup2(null_device, STDERR_FILENO);
        ::close(null_device);
#ifdef VPF_TESTS_SANITIZED
        __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(saved_)));
#endif
    }
    ~quiet_stderr() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
#ifdef VPF_TESTS_SANITIZED
        __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(STDERR_FILENO)));
#endif
        ::close(saved_);
    }
    quiet_stderr(const quiet_stderr &) = delete;
    quiet_stderr &operator=(const quiet_stderr &) = delete;

private:
    int saved_;
};

// What the files can make the library ask for at once: at most a column
// definition per header byte, a key triplet's 13 bytes per stored byte,
// the two streams' buffers, and the mebibyte of blanks that the null
// values of fixed texts may take in a small file.
int64_t request_bound(size_t table_size, size_t index_size) {
    return int64_t(sizeof(column_def) + 16) * int64_t(table_size + index_size) +
           int64_t(512) * 1024 + (int64_t(1) << 20);
}

// Entries an index file of this size holds whole.
int64_t entries_in(size_t index_size) { return index_size < 8 ? 0 : (int64_t(index_size) - 8) / 8; }

// Damage costs the rows it touches and no others: the rows that stay whole
// come back, and a damaged row may or may not.
struct rows_back {
    int32_t at_least = 0;
    int32_t at_most = INT32_MAX;
};

// One pair of files at a time, opened and walked as the programs do, with
// the rows left in the file and with the rows held in memory.
class damaged_pair {
public:
    damaged_pair() : table_path_(dir_.file("tab")), index_path_(dir_.file("tax")) {}

    const std::string &table_path() const { return table_path_; }

    void write(const byte_string &table, const byte_string &index) {
        fixture::write_file(table_path_, table);
        fixture::write_file(index_path_, index);
        table_size_ = table.size();
        index_size_ = index.size();
    }

    void open_and_walk(const std::string &what, rows_back expected = {}) {
        for (const int16_t request : {int16_t(storage_file), int16_t(storage_resident)}) {
            vpf::platform::testing::fail_allocation(0);
            table_desc table = vpf_open_table(table_path_.c_str(), request, "rb", nullptr);
            if (table.is_open && table.record_length <= 0) {
                EXPECT_LE(table.row_count, entries_in(index_size_)) << what;
            }
            const int32_t fetched = every_type::walk_like_the_programs(table);
            EXPECT_LE(fetched, table.row_count) << what;
            EXPECT_GE(fetched, expected.at_least) << what << ", storage request " << request;
            EXPECT_LE(fetched, expected.at_most) << what << ", storage request " << request;
            close_table(&table);
            EXPECT_LE(vpf::platform::testing::largest_request(),
                      request_bound(table_size_, index_size_))
                << what << ", storage request " << request;
        }
    }

private:
    fixture::temp_dir dir_;
    std::string table_path_;
    std::string index_path_;
    size_t table_size_ = 0;
    size_t index_size_ = 0;
};

using program_runner::run_result;

// The built program on one table, with empty standard input.
run_result run(const char *program, const std::string &table_path) {
    return program_runner::run(program, {table_path});
}

bool ends_with_end(const std::string &out) {
    return out.size() >= 3 && out.compare(out.size() - 3, 3, "END") == 0;
}

bool sanitizers_quiet(const run_result &result) {
    return result.err.find("Sanitizer") == std::string::npos &&
           result.err.find("runtime error") == std::string::npos;
}

// What tabdump writes in a format stays well-formed, whatever rows it had
// to skip: every block of the text format a row's, every CSV record as
// long as its header, every JSON line and the GeoJSON document whole.
bool well_formed(const std::string &format, const std::string &out) {
    if (format == "jsonl") return output_check::is_json_lines(out);
    if (format == "geojson") return out.empty() || output_check::is_json(out);
    if (format == "csv") {
        const auto records = output_check::csv_records(out);
        if (!records) return false;
        return std::all_of(records->begin(), records->end(),
                           [&](const auto &r) { return r.size() == records->front().size(); });
    }
    for (size_t at = 0; at < out.size(); at = out.find("\n\n", at) + 2) {
        if (out.compare(at, 4, "ROW ") != 0) return false;
        if (out.find("\n\n", at) == std::string::npos) break;
    }
    return true;
}

// The table tools on a damaged table: the status the dump programs end
// with when it is known (all rows read over as they do), else one of the
// three; no sanitizer report, and well-formed output; a table that cannot
// be opened writes nothing.
void run_table_tools(const std::string &table_path, const std::string &what,
                     std::optional<int> status = std::nullopt) {
    const auto expected = [&](int got) {
        return status ? got == *status : got == 0 || got == 1 || got == 2;
    };
    for (const std::string format : {"text", "csv", "jsonl", "geojson"}) {
        const run_result result =
            program_runner::run(TABDUMP_PATH, {"--format", format, table_path});
        EXPECT_TRUE(expected(result.status)) << "tabdump --format " << format << " on " << what
                                             << ": status " << result.status << "\n"
                                             << result.err;
        EXPECT_TRUE(sanitizers_quiet(result)) << "tabdump on " << what << "\n" << result.err;
        EXPECT_TRUE(well_formed(format, result.out))
            << "tabdump --format " << format << " on " << what << "\n"
            << result.out;
        if (result.status == 1) {
            EXPECT_EQ(result.out, "") << what;
        }
    }
    for (const bool json : {false, true}) {
        const run_result result = json ? program_runner::run(TABINFO_PATH, {"--json", table_path})
                                       : program_runner::run(TABINFO_PATH, {table_path});
        EXPECT_TRUE(expected(result.status))
            << "tabinfo on " << what << ": status " << result.status << "\n"
            << result.err;
        EXPECT_TRUE(sanitizers_quiet(result)) << "tabinfo on " << what << "\n" << result.err;
        if (json && result.status != 1) {
            EXPECT_TRUE(output_check::is_json(result.out)) << what << "\n" << result.out;
        }
    }
}

// Both programs end their dump with the status expected and no sanitizer
// report; the table tools as run_table_tools says.
void run_both_programs(const std::string &table_path, const std::string &what, int status) {
    run_table_tools(table_path, what, status);
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        const run_result result = run(program, table_path);
        EXPECT_EQ(result.status, status) << program << " on " << what << "\n" << result.err;
        EXPECT_TRUE(ends_with_end(result.out)) << program << " on " << what;
        EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos)
            << program << " on " << what << "\n"
            << result.err;
        EXPECT_EQ(result.err.find("runtime error"), std::string::npos)
            << program << " on " << what << "\n"
            << result.err;
    }
}

// tabplot ends its picture whatever the table holds: status 0, 1 or 2, a
// well-formed SVG file, no sanitizer report; after status 1, a table not
// opened, no file at all.
void run_tabplot(const std::string &table_path, const std::string &what) {
    fixture::temp_dir dir;
    const std::string picture = dir.file("pic.svg");
    const run_result result = program_runner::run(TABPLOT_PATH, {"-o", picture, table_path});
    EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 2)
        << "tabplot on " << what << ": status " << result.status << "\n"
        << result.err;
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << what << "\n" << result.err;
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << what << "\n" << result.err;
    if (result.status == 1) {
        EXPECT_FALSE(std::filesystem::exists(picture)) << what;
        return;
    }
    EXPECT_TRUE(program_runner::read_text(picture).ends_with("</svg>\n")) << what;
    if (!svg_check::xmllint().empty()) {
        EXPECT_EQ(svg_check::xml_problems(picture), "") << what;
    }
}

byte_string cut(const byte_string &bytes, size_t length) {
    return byte_string(bytes.begin(), bytes.begin() + ptrdiff_t(length));
}

const char *order_name(bool msb_first) {
    return msb_first ? "most significant byte first" : "least significant byte first";
}

// ---- truncation -----------------------------------------------------------

TEST(DamagedInput, TablesCutAtEveryLengthOpenAndWalk) {
    for (const bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(3, msb_first);
        const std::vector<size_t> ends = files.row_ends();
        damaged_pair pair;
        quiet_stderr quiet;
        for (size_t length = 0; length <= files.table.size() && !testing::Test::HasFailure();
             ++length) {
            int32_t whole = 0;
            while (whole < 3 && ends[size_t(whole)] <= length) ++whole;
            pair.write(cut(files.table, length), files.index);
            pair.open_and_walk(
                std::string(order_name(msb_first)) + ", table cut at " + std::to_string(length),
                {whole, whole});
        }
    }
}

TEST(DamagedInput, IndexesCutAtEveryLengthOpenAndWalk) {
    for (const bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(3, msb_first);
        damaged_pair pair;
        for (size_t length = 0; length <= files.index.size() && !testing::Test::HasFailure();
             ++length) {
            const std::string what =
                std::string(order_name(msb_first)) + ", index cut at " + std::to_string(length);
            pair.write(files.table, cut(files.index, length));
            {
                quiet_stderr quiet;
                const int32_t whole = int32_t(std::min<int64_t>(3, entries_in(length)));
                pair.open_and_walk(what, {whole, whole});
            }
            // Rows the index does not hold are lost: damage, though the
            // rows it holds are dumped whole.
            run_both_programs(pair.table_path(), what, entries_in(length) >= 3 ? 0 : 2);
            run_tabplot(pair.table_path(), what);
        }
    }
}

// The programs themselves on the cuts that matter most - inside the header,
// at each row's first bytes and at the end of each row - and on every
// eighth length between.  A header cut short is no table (status 1); rows
// cut off are rows that cannot be read (status 2).
TEST(DamagedInput, ProgramsEndTheirDumpOnTablesCutShort) {
    const every_type::files files = every_type::make();
    std::set<size_t> lengths = {0, 1, 3, 4, 5};
    for (const int32_t offset : files.row_offsets)
        for (const int32_t near : {-1, 0, 1, 4, 5}) lengths.insert(size_t(offset + near));
    for (size_t length = 0; length <= files.table.size(); length += 8) lengths.insert(length);
    lengths.insert(files.table.size() - 1);
    damaged_pair pair;
    for (const size_t length : lengths) {
        if (length > files.table.size() || testing::Test::HasFailure()) continue;
        pair.write(cut(files.table, length), files.index);
        const int status = length < size_t(files.row_offsets[0]) ? 1
                           : length < files.table.size()         ? 2
                                                                 : 0;
        run_both_programs(pair.table_path(), "table cut at " + std::to_string(length), status);
        run_tabplot(pair.table_path(), "table cut at " + std::to_string(length));
    }
}

// ---- hostile bytes ------------------------------------------------------------

constexpr unsigned char hostile_values[] = {0x00, 0xFF, 0x7F, 0x80, ':', ';', '*', '\\', '"', '#'};

TEST(DamagedInput, HostileBytesInTheHeaderAndFirstRows) {
    for (const bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(3, msb_first);
        // The header, its length word included, and rows 1 and 2.
        const size_t flipped = size_t(files.row_offsets[2]);
        damaged_pair pair;
        quiet_stderr quiet;
        for (size_t at = 0; at < flipped && !testing::Test::HasFailure(); ++at) {
            for (const unsigned char value : hostile_values) {
                if (files.table[at] == value) continue;
                byte_string damaged = files.table;
                damaged[at] = value;
                pair.write(damaged, files.index);
                // Past the header, the two rows not touched come back; a
                // damaged header may even make the rows fixed-length.
                const rows_back expected =
                    at >= size_t(files.row_offsets[0]) ? rows_back{2, 3} : rows_back{};
                pair.open_and_walk(std::string(order_name(msb_first)) + ", table byte " +
                                       std::to_string(at) + " set to " + std::to_string(value),
                                   expected);
            }
        }
    }
}

// The table tools on every seventh byte of the header and the first row:
// names and descriptions of any bytes, columns of other types and counts.
TEST(DamagedInput, TableToolsOnHostileBytesInTheHeaderAndFirstRow) {
    const every_type::files files = every_type::make();
    damaged_pair pair;
    for (size_t at = 0; at < size_t(files.row_offsets[1]) && !testing::Test::HasFailure();
         at += 7) {
        for (const unsigned char value : {0x00, 0xFF, int('"'), int(':')}) {
            byte_string damaged = files.table;
            damaged[at] = value;
            pair.write(damaged, files.index);
            run_table_tools(pair.table_path(), "table byte " + std::to_string(at) + " set to " +
                                                   std::to_string(value));
        }
    }
}

// The description becomes the title and the legend of tabplot's picture:
// whatever bytes it holds, the picture stays well-formed.
TEST(DamagedInput, HostileBytesInTheDescriptionLeaveThePictureWellFormed) {
    const every_type::files files = every_type::make();
    const size_t start = 4 + every_type::header.find(';') + 1;
    const size_t end = 4 + every_type::header.find(';', start - 4);
    damaged_pair pair;
    for (size_t at = start; at < end && !testing::Test::HasFailure(); ++at) {
        for (const unsigned char value : hostile_values) {
            byte_string damaged = files.table;
            damaged[at] = value;
            pair.write(damaged, files.index);
            run_tabplot(pair.table_path(), "description byte " + std::to_string(at) + " set to " +
                                               std::to_string(value));
        }
    }
}

TEST(DamagedInput, HostileBytesInTheIndexHeaderAndFirstEntries) {
    const every_type::files files = every_type::make();
    damaged_pair pair;
    quiet_stderr quiet;
    for (size_t at = 0; at < 8 + 2 * sizeof(index_entry); ++at) {
        for (const unsigned char value : hostile_values) {
            byte_string damaged = files.index;
            damaged[at] = value;
            pair.write(files.table, damaged);
            // The row count may shrink; the header length word is not
            // read; a damaged entry costs its own row at most.
            const rows_back expected = at < 4   ? rows_back{0, 3}
                                       : at < 8 ? rows_back{3, 3}
                                                : rows_back{2, 3};
            pair.open_and_walk(
                "index byte " + std::to_string(at) + " set to " + std::to_string(value), expected);
        }
    }
}

// ---- the index's row count ----------------------------------------------------

// A row count word that says more than the index file holds would send the
// programs through billions of rows that can only fail.
TEST(DamagedIndex, RowCountIsCutToTheEntriesTheIndexFileHolds) {
    const every_type::files files = every_type::make();
    const struct {
        int32_t stored_count;
        size_t index_size;
        int32_t row_count;
    } cases[] = {
        {INT32_MAX, files.index.size(), 3},
        {4, files.index.size(), 3},
        {3, files.index.size() - 1, 2},  // the last entry cut short
        {2, files.index.size(), 2},      // fewer than the file holds: kept
        {1, 7, 0},                       // not even a whole header
    };
    damaged_pair pair;
    for (const auto &c : cases) {
        SCOPED_TRACE("stored row count " + std::to_string(c.stored_count) + ", index of " +
                     std::to_string(c.index_size) + " bytes");
        byte_string index = cut(files.index, c.index_size);
        fixture::bytes count;
        count.i32(c.stored_count);
        std::copy_n(count.data().begin(), std::min<size_t>(4, index.size()), index.begin());
        pair.write(files.table, index);
        for (const int16_t request : {int16_t(storage_file), int16_t(storage_resident)}) {
            fixture::captured_stream messages;
            error_stream = messages.get();
            table_desc table = vpf_open_table(pair.table_path().c_str(), request, "rb", nullptr);
            error_stream = nullptr;
            EXPECT_EQ(table.row_count, c.row_count);
            EXPECT_EQ(messages.text().find("bad row count") != std::string::npos,
                      c.row_count != c.stored_count)
                << messages.text();
            close_table(&table);
        }
    }
    // The programs dump the rows there are, and call the index damaged.
    byte_string index = files.index;
    index[0] = index[1] = index[2] = 0xFF;
    index[3] = 0x7F;
    pair.write(files.table, index);
    const run_result damaged = run(TABCOORDS_PATH, pair.table_path());
    pair.write(files.table, files.index);
    const run_result whole = run(TABCOORDS_PATH, pair.table_path());
    EXPECT_EQ(damaged.out, whole.out);
    EXPECT_EQ(damaged.status, 2);
}

// ---- the header's null values ----------------------------------------------

// Every fixed 'T' column has a value in every row, so together their null
// values need no more blanks than a table with rows has bytes; an empty
// table gets up to 1 MiB.  Counted column by column, a header of many such
// columns asked for the file's size as many times over: a 115 KB file took
// 394 MB.
TEST(DamagedHeader, FixedTextColumnsTakeNoMoreBlanksTogetherThanTheFileOr1MiB) {
    std::string text = "L;d;-;ID=I,1,P,x,:";
    for (int i = 1; i <= 200; ++i) text += "T" + std::to_string(i) + "=T,99999,N,x,:";
    text += ";";
    fixture::bytes content = fixture::table_start(text);
    content.text(std::string(2000, ' '));
    fixture::temp_dir dir;
    const std::string path = dir.file("tab");
    fixture::write_file(path, content.data());

    table_desc table = vpf_open_table(path.c_str(), storage_file, "rb", nullptr);
    ASSERT_EQ(table.column_count, 201);
    size_t blanks = 0;
    for (int32_t c = 1; c < table.column_count; ++c)
        blanks += std::strlen(table.columns[c].null_value.as_text);
    EXPECT_EQ(blanks, size_t(1) << 20);
    EXPECT_EQ(std::strlen(table.columns[1].null_value.as_text), 99999u);
    EXPECT_EQ(table.row_count, 0);
    close_table(&table);
}

}  // namespace
