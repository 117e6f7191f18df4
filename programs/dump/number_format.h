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

inline constexpr bool little_endian = std::endian::native == std::endian::little;

inline void put_pair(char *at, unsigned value) {
    std::memcpy(at, &digit_pairs[2 * size_t(value)], 2);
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

// Each whole part below 1000 with its point ("d.", "dd." or "ddd.") in the
// low four bytes of a word, from the lowest byte on, and its length with
// the point in the high four: one load gives both.
inline constexpr std::array<uint64_t, 1000> whole_parts = [] {
    std::array<uint64_t, 1000> parts{};
    for (uint32_t whole = 0; whole < 1000; ++whole) {
        const uint32_t digits = whole < 10 ? 1 : whole < 100 ? 2 : 3;
        unsigned char text[4] = {};
        for (uint32_t i = 0, rest = whole; i < digits; ++i, rest /= 10)
            text[digits - 1 - i] = static_cast<unsigned char>('0' + rest % 10);
        text[digits] = '.';
        const uint32_t word = little_endian ? uint32_t(text[0]) | uint32_t(text[1]) << 8 |
                                                  uint32_t(text[2]) << 16 | uint32_t(text[3]) << 24
                                            : uint32_t(text[3]) | uint32_t(text[2]) << 8 |
                                                  uint32_t(text[1]) << 16 | uint32_t(text[0]) << 24;
        parts[whole] = uint64_t(digits + 1) << 32 | word;
    }
    return parts;
}();

// "000" to "999", each in the first three bytes of a word as it lies in
// memory.
inline constexpr std::array<uint32_t, 1000> digit_triples = [] {
    std::array<uint32_t, 1000> triples{};
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t d0 = '0' + i / 100, d1 = '0' + i / 10 % 10, d2 = '0' + i % 10;
        triples[i] = little_endian ? d0 | d1 << 8 | d2 << 16 : d0 << 24 | d1 << 16 | d2 << 8;
    }
    return triples;
}();

// Six decimals of a value below 10^6: two triples, the second stored over
// the fourth byte of the first.  Writes 7 bytes, returns the end of 6.
inline char *put_six_decimals(char *out, uint32_t value) {
    const auto upper = uint32_t((uint64_t(value) * 4294968) >> 32);  // value / 1000
    const uint32_t lower = value - upper * 1000;
    std::memcpy(out, &digit_triples[upper], 4);
    std::memcpy(out + 3, &digit_triples[lower], 4);
    return out + 6;
}

// The whole part below 1000, the point and six decimals of a product
// below 10^9; writes up to 11 bytes, returns the end of what it wrote.
inline char *put_small_fixed(char *out, uint32_t millionths) {
    const auto whole = uint32_t((uint64_t(millionths) * 1125899907) >> 50);  // / 10^6
    const uint64_t part = whole_parts[whole];
    const auto text = uint32_t(part);
    std::memcpy(out, &text, 4);
    return put_six_decimals(out + (part >> 32), millionths - whole * 1000000);
}

// Kept out of line, so that the common case stays short.
#if defined(__GNUC__)
#define DUMP_OUT_OF_LINE [[gnu::noinline]]
#else
#define DUMP_OUT_OF_LINE
#endif

// And the common case itself inline, where the compilers' measure of its
// size would call it.
#if defined(__GNUC__)
#define DUMP_INLINE [[gnu::always_inline]] inline
#else
#define DUMP_INLINE inline
#endif

inline char *put_decimals(char *out, uint32_t millionths) {
    *out++ = '.';
    return put_six_decimals(out, millionths);
}

// Whole parts of 1000 and more below 2^63 millionths.
DUMP_OUT_OF_LINE inline char *put_large_fixed(char *out, uint64_t millionths) {
    const uint64_t whole = millionths / 1000000;
    out = put_unsigned(out, whole);
    return put_decimals(out, uint32_t(millionths - whole * 1000000));
}

// The compilers' 128-bit integer, which the language itself lacks.
__extension__ typedef unsigned __int128 uint128;

// Magnitudes of 2^43 and more are whole numbers below 2^128: the
// significand shifted into place, its digits written from the last.
inline char *put_whole_float(char *out, uint32_t magnitude_bits) {
    const uint32_t exponent = magnitude_bits >> 23;  // biased; 150 means times 2^0
    const uint128 significand = (magnitude_bits & 0x7FFFFFu) | 0x800000u;
    uint128 value = significand << (exponent - 150);
    char digits[40];
    char *start = digits + sizeof digits;
    do {
        *--start = char('0' + unsigned(value % 10));
        value /= 10;
    } while (value != 0);
    const size_t length = size_t(digits + sizeof digits - start);
    std::memcpy(out, start, length);
    return put_text(out + length, ".000000");
}

// NaN, the infinities and magnitudes of 2^43 and more, which are rare.
DUMP_OUT_OF_LINE inline char *put_rare_fixed(char *out, uint32_t bits) {
    const bool negative = (bits >> 31) != 0;
    const uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
    if (magnitude_bits > 0x7F800000u) return put_text(out, negative ? "-nan" : "nan");
    if (magnitude_bits == 0x7F800000u) return put_text(out, negative ? "-inf" : "inf");
    if (negative) *out++ = '-';
    return put_whole_float(out, magnitude_bits);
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
    if (magnitude_bits >= detail::below_thousand) [[unlikely]] {
        if (magnitude_bits >= detail::below_two_to_43) return detail::put_rare_fixed(out, bits);
        *out = '-';
        out += bits >> 31;
        const double magnitude = std::bit_cast<float>(magnitude_bits);
        return detail::put_large_fixed(out, detail::round_half_even(magnitude * 1e6));
    }
    // The sign is always stored, and kept only for negatives.
    *out = '-';
    out += bits >> 31;
    const double magnitude = std::bit_cast<float>(magnitude_bits);
    return detail::put_small_fixed(out, uint32_t(detail::round_half_even(magnitude * 1e6)));
}

}  // namespace dump
