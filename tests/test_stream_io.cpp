// The library's stream layer: the C library calls in both of their forms
// (glibc's buffer look and plain standard C), and the registry of table
// streams with its lengths, buffers and cheap forward moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "stdio_access.h"
#include "table_streams.h"
#include "vpftable.h"

namespace {

namespace streams = vpf::streams;

// ---- the two forms of the stream calls -----------------------------------

struct stream_calls {
    const char *name;
    size_t (*read_items)(void *, size_t, size_t, FILE *);
    size_t (*write_items)(const void *, size_t, size_t, FILE *);
    int (*read_char)(FILE *);
    bool (*at_end)(FILE *);
    bool (*failed)(FILE *);
    bool (*same_stream)(FILE *, const void *, int);
    int64_t (*tell)(FILE *);
    std::span<const unsigned char> (*read_ahead)(FILE *);
    void (*consume)(FILE *, size_t);
};

// Shown by its name where GoogleTest prints a test's parameter, as in the
// test list that ctest names its tests from.
void PrintTo(const stream_calls &form, std::ostream *out) { *out << form.name; }

const std::vector<stream_calls> forms = {
    {"portable", vpf::stdio::portable::read_items, vpf::stdio::portable::write_items,
     vpf::stdio::portable::read_char, vpf::stdio::portable::at_end, vpf::stdio::portable::failed,
     vpf::stdio::portable::same_stream, vpf::stdio::portable::tell,
     vpf::stdio::portable::read_ahead, vpf::stdio::portable::consume},
#if defined(__GLIBC__)
    {"glibc", vpf::stdio::glibc::read_items, vpf::stdio::glibc::write_items,
     vpf::stdio::glibc::read_char, vpf::stdio::glibc::at_end, vpf::stdio::glibc::failed,
     vpf::stdio::glibc::same_stream, vpf::stdio::glibc::tell, vpf::stdio::glibc::read_ahead,
     vpf::stdio::glibc::consume},
#endif
};

fixture::byte_string counting_bytes(size_t n) {
    fixture::byte_string bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    return bytes;
}

// A stream on the file with a buffer of 16 bytes, so that reads of a few
// bytes meet every state of it: held whole, split by a refill, cut by the
// end of the file.
FILE *small_buffered(const std::string &path, char (&buffer)[16]) {
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    return file;
}

// A file of 100 bytes to read.
class StreamCalls : public ::testing::TestWithParam<stream_calls> {
protected:
    void SetUp() override { fixture::write_file(path_, counting_bytes(100)); }

    fixture::temp_dir dir_;
    const std::string path_ = dir_.file("bytes");
};

// Each read must leave what fread leaves: the bytes stored (those of a
// last, partial item included), the whole items counted, the indicators.
TEST_P(StreamCalls, ReadsAsFreadDoesThroughRefillsAndTheEnd) {
    const stream_calls &calls = GetParam();
    char tested_buffer[16];
    char reference_buffer[16];
    FILE *tested = small_buffered(path_, tested_buffer);
    FILE *reference = small_buffered(path_, reference_buffer);
    ASSERT_NE(tested, nullptr);
    ASSERT_NE(reference, nullptr);

    struct step {
        size_t size, count;  // size 0: one character
    };
    const step steps[] = {{1, 3},  {4, 2}, {0, 1}, {4, 4},  {5, 0}, {0, 1}, {8, 3},
                          {13, 1}, {2, 9}, {0, 1}, {7, 20}, {4, 1}, {0, 1}};
    for (const step &s : steps) {
        const std::string where = std::string(calls.name) + " after " + std::to_string(s.size) +
                                  "x" + std::to_string(s.count);
        if (s.size == 0) {
            EXPECT_EQ(calls.read_char(tested), std::getc(reference)) << where;
        } else {
            std::vector<unsigned char> got(s.size * s.count + 1, 0xAA);
            std::vector<unsigned char> want(got);
            EXPECT_EQ(calls.read_items(got.data(), s.size, s.count, tested),
                      std::fread(want.data(), s.size, s.count, reference))
                << where;
            EXPECT_EQ(got, want) << where;
        }
        EXPECT_EQ(calls.at_end(tested), std::feof(reference) != 0) << where;
        EXPECT_EQ(calls.failed(tested), std::feof(reference) != 0 || std::ferror(reference) != 0)
            << where;
        EXPECT_EQ(std::ftell(tested), std::ftell(reference)) << where;
        EXPECT_EQ(calls.tell(tested), std::ftell(reference)) << where;
    }
    EXPECT_TRUE(calls.at_end(tested));
    std::fclose(tested);
    std::fclose(reference);
}

// The position after seeks within and beyond the buffer, an ungetc and a
// write; and the bytes read ahead are the file's from the position on.
TEST_P(StreamCalls, TellsThePositionAndShowsTheBytesReadAheadAsTheyAre) {
    const stream_calls &calls = GetParam();
    char buffer[16];
    FILE *file = small_buffered(path_, buffer);
    ASSERT_NE(file, nullptr);
    const fixture::byte_string bytes = counting_bytes(100);
    EXPECT_EQ(calls.tell(file), 0);
    for (const long offset : {3L, 10L, 2L, 60L, 59L, 100L, 0L}) {
        ASSERT_EQ(std::fseek(file, offset, SEEK_SET), 0);
        EXPECT_EQ(calls.tell(file), offset);
        (void)std::getc(file);
        EXPECT_EQ(calls.tell(file), std::ftell(file)) << offset;
        const std::span<const unsigned char> ahead = calls.read_ahead(file);
        const auto here = size_t(std::ftell(file));
        EXPECT_TRUE(std::equal(ahead.begin(), ahead.end(), bytes.begin() + long(here))) << offset;
        if (!ahead.empty()) {
            calls.consume(file, 1);
            EXPECT_EQ(std::ftell(file), long(here) + 1) << offset;
        }
    }
    ASSERT_EQ(std::fseek(file, 20, SEEK_SET), 0);
    ASSERT_EQ(std::ungetc('x', file), 'x');
    EXPECT_EQ(calls.tell(file), 19);
    std::fclose(file);

    FILE *written = std::tmpfile();
    ASSERT_NE(written, nullptr);
    std::fputs("twelve bytes", written);
    EXPECT_EQ(calls.tell(written), 12);
    EXPECT_TRUE(calls.read_ahead(written).empty());
    std::fclose(written);
}

TEST_P(StreamCalls, WritesWhatItIsGiven) {
    const stream_calls &calls = GetParam();
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const fixture::byte_string bytes = counting_bytes(40);
    EXPECT_EQ(calls.write_items(bytes.data(), 4, 10, file), 10u);
    EXPECT_EQ(calls.write_items(bytes.data(), 1, 0, file), 0u);
    std::rewind(file);
    fixture::byte_string back(40);
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), file), back.size());
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(calls.failed(file));
    std::fclose(file);
}

// The registry's check that an entry still belongs to the stream at its
// address.
TEST_P(StreamCalls, TellsTheStreamGivenABufferFromAnother) {
    const stream_calls &calls = GetParam();
    char buffer[16];
    FILE *given = small_buffered(path_, buffer);
    FILE *other = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(given, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(calls.same_stream(given, buffer, fileno(given)));
    EXPECT_EQ(calls.read_char(given), 1);
    EXPECT_TRUE(calls.same_stream(given, buffer, fileno(given)));
    EXPECT_FALSE(calls.same_stream(other, buffer, fileno(given)));
    std::fclose(other);
    std::fclose(given);
}

INSTANTIATE_TEST_SUITE_P(BothForms, StreamCalls, ::testing::ValuesIn(forms),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the registry ----------------------------------------------------------

class TableStreams : public ::testing::Test {
protected:
    void TearDown() override { vpf::platform::testing::fail_allocation(0); }

    std::string file_of(const char *name, size_t size) const {
        std::string path = dir_.file(name);
        fixture::write_file(path, counting_bytes(size));
        return path;
    }

    fixture::temp_dir dir_;
};

TEST_F(TableStreams, AnyNumberOfStreamsGetTheirBufferAndLength) {
    const std::string path = file_of("t", 1000);
    std::vector<FILE *> files;
    files.reserve(40);
    for (int i = 0; i < 40; ++i) files.push_back(streams::open(path.c_str(), "rb"));
    for (FILE *file : files) {
        ASSERT_NE(file, nullptr);
        const streams::stream stream = streams::find(file);
        EXPECT_TRUE(stream.held());
        EXPECT_EQ(stream.length(), 1000);
    }
    for (FILE *file : files) streams::close(file);
}

// A stream closed with fclose leaves its entry behind; the stream that
// next gets its address must not inherit its length.  Whether an address
// is given out again is the allocator's choice, so the case is made until
// it is.
TEST_F(TableStreams, AStreamClosedBehindTheRegistrysBackLeavesNothingToItsSuccessor) {
    const std::string small = file_of("small", 10);
    const std::string large = file_of("large", 5000);
    bool reused = false;
    for (int attempt = 0; attempt < 8 && !reused; ++attempt) {
        FILE *closed_behind = streams::open(small.c_str(), "rb");
        ASSERT_NE(closed_behind, nullptr);
        std::fclose(closed_behind);
        FILE *opened = streams::open(large.c_str(), "rb");
        ASSERT_NE(opened, nullptr);
        reused = opened == closed_behind;
        EXPECT_EQ(streams::find(opened).length(), 5000);
        EXPECT_TRUE(streams::find(opened).held());
        streams::close(opened);

        closed_behind = streams::open(small.c_str(), "rb");
        std::fclose(closed_behind);
        FILE *plain = std::fopen(large.c_str(), "rb");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(streams::find(plain).length(), 5000);
        EXPECT_FALSE(streams::find(plain).held());
        std::fclose(plain);
    }
    if (!reused) GTEST_SKIP() << "no stream address was given out twice";
}

TEST_F(TableStreams, WithoutMemoryForItsEntryAStreamWorksWithoutOne) {
    const std::string path = file_of("t", 3000);
    vpf::platform::testing::fail_allocation(1);
    FILE *file = streams::open(path.c_str(), "rb");
    vpf::platform::testing::fail_allocation(0);
    ASSERT_NE(file, nullptr);
    const streams::stream stream = streams::find(file);
    EXPECT_FALSE(stream.held());
    EXPECT_EQ(stream.length(), 3000);
    EXPECT_EQ(stream.seek_to(2999), 0);
    EXPECT_EQ(std::getc(file), int(counting_bytes(3000)[2999]));
    streams::close(file);
}

// Forward moves within reach are read over instead of sought; every move
// must end where fseek would, with the indicators cleared.
TEST_F(TableStreams, SeeksEndWhereFseekWouldWhicheverWayTheyGo) {
    const fixture::byte_string bytes = counting_bytes(4000);
    const std::string path = file_of("t", bytes.size());
    for (const char *mode : {"rb", "rb+"}) {
        FILE *file = streams::open(path.c_str(), mode);
        ASSERT_NE(file, nullptr);
        const streams::stream stream = streams::find(file);
        for (int64_t offset : {0, 0, 1, 100, 612, 613, 1200, 1100, 3999, 3000, 3511}) {
            ASSERT_EQ(stream.seek_to(offset), 0) << mode << " " << offset;
            EXPECT_EQ(std::ftell(file), offset) << mode;
            EXPECT_EQ(std::getc(file), int(bytes[size_t(offset)])) << mode << " " << offset;
        }
        // From the end of the file, whose indicator the seek clears.
        while (std::getc(file) != EOF) {
        }
        ASSERT_EQ(stream.seek_to(10), 0);
        EXPECT_FALSE(vpf::stdio::failed(file));
        EXPECT_EQ(std::getc(file), int(bytes[10]));
        streams::close(file);
    }
}

// What a host sees of the case above: a table's stream closed with fclose,
// then a longer table opened.
TEST_F(TableStreams, ATableOpenedAfterAStreamWasClosedBehindTheLibraryReadsWhole) {
    const std::string header = "L;t;-;ID=I,1,P,Id,:;";
    fixture::bytes small = fixture::table_start(header);
    small.i32(1);
    fixture::bytes large = fixture::table_start(header);
    for (int32_t id = 1; id <= 50; ++id) large.i32(id);
    fixture::write_file(dir_.file("small"), small.data());
    fixture::write_file(dir_.file("large"), large.data());

    table_desc first = vpf_open_table(dir_.file("small").c_str(), storage_file, "rb", nullptr);
    ASSERT_EQ(first.is_open, 1);
    std::fclose(first.table_file);
    first.table_file = nullptr;
    close_table(&first);

    table_desc second = vpf_open_table(dir_.file("large").c_str(), storage_file, "rb", nullptr);
    ASSERT_EQ(second.row_count, 50);
    for (int32_t n = 1; n <= 50; ++n) {
        table_row row = fetch_row(n, second);
        ASSERT_NE(row, nullptr) << n;
        int32_t id = 0;
        int32_t count = 0;
        extract_field(0, row, second, &id, &count);
        EXPECT_EQ(id, n);
        release_row(row, second);
    }
    close_table(&second);
}

}  // namespace
