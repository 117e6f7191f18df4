// "%f" of a float widened to double, as glibc's printf writes it, straight
// into a buffer: the fixed six-decimal form of tabcoords, whose output is
// printf's to the byte.  A float has 24 significant bits and 10^6 needs 14
// more, so a float times 10^6 is exact in a double, and rounding it to an
// integer gives the six decimals.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers/digits.h"
#include "numbers/layout.h"

namespace numbers::detail {

// Below 2^43 (these float bits) the rounded product also fits a signed
// 64-bit integer; the bound catches NaN and the infinities too.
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

// The sign, the whole part below 1000, the point and six decimals of a
// product below 10^9; writes up to 15 bytes, returns the end of what it
// wrote.
inline char *put_small_fixed(char *out, uint32_t sign, uint32_t millionths) {
    const auto whole = uint32_t((uint64_t(millionths) * 1125899907) >> 50);  // / 10^6
    return put_six_decimals(put_short_head(out, whole_entry(whole, sign)),
                            millionths - whole * 1000000);
}

// Whole parts of 1000 and more below 2^63 millionths.
NUMBERS_OUT_OF_LINE inline char *put_large_fixed(char *out, uint64_t millionths) {
    const uint64_t whole = millionths / 1000000;
    out = put_unsigned(out, whole);
    *out++ = '.';
    return put_six_decimals(out, uint32_t(millionths - whole * 1000000));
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
NUMBERS_OUT_OF_LINE inline char *put_rare_fixed(char *out, uint32_t bits) {
    const bool negative = (bits >> 31) != 0;
    const uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
    if (magnitude_bits > 0x7F800000u) return put_text(out, negative ? "-nan" : "nan");
    if (magnitude_bits == 0x7F800000u) return put_text(out, negative ? "-inf" : "inf");
    if (negative) *out++ = '-';
    return put_whole_float(out, magnitude_bits);
}

}  // namespace numbers::detail
