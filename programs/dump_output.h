// Output shared by the dump programs: exact "%ld" and "%f" conversions
// written straight into one large buffer, which goes to standard output.
//
// Dumps of large tables are almost all number formatting, so the numbers
// never pass through printf.  What comes out is byte for byte what printf
// gives for "%ld" of a 32-bit integer and "%f" of a float widened to double.
#pragma once

#include <unistd.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "vpftable.h"

namespace dump {

// ---- number formatting --------------------------------------------------

// Room any one conversion may need: "-2147483648", and "%f" of -FLT_MAX
// (39 integer digits, the point and six decimals).
inline constexpr size_t long_room = 11;
inline constexpr size_t fixed_room = 48;

namespace detail {

inline constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

inline void put_pair(char *at, unsigned value) { std::memcpy(at, &digit_pairs[2 * value], 2); }

inline constexpr std::array<uint64_t, 20> powers_of_ten = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t &p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// At least one digit.  Setting the low bit never moves a value across a
// power of ten, and makes 0 count like 1.
inline int digit_count(uint64_t value) {
    value |= 1;
    // bit_width * log10(2), then one correction step against the powers.
    const int guess = (std::bit_width(value) * 1233) >> 12;
    return guess + 1 - (value < powers_of_ten[size_t(guess)] ? 1 : 0);
}

// Writes value's decimal digits backwards from end, two at a time.
inline void put_digits_before(char *end, uint64_t value) {
    while (value >= 100) {
        end -= 2;
        put_pair(end, unsigned(value % 100));
        value /= 100;
    }
    if (value >= 10) {
        put_pair(end - 2, unsigned(value));
    } else {
        end[-1] = char('0' + value);
    }
}

inline char *put_unsigned(char *out, uint64_t value) {
    char *end = out + digit_count(value);
    put_digits_before(end, value);
    return end;
}

// Six decimals of a value below 10^6, leading zeros kept.
inline char *put_six_digits(char *out, unsigned value) {
    put_pair(out, value / 10000);
    put_pair(out + 2, value / 100 % 100);
    put_pair(out + 4, value % 100);
    return out + 6;
}

inline char *put_text(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A float has 24 significant bits and 10^6 needs 14 more, so a float
// times 10^6 is exact in a double; below this bound the rounded product
// also fits the 64-bit integer the digits are cut from.
inline constexpr double fast_path_limit = 1e13;
inline constexpr double two_to_52 = 4503599627370496.0;

// Rounds an exact non-negative product to an integer, half to even, in
// the rounding mode in force (to nearest, which printf follows too): a
// double of 2^52 or more keeps no fraction bits, so adding 2^52 leaves the
// rounding to the addition.  Products that large are integers already.
inline uint64_t round_half_even(double product) {
    if (product >= two_to_52) return uint64_t(product);
    return uint64_t((product + two_to_52) - two_to_52);
}

}  // namespace detail

// "%ld" of a 32-bit integer; returns the end of what was written.
inline char *format_long(char *out, int32_t value) {
    uint32_t magnitude = uint32_t(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    return detail::put_unsigned(out, magnitude);
}

// "%f" of a float widened to double, as glibc prints it, "-nan" and
// "-0.000000" included; returns the end of what was written.
inline char *format_fixed(char *out, float value) {
    const double widened = value;
    const bool negative = std::signbit(widened);
    if (std::isnan(widened)) return detail::put_text(out, negative ? "-nan" : "nan");
    if (std::isinf(widened)) return detail::put_text(out, negative ? "-inf" : "inf");
    const double magnitude = std::fabs(widened);
    if (negative) *out++ = '-';
    if (magnitude >= detail::fast_path_limit) {
        return std::to_chars(out, out + fixed_room, magnitude, std::chars_format::fixed, 6).ptr;
    }
    const uint64_t millionths = detail::round_half_even(magnitude * 1e6);
    out = detail::put_unsigned(out, millionths / 1000000);
    *out++ = '.';
    return detail::put_six_digits(out, unsigned(millionths % 1000000));
}

// ---- standard output ------------------------------------------------------

// One large buffer in front of standard output.  The library also writes
// to standard output (the data-disc prompt, out-of-memory reports, closing
// messages), so the buffer is handed to the stream before every library
// call: sync() keeps the two in the order they were produced.
class output {
public:
    output() {
        // Fully buffered when not a terminal, so that the stream adds no
        // system call per line of its own.
        if (isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, capacity);
    }
    ~output() { sync(); }
    output(const output &) = delete;
    output &operator=(const output &) = delete;

    void text(std::string_view text) {
        if (text.size() > capacity) {
            sync();
            write_out(text.data(), text.size());
            return;
        }
        used_ = size_t(detail::put_text(room(text.size()), text) - buffer_);
    }

    void character(char c) {
        *room(1) = c;
        ++used_;
    }

    // "%ld" followed by tail.
    void number(int32_t value, std::string_view tail) {
        char *at = format_long(room(long_room + tail.size()), value);
        used_ = size_t(detail::put_text(at, tail) - buffer_);
    }

    // "%f %f \n"
    void coordinate(coord_2f point) {
        char *at = format_fixed(room(2 * fixed_room + 3), point.x);
        *at++ = ' ';
        at = format_fixed(at, point.y);
        at[0] = ' ';
        at[1] = '\n';
        used_ = size_t(at + 2 - buffer_);
    }

    void sync() {
        if (used_ != 0) write_out(buffer_, used_);
        used_ = 0;
    }

private:
    static constexpr size_t capacity = size_t(1) << 16;

    // The write position, with at least bytes of room behind it.
    char *room(size_t bytes) {
        if (capacity - used_ < bytes) sync();
        return buffer_ + used_;
    }

    static void write_out(const char *bytes, size_t size) {
#if defined(__GLIBC__)
        fwrite_unlocked(bytes, 1, size, stdout);
#else
        std::fwrite(bytes, 1, size, stdout);
#endif
    }

    size_t used_ = 0;
    char buffer_[capacity];
};

// ---- command line -----------------------------------------------------------

// The table's path: the first argument as it stands, or else one line of
// standard input of any length, without its line end.
inline std::string table_path(int argc, char **argv) {
    if (argc > 1) return argv[1];
    std::string path;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) path.push_back(char(c));
    if (!path.empty() && path.back() == '\r') path.pop_back();
    return path;
}

// --help and --version, each only as the sole argument: with anything
// after it, the first argument is a table path like any other.  Returns
// whether the option was answered.
inline bool answer_option(int argc, char **argv, const char *program, const char *usage) {
    if (argc != 2) return false;
    const std::string_view option = argv[1];
    if (option == "--help") {
        std::fputs(usage, stdout);
        return true;
    }
    if (option == "--version") {
        std::printf("%s (vpftable) %s\n", program, vpftable_version());
        return true;
    }
    return false;
}

}  // namespace dump

namespace dump {

// ---- the parts both dumps share ---------------------------------------------

// Column 0's integers, each followed by tail: the single value, or every
// element of the row's array.  The column definition decides which.
inline void print_ids(output &out, table_row row, const table_desc &table, std::string_view tail) {
    int32_t count = 0;
    out.sync();
    if (table.columns[0].element_count == 1) {
        int32_t id = 0;
        extract_field(0, row, table, &id, &count);
        out.number(id, tail);
        return;
    }
    auto *ids = static_cast<int32_t *>(extract_field(0, row, table, nullptr, &count));
    if (ids == nullptr) return;
    for (int32_t i = 0; i < count; ++i) out.number(ids[i], tail);
    std::free(ids);
}

inline bool is_id_column(const table_desc &table, int32_t c) {
    return c == 0 && table.columns[0].type_code == 'I';
}

}  // namespace dump
