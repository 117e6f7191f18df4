// VpfRead and VpfWrite in both byte orders, the byte reversal routines and
// the NaN null values.  Stored bytes are built by hand; memory images are the
// same values laid out in the machine's own order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "internal.h"

namespace {

using fixture::byte_string;

// False on a little-endian machine. The memory images and the stored order for a given flag are
// both derived from it, so the case table holds on either kind of machine.
constexpr bool native_msb = std::endian::native == std::endian::big;

// The stored order that byte_swap_active = flag stands for on this machine.
constexpr bool stored_msb_for(int16_t flag) { return (flag != 0) != native_msb; }

// The process-wide settings these tests change, put back after each test.
class ElementIo : public ::testing::Test {
protected:
    // Google Test runs this even when a fatal assertion cut the test short, so a changed flag or a
    // redirected message stream does not reach the next test.
    void TearDown() override {
        byte_swap_active = saved_swap_;
        error_stream = saved_errors_;
    }

    // A file holding exactly these bytes, open for reading.
    FILE *stored(const byte_string &content) {
        // A loop reuses the one name "stored": its content is replaced on each call, while streams
        // opened earlier stay in files_ until the fixture is destroyed.
        fixture::write_file(dir_.path() / "stored", content);
        return open("stored", "rb");
    }
    // An empty file open for writing; written() gives its bytes after close.
    FILE *for_writing() { return open("written", "wb"); }
    // Closing comes first because stdio may still hold the last bytes in its buffer. The stream
    // then leaves files_, or the destructor would close it a second time; the caller must not use
    // it again.
    byte_string written(FILE *file) {
        std::fclose(file);
        std::erase(files_, file);
        return fixture::read_file(dir_.path() / "written");
    }

    // Closes the read streams and any output that written() did not take. The destructor body runs
    // before the members are destroyed, so no listed stream is still open when dir_ goes away.
    ~ElementIo() override {
        for (FILE *file : files_) std::fclose(file);
    }

private:
    // Only a successful open is recorded, so files_ holds no null pointer for fclose.
    FILE *open(const char *name, const char *mode) {
        FILE *file = std::fopen(dir_.file(name).c_str(), mode);
        if (file != nullptr) files_.push_back(file);
        return file;
    }

    // Read while the fixture is constructed, which Google Test does anew for each test, so this is
    // the setting from before the test body touched it.
    int16_t saved_swap_ = byte_swap_active;
    FILE *saved_errors_ = error_stream;
    fixture::temp_dir dir_;
    std::vector<FILE *> files_;
};

// Three elements of one code: the builder appends them in the order of the
// bytes it is given, so it yields both the stored and the memory form.
struct element_case {
    const char *name;
    int type;
    // Takes the builder and not a finished byte string, since one lambda has to serve both byte
    // orders.
    void (*three)(fixture::bytes &);
    // Results for a run of three, with byte_swap_active clear and set.
    int32_t read_result[2];
    // Indexed by the flag itself. 3 is the count of a run moved as one block; 1 is the result of
    // the last element when they are moved one at a time.
    int32_t write_result[2];
};

// Char and date hold text with nothing to reverse, so they give 3 throughout. Without swapping,
// writes give 3 for all codes, but reads do so only for char, long, date and coord_2f; the rest
// read one by one and give 1. The result is therefore no reliable element count, and a change of
// path in VpfRead or VpfWrite shows up here.
const element_case element_cases[] = {
    {"char", elem_char, [](fixture::bytes &b) { b.text("aZ\x01"); }, {3, 3}, {3, 3}},
    {"short",
     elem_short,
     [](fixture::bytes &b) { b.i16(0x0102).i16(-3).i16(-32767); },
     {1, 1},
     {3, 1}},
    {"long",
     elem_long,
     [](fixture::bytes &b) { b.i32(258).i32(-2147483647).i32(0x01020304); },
     {3, 1},
     {3, 1}},
    {"float",
     elem_float,
     [](fixture::bytes &b) { b.f32(1.0f).f32(-2.5f).f32(1e30f); },
     {1, 1},
     {3, 1}},
    {"double",
     elem_double,
     [](fixture::bytes &b) { b.f64(1.0 / 3).f64(-1e300).f64(2.0); },
     {1, 1},
     {3, 1}},
    {"date",
     elem_date,
     [](fixture::bytes &b) {
         // Each date is exactly 20 characters, blanks included, so the run is 60 bytes and
         // identical in both orders.
         b.text("19991231235959.00   ").text("20000101000000+0100 ").text("2001 02 03 04 05 06 ");
     },
     {3, 3},
     {3, 3}},
    {"coord_2f",
     elem_coord_2f,
     [](fixture::bytes &b) { b.f32(1.0f).f32(2.0f).f32(-3.5f).f32(4.25f).f32(0.1f).f32(1e-30f); },
     {3, 1},
     {3, 1}},
    {"coord_3f",
     elem_coord_3f,
     [](fixture::bytes &b) {
         // Nine floats make three points. The reversal works on each 4-byte component; turning
         // round a whole 12-byte point would also exchange its first and third coordinates.
         for (float v : {1.0f, 2.0f, 3.0f, -4.0f, 5.5f, 6.0f, 7.0f, 8.0f, -9.75f}) b.f32(v);
     },
     {1, 1},
     {3, 1}},
    {"coord_2d",
     elem_coord_2d,
     [](fixture::bytes &b) {
         // Six doubles make three points of 16 bytes, reversed eight bytes at a time.
         for (double v : {1.0, 2.0, -3.5, 4.25, 1e-300, 6.0}) b.f64(v);
     },
     {1, 1},
     {3, 1}},
    {"coord_3d",
     elem_coord_3d,
     [](fixture::bytes &b) {
         for (double v : {1.0, 2.0, 3.0, -4.0, 5.5, 6.0, 7.0, 8.0, -9.75}) b.f64(v);
     },
     {1, 1},
     {3, 1}},
};

// For the long case, msb_first gives a run starting 00 00 01 02 for 258; otherwise it starts 02 01
// 00 00.
byte_string three_of(const element_case &c, bool msb_first) {
    fixture::bytes b(msb_first);
    c.three(b);
    return b.data();
}

// The assertions sit inside nested loops, so without this text a failure would not tell which code
// and flag it belongs to.
std::string trace(const element_case &c, int16_t flag) {
    return std::string(c.name) + (flag ? ", swapping" : ", not swapping");
}

TEST_F(ElementIo, reads_every_code_into_the_machines_order) {
    for (const element_case &c : element_cases) {
        for (int16_t flag : {int16_t(0), int16_t(1)}) {
            SCOPED_TRACE(trace(c, flag));
            // On a little-endian machine flag 1 yields a file with the most significant byte
            // first, and flag 0 one in the machine's own order.
            const byte_string file_bytes = three_of(c, stored_msb_for(flag));
            FILE *file = stored(file_bytes);
            byte_swap_active = flag;
            // The filler makes bytes that VpfRead failed to store stand out from the expected
            // image.
            byte_string buffer(file_bytes.size(), 0xEE);

            EXPECT_EQ(VpfRead(buffer.data(), c.type, 3, file), c.read_result[flag]);
            EXPECT_EQ(buffer, three_of(c, native_msb));
            // The position shows that the whole run was consumed even where the result is 1: three
            // swapped longs return 1 and leave the file at 12.
            EXPECT_EQ(std::ftell(file), long(file_bytes.size()));
        }
    }
}

TEST_F(ElementIo, writes_every_code_in_the_stored_order_and_keeps_the_callers_buffer) {
    for (const element_case &c : element_cases) {
        for (int16_t flag : {int16_t(0), int16_t(1)}) {
            SCOPED_TRACE(trace(c, flag));
            const byte_string memory = three_of(c, native_msb);
            // A second copy, so that the comparison after the write reveals any swapping done in
            // place in the caller's memory.
            byte_string buffer = memory;
            FILE *file = for_writing();
            byte_swap_active = flag;

            EXPECT_EQ(VpfWrite(buffer.data(), c.type, 3, file), c.write_result[flag]);
            EXPECT_EQ(written(file), three_of(c, stored_msb_for(flag)));
            EXPECT_EQ(buffer, memory);
        }
    }
}

TEST_F(ElementIo, a_single_element_reads_and_writes_as_one) {
    for (const element_case &c : element_cases) {
        for (int16_t flag : {int16_t(0), int16_t(1)}) {
            SCOPED_TRACE(trace(c, flag));
            // The file holds three elements though one is asked for, so the count and not the end
            // of the file has to stop the read.
            const byte_string stored_three = three_of(c, stored_msb_for(flag));
            const size_t width = size_t(vpf::layout_of(c.type).width);
            byte_swap_active = flag;
            byte_string buffer(width);
            EXPECT_EQ(VpfRead(buffer.data(), c.type, 1, stored(stored_three)), 1);

            // The element just read goes out again under the same flag. Both directions must agree
            // for the first width bytes to come back unchanged.
            FILE *file = for_writing();
            EXPECT_EQ(VpfWrite(buffer.data(), c.type, 1, file), 1);
            EXPECT_EQ(written(file),
                      byte_string(stored_three.begin(), stored_three.begin() + long(width)));
        }
    }
}

// The examples of the format, as literal bytes.
TEST_F(ElementIo, stored_byte_order_examples) {
    // 258 is 1 * 256 + 2, hence the last two bytes 01 and 02.
    const byte_string msb_258 = {0x00, 0x00, 0x01, 0x02};
    int32_t value = 0;

    byte_swap_active = vpf::swap_flag_for(1);
    EXPECT_EQ(VpfRead(&value, elem_long, 1, stored(msb_258)), 1);
    EXPECT_EQ(value, 258);

    // The same four bytes taken least significant first are 0x02010000, which is 33619968.
    byte_swap_active = vpf::swap_flag_for(0);
    EXPECT_EQ(VpfRead(&value, elem_long, 1, stored(msb_258)), 1);
    EXPECT_EQ(value, 2 * (1 << 24) + 1 * (1 << 16));

    byte_swap_active = vpf::swap_flag_for(1);
    value = 258;
    FILE *file = for_writing();
    VpfWrite(&value, elem_long, 1, file);
    EXPECT_EQ(written(file), msb_258);

    // Written under the flag set above. 1.0f is 3F800000 and 2.0f is 40000000: bytes turn round
    // within a coordinate, but x still precedes y.
    const coord_2f point = {1.0f, 2.0f};
    file = for_writing();
    VpfWrite(&point, elem_coord_2f, 1, file);
    EXPECT_EQ(written(file), (byte_string{0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}));
}

TEST_F(ElementIo, rejects_codes_outside_the_table_with_a_message) {
    const byte_string content(64, 0x11);
    // 7 is a gap between valid codes, while 12 and -1 lie beyond either end, so a plain range
    // check would not be enough.
    for (int code : {7, 12, -1}) {
        SCOPED_TRACE(code);
        for (int16_t flag : {int16_t(0), int16_t(1)}) {
            byte_swap_active = flag;
            // Created anew for each flag, so the expected text is one read message and one write
            // message. error_stream has to be pointed at the new stream each time round.
            fixture::captured_stream errors;
            error_stream = errors.get();
            byte_string buffer(64, 0xEE);

            FILE *in = stored(content);
            EXPECT_EQ(VpfRead(buffer.data(), code, 2, in), 0);
            // Position 0 and the intact filler show that the code is refused before any byte
            // moves.
            EXPECT_EQ(std::ftell(in), 0L);
            EXPECT_EQ(buffer, byte_string(64, 0xEE));

            FILE *out = for_writing();
            EXPECT_EQ(VpfWrite(buffer.data(), code, 2, out), 0);
            EXPECT_EQ(written(out), byte_string());

            const std::string number = std::to_string(code);
            // The newline leads the message and none follows it, so consecutive messages join
            // without a gap.
            std::string expected = "\nVpfRead: error on data type < " + number + " >";
            expected += "\nVpfWrite: error on data type < " + number + " >";
            EXPECT_EQ(errors.text(), expected);
        }
    }
}

TEST_F(ElementIo, messages_go_to_standard_error_while_error_stream_is_unset) {
    error_stream = nullptr;
    char buffer[8] = {};
    ::testing::internal::CaptureStderr();
    VpfRead(buffer, 7, 1, stored({1, 2}));
    VpfWrite(buffer, 12, 1, for_writing());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\nVpfRead: error on data type < 7 >\nVpfWrite: error on data type < 12 >");
}

TEST_F(ElementIo, a_count_of_zero_or_less_and_the_null_code_transfer_nothing) {
    fixture::captured_stream errors;
    error_stream = errors.get();
    // Enough bytes for one element of the widest code, so a result of 0 cannot come from an empty
    // file.
    const byte_string content(64, 0x11);
    for (int type = elem_null; type <= elem_coord_3d; ++type) {
        // 7 would be refused with a message, and this test ends by requiring that none was
        // written.
        if (type == 7) continue;
        // The third count is 4 for the null code, which must move nothing even when asked for
        // elements; for the other types it just repeats 0.
        for (int32_t count : {0, -1, type == elem_null ? 4 : 0}) {
            for (int16_t flag : {int16_t(0), int16_t(1)}) {
                SCOPED_TRACE("type " + std::to_string(type) + ", count " + std::to_string(count));
                byte_swap_active = flag;
                byte_string buffer(64, 0xEE);

                FILE *in = stored(content);
                EXPECT_EQ(VpfRead(buffer.data(), type, count, in), 0);
                EXPECT_EQ(std::ftell(in), 0L);
                EXPECT_EQ(buffer, byte_string(64, 0xEE));

                FILE *out = for_writing();
                EXPECT_EQ(VpfWrite(buffer.data(), type, count, out), 0);
                EXPECT_EQ(written(out), byte_string());
            }
        }
    }
    EXPECT_EQ(errors.text(), "");
}

// A run of three asked for from a file that ends early: block reads report
// the whole elements that arrived and leave the rest of the buffer alone;
// element-at-a-time reads report that the last element failed.
TEST_F(ElementIo, short_reads_at_end_of_file) {
    struct short_read {
        int type;
        int16_t flag;
        size_t whole;    // elements present in the file
        size_t partial;  // bytes of one more element
        int32_t result;
        // True where the run is read in one call; it decides whether the tail of the buffer can be
        // checked.
        bool block;
    };
    // The swapped date case has 20 + 7 = 27 bytes and gives 1, its whole elements. The swapped
    // long case has two whole values and still gives 0, because the third, last read failed.
    const short_read cases[] = {
        {elem_char, 1, 2, 0, 2, true},      {elem_date, 1, 1, 7, 1, true},
        {elem_long, 0, 2, 1, 2, true},      {elem_coord_2f, 0, 2, 0, 2, true},
        {elem_long, 1, 2, 0, 0, false},     {elem_short, 0, 2, 1, 0, false},
        {elem_double, 1, 2, 5, 0, false},   {elem_coord_3d, 0, 0, 0, 0, false},
        {elem_coord_2f, 1, 1, 4, 0, false},
    };
    for (const short_read &r : cases) {
        // The result of the search is dereferenced without a check, so a type added to the cases
        // above must also have an entry in element_cases.
        const element_case &c =
            *std::find_if(std::begin(element_cases), std::end(element_cases),
                          [&](const element_case &e) { return e.type == r.type; });
        SCOPED_TRACE(trace(c, r.flag) + ", " + std::to_string(r.whole) + " whole elements");
        const size_t width = size_t(vpf::layout_of(r.type).width);
        const byte_string all = three_of(c, stored_msb_for(r.flag));
        FILE *file =
            stored(byte_string(all.begin(), all.begin() + long(r.whole * width + r.partial)));
        byte_swap_active = r.flag;
        byte_string buffer(3 * width, 0xEE);

        EXPECT_EQ(VpfRead(buffer.data(), r.type, 3, file), r.result);
        const byte_string memory = three_of(c, native_msb);
        const long arrived = long(r.whole * width);
        // Whole elements must be in the machine's order even where the result is 0: a failed last
        // element does not undo those before it.
        EXPECT_EQ(byte_string(buffer.begin(), buffer.begin() + arrived),
                  byte_string(memory.begin(), memory.begin() + arrived));
        if (r.block) {
            // A block read may leave the bytes of a partial element in the buffer, so the filler
            // is checked after them. For the date case that is from byte 27 to 60.
            const long touched = long(r.whole * width + r.partial);
            EXPECT_EQ(byte_string(buffer.begin() + touched, buffer.end()),
                      byte_string(buffer.size() - size_t(touched), 0xEE));
        }
    }
}

TEST(ByteReversal, reverses_into_the_destination) {
    const unsigned char from[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char to[8];

    // Cleared so that a routine writing beyond its own width would show in the remaining bytes;
    // reverse8 needs no such reset, as it fills all eight.
    std::memset(to, 0, sizeof to);
    reverse2(from, to);
    EXPECT_EQ(byte_string(to, to + 8), (byte_string{2, 1, 0, 0, 0, 0, 0, 0}));

    std::memset(to, 0, sizeof to);
    reverse4(from, to);
    EXPECT_EQ(byte_string(to, to + 8), (byte_string{4, 3, 2, 1, 0, 0, 0, 0}));

    reverse8(from, to);
    EXPECT_EQ(byte_string(to, to + 8), (byte_string{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(NullValues, null_double_and_its_float_have_all_fraction_bits_set) {
    // Compared as bits because a NaN is not equal even to itself.
    EXPECT_EQ(std::bit_cast<uint64_t>(null_nan_value()), UINT64_C(0x7FFFFFFFFFFFFFFF));
    EXPECT_EQ(std::bit_cast<uint64_t>(null_double), UINT64_C(0x7FFFFFFFFFFFFFFF));
    // Narrowing keeps the upper 23 of the 52 fraction bits. All of them are ones, so the null
    // double becomes exactly the null float.
    const float narrowed = static_cast<float>(null_nan_value());
    EXPECT_EQ(std::bit_cast<uint32_t>(narrowed), 0x7FFFFFFFu);
    EXPECT_EQ(float_is_null(narrowed), 1);
}

// Only the one bit pattern is null: other NaNs are data, and so is every
// value that compares equal to nothing or to everything.
TEST(NullValues, tests_compare_bytes_not_values) {
    // Beside the null itself: the usual quiet NaN, the null with its sign bit set, infinity, the
    // null with its lowest bit clear, and zero.
    const struct {
        uint32_t bits;
        int null;
    } floats[] = {
        {0x7FFFFFFFu, 1}, {0x7FC00000u, 0}, {0xFFFFFFFFu, 0},
        {0x7F800000u, 0}, {0x7FFFFFFEu, 0}, {0x00000000u, 0},
    };
    for (const auto &f : floats) {
        SCOPED_TRACE(f.bits);
        EXPECT_EQ(float_is_null(std::bit_cast<float>(f.bits)), f.null);
    }
    // 0x7FFFFFFFE0000000 is the null float widened: 23 ones followed by 29 zeros in the fraction.
    // A null float converted to double is therefore not a null double.
    const struct {
        uint64_t bits;
        int null;
    } doubles[] = {
        {UINT64_C(0x7FFFFFFFFFFFFFFF), 1}, {UINT64_C(0x7FF8000000000000), 0},
        {UINT64_C(0xFFFFFFFFFFFFFFFF), 0}, {UINT64_C(0x7FFFFFFFFFFFFFFE), 0},
        {UINT64_C(0x7FFFFFFFE0000000), 0}, {UINT64_C(0x0000000000000000), 0},
    };
    for (const auto &d : doubles) {
        SCOPED_TRACE(d.bits);
        EXPECT_EQ(double_is_null(std::bit_cast<double>(d.bits)), d.null);
    }
}

}  // namespace
