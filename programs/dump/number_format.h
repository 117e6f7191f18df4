// Exact "%ld" and "%f" conversions, written straight into a buffer: pure
// functions of their value, with no state and no output of their own.
//
// Dumps of large tables are almost all number formatting, so the numbers
// never pass through printf.  What comes out is byte for byte what printf
// gives for "%ld" of a 32-bit integer and "%f" of a float widened to double.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dump {

// Room any one conversion may touch: "-2147483648", and "%f" of -FLT_MAX
// (39 integer digits, the point and six decimals) with one byte to spare.
inline constexpr size_t long_room = 11;
inline constexpr size_t fixed_room = 48;

namespace detail {

inline constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

// "000" to "999", four bytes apart, so that each loads as one word.
inline constexpr std::array<char, 4000> digit_triples = [] {
    std::array<char, 4000> triples{};
    for (size_t i = 0; i < 1000; ++i) {
        triples[4 * i] = char('0' + i / 100);
        triples[4 * i + 1] = char('0' + i / 10 % 10);
        triples[4 * i + 2] = char('0' + i % 10);
    }
    return triples;
}();

inline constexpr bool little_endian = std::endian::native == std::endian::little;

inline void put_pair(char *at, unsigned value) {
    std::memcpy(at, &digit_pairs[2 * size_t(value)], 2);
}

inline uint64_t triple_word(uint32_t value) {
    uint32_t word;
    std::memcpy(&word, &digit_triples[4 * size_t(value)], 4);
    return word;
}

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

// 1 to 3 digits, the common whole part of a coordinate.  Stored as one
// word with the leading zeros shifted out, so the length costs no branch;
// the fourth byte is overwritten by what follows.
inline char *put_below_thousand(char *out, uint32_t value) {
    const int skip = int(value < 100) + int(value < 10);
    if constexpr (little_endian) {
        const auto shown = uint32_t(triple_word(value) >> (8 * skip));
        std::memcpy(out, &shown, 4);
    } else {
        std::memcpy(out, &digit_triples[4 * size_t(value) + size_t(skip)], size_t(3 - skip));
    }
    return out + 3 - skip;
}

// The point and six decimals of a value below 10^6, in one 8-byte store
// whose last byte is overwritten by what follows.
inline char *put_decimals(char *out, uint32_t millionths) {
    const uint32_t high = millionths / 1000;
    const uint32_t low = millionths % 1000;
    if constexpr (little_endian) {
        const uint64_t word = uint64_t('.') | triple_word(high) << 8 | triple_word(low) << 32;
        std::memcpy(out, &word, 8);
    } else {
        out[0] = '.';
        std::memcpy(out + 1, &digit_triples[4 * size_t(high)], 3);
        std::memcpy(out + 4, &digit_triples[4 * size_t(low)], 3);
    }
    return out + 7;
}

inline char *put_text(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A float has 24 significant bits and 10^6 needs 14 more, so a float
// times 10^6 is exact in a double.  Below 2^43 (these float bits) the
// rounded product also fits a signed 64-bit integer; the bound catches
// NaN and the infinities too.
inline constexpr uint32_t below_two_to_43 = 0x55000000u;

// Rounds an exact non-negative product below 2^63 to an integer, half to
// even, in the rounding mode in force: to nearest, which printf follows
// too.
inline uint64_t round_half_even(double product) {
#if defined(__SSE2__)
    return uint64_t(_mm_cvtsd_si64(_mm_set_sd(product)));
#else
    // A double of 2^52 or more keeps no fraction bits, so adding 2^52
    // leaves the rounding to the addition; larger products are integers.
    constexpr double two_to_52 = 4503599627370496.0;
    if (product >= two_to_52) return uint64_t(product);
    return uint64_t((product + two_to_52) - two_to_52);
#endif
}

// Below 1000 (these float bits) the rounded product stays below 10^9:
// the whole part has 1 to 3 digits, and 32-bit arithmetic does.
inline constexpr uint32_t below_thousand = 0x447A0000u;

inline char *put_small_fixed(char *out, uint64_t product) {
    const auto millionths = uint32_t(product);
    const uint32_t whole = millionths / 1000000;
    out = put_below_thousand(out, whole);
    return put_decimals(out, millionths - whole * 1000000);
}

// Kept out of line, so that the common case stays short.
#if defined(__GNUC__)
#define DUMP_OUT_OF_LINE [[gnu::noinline]]
#else
#define DUMP_OUT_OF_LINE
#endif

DUMP_OUT_OF_LINE inline char *put_large_fixed(char *out, uint64_t millionths) {
    const uint64_t whole = millionths / 1000000;
    out = put_unsigned(out, whole);
    return put_decimals(out, uint32_t(millionths - whole * 1000000));
}

// NaN, the infinities and magnitudes of 2^43 and more, which are rare.
DUMP_OUT_OF_LINE inline char *put_rare_fixed(char *out, uint32_t bits) {
    const bool negative = (bits >> 31) != 0;
    const uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
    if (magnitude_bits > 0x7F800000u) return put_text(out, negative ? "-nan" : "nan");
    if (magnitude_bits == 0x7F800000u) return put_text(out, negative ? "-inf" : "inf");
    if (negative) *out++ = '-';
    const double magnitude = std::bit_cast<float>(magnitude_bits);
    return std::to_chars(out, out + fixed_room - 1, magnitude, std::chars_format::fixed, 6).ptr;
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
// "-0.000000" included; returns the end of what was written.  May touch
// up to fixed_room bytes from out on, past the end it returns.
inline char *format_fixed(char *out, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
    if (magnitude_bits >= detail::below_two_to_43) return detail::put_rare_fixed(out, bits);
    // The sign is always stored, and kept only for negatives.
    *out = '-';
    out += bits >> 31;
    const double magnitude = std::bit_cast<float>(magnitude_bits);
    const uint64_t millionths = detail::round_half_even(magnitude * 1e6);
    if (magnitude_bits < detail::below_thousand) return detail::put_small_fixed(out, millionths);
    return detail::put_large_fixed(out, millionths);
}

}  // namespace dump
