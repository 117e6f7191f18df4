// The shortest decimal that reads back to the same float or double, as
// std::to_chars writes it without a format: fixed or scientific notation,
// whichever is shorter (fixed on a tie), "49.39" for the float nearest
// 49.39.  Finite values only; the callers decide how NaN and the
// infinities are written.
//
// Floats take their digits from float_decimal.h and are laid out here,
// those from 1 to 2^24 (most coordinates) the short way in fixed notation.
// The result is character for character what std::to_chars writes
// (compared on every finite float by bench/shortest_check).  Doubles go to
// std::to_chars itself.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define DUMP_DIGIT_PAIRS_SSE2 1
#endif

#include "dump/float_decimal.h"
#include "dump/number_format.h"

namespace dump {

// Room one conversion may touch: "-2.2250738585072014e-308" and more,
// past the end it returns too.
inline constexpr size_t shortest_room = 32;

namespace detail {

// Eight decimal digits of a value below 10^8, each in one byte of the
// word, the first in the lowest: four lanes of two digits split into
// eight of one by multiplications, no division.
inline uint64_t eight_digit_values(uint32_t value) {
    const uint32_t upper = value / 10000;
    uint64_t lanes = upper | uint64_t(value - upper * 10000) << 32;
    const uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007Fu;  // lane / 100
    lanes = hundreds | (lanes - hundreds * 100) << 16;
    const uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000Fu;  // lane / 10
    return tens | (lanes - tens * 10) << 8;
}

inline constexpr uint64_t ascii_zeros = 0x3030303030303030u;

// The word's bytes in memory, the lowest first.
inline void put_digit_word(char *out, uint64_t word) {
    if constexpr (little_endian) {
        std::memcpy(out, &word, 8);
    } else {
        for (int i = 0; i < 8; ++i) out[i] = char(word >> (8 * i));
    }
}

// The digits of a decimal written out, and how many: with trailing zeros
// removed, the decimal is digits * 10^exponent.
struct trimmed_decimal {
    uint32_t digits;
    int exponent;
    int count;
};

inline trimmed_decimal trimmed(float_decimal decimal) {
    while (decimal.digits % 10 == 0) {
        decimal.digits /= 10;
        ++decimal.exponent;
    }
    return {decimal.digits, decimal.exponent, digit_count(decimal.digits)};
}

// "1.2345e-07": the digits with a point after the first of several, then
// the power of ten in at least two digits (a float's have at most two).
inline char *put_scientific(char *out, trimmed_decimal decimal) {
    put_digits_before(out + 1 + decimal.count, decimal.digits);
    out[0] = out[1];
    out[1] = '.';
    out += decimal.count + (decimal.count > 1 ? 1 : 0);
    const int power = decimal.exponent + decimal.count - 1;
    out[0] = 'e';
    out[1] = power < 0 ? '-' : '+';
    put_pair(out + 2, unsigned(power < 0 ? -power : power));
    return out + 4;
}

inline constexpr int scientific_length(int count) { return count + (count > 1 ? 1 : 0) + 4; }

// Any finite float's magnitude: the digits, then whichever notation is
// shorter.
DUMP_OUT_OF_LINE inline char *put_any_float(char *out, uint32_t magnitude_bits) {
    if (magnitude_bits == 0) {
        *out = '0';
        return out + 1;
    }
    const trimmed_decimal decimal = trimmed(shortest_decimal(magnitude_bits));
    const int count = decimal.count;
    const int exponent = decimal.exponent;
    const int science = scientific_length(count);
    if (exponent >= 0) {
        // A whole number: fixed notation writes the float's own digits,
        // which from 2^24 on need not be the shortest's followed by zeros.
        if (count + exponent > science) return put_scientific(out, decimal);
        if (magnitude_bits < 0x4B800000u) {  // below 2^24: the same
            put_digits_before(out + count, decimal.digits);
            std::memcpy(out + count, "00000000", 8);
            return out + count + exponent;
        }
        const uint32_t c = (magnitude_bits & 0x7FFFFFu) | 0x800000u;
        return put_unsigned(out, uint64_t(c) << ((magnitude_bits >> 23) - 150));
    }
    const int whole_digits = count + exponent;
    if (whole_digits > 0) {
        // "123.45": the whole digits moved one place to the left.
        put_digits_before(out + count + 1, decimal.digits);
        std::memmove(out, out + 1, size_t(whole_digits));
        out[whole_digits] = '.';
        return out + count + 1;
    }
    // "0.00123", at most three zeros after the point when it is the
    // shorter.
    if (2 - exponent > science) return put_scientific(out, decimal);
    std::memcpy(out, "0.000000", 8);
    put_digits_before(out - exponent + 2, decimal.digits);
    return out - exponent + 2;
}

// Two values' eight_digit_values at once, in the two halves of SSE2
// registers: the same splits, into lanes of four digits, then two, then one.
inline void eight_digit_value_pair(uint32_t first, uint32_t second, uint64_t &first_digits,
                                   uint64_t &second_digits) {
#if defined(DUMP_DIGIT_PAIRS_SSE2)
    const __m128i values = _mm_set_epi64x(second, first);
    const __m128i upper = _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi64x(0xD1B71759)), 45);
    const __m128i lower = _mm_sub_epi32(values, _mm_mul_epu32(upper, _mm_set1_epi64x(10000)));
    const __m128i fours = _mm_or_si128(upper, _mm_slli_epi64(lower, 32));
    // (x * 5243) >> 19 is x / 100 below 43699; (x * 6554) >> 16 is x / 10
    // below 16389.
    const __m128i hundreds = _mm_srli_epi32(_mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
    const __m128i twos = _mm_or_si128(
        hundreds,
        _mm_slli_epi32(_mm_sub_epi32(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi32(100))), 16));
    const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
    const __m128i ones = _mm_sub_epi16(twos, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
    first_digits = uint64_t(_mm_cvtsi128_si64(digits));
    second_digits = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
#else
    first_digits = eight_digit_values(first);
    second_digits = eight_digit_values(second);
#endif
}

// Floats from 1 to below 2^24 (biased exponents 127 to 150), most
// coordinates among them: the decimal's whole part is the float's (a
// decimal that reaches the next whole number is that whole number, which
// is shorter), the fraction at most 7 digits.  Whole numbers go the
// general way.

// Such a float's whole part and its fraction's first eight decimals.
struct fixed_decimal {
    uint32_t whole;
    uint32_t eighths;  // the fraction in units of 10^-8
};

// False for a whole number, or a decimal that reaches the next: rare.
inline bool split_fixed(uint32_t magnitude_bits, fixed_decimal &parts) {
    const uint32_t biased = magnitude_bits >> 23;
    const uint32_t c = (magnitude_bits & 0x7FFFFFu) | 0x800000u;
    const exact_scale &scale = exact_scales[biased - first_exact_exponent];
    const float_decimal decimal = exact_shortest_decimal(c, scale);
    const uint32_t whole = c >> scale.whole_shift;
    const uint32_t fraction = decimal.digits - whole * scale.unit;
    parts = {whole, fraction * scale.to_eight};
    return fraction - 1 < scale.unit - 1;
}

// The whole part, the point and the fraction's digits (eight_digit_values
// of eighths), trailing zeros dropped; some digit is not 0, as the
// fraction is not.
inline char *put_fixed_parts(char *out, uint32_t whole, uint64_t digits) {
    const unsigned length = (unsigned(std::bit_width(digits | 1)) + 7) / 8;
    if (whole < 1000) {
        const uint64_t part = whole_parts[whole];
        const auto text = uint32_t(part);
        std::memcpy(out, &text, 4);
        out += part >> 32;
    } else {
        out = put_unsigned(out, whole);
        *out++ = '.';
    }
    put_digit_word(out, digits | ascii_zeros);
    return out + length;
}

inline char *put_fixed_float(char *out, uint32_t magnitude_bits) {
    fixed_decimal parts;
    if (!split_fixed(magnitude_bits, parts)) return put_any_float(out, magnitude_bits);
    return put_fixed_parts(out, parts.whole, eight_digit_values(parts.eighths));
}

// Whether a float's bits, either sign, are for put_fixed_float.
inline bool takes_fixed_way(uint32_t bits) {
    constexpr uint32_t first_fixed = first_exact_exponent << 23;
    constexpr uint32_t end_fixed = (last_exact_exponent + 1) << 23;
    return (bits & 0x7FFFFFFFu) - first_fixed < end_fixed - first_fixed;
}

inline char *put_signed_fixed_float(char *out, uint32_t bits) {
    // The sign is always stored, and kept only for negatives.
    *out = '-';
    return put_fixed_float(out + (bits >> 31), bits & 0x7FFFFFFFu);
}

}  // namespace detail

// The shortest form of a finite float; returns the end of what was
// written, at most shortest_room bytes from out.
inline char *format_shortest(char *out, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (detail::takes_fixed_way(bits)) return detail::put_signed_fixed_float(out, bits);
    *out = '-';
    out += bits >> 31;
    return detail::put_any_float(out, bits & 0x7FFFFFFFu);
}

inline char *format_shortest(char *out, double value) {
    return std::to_chars(out, out + shortest_room, value).ptr;
}

}  // namespace dump
