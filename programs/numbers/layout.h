// How a float's decimal is laid out as text, whichever way its digits were
// chosen: as std::to_chars writes it without a format, fixed or scientific
// notation, whichever is shorter (fixed on a tie).  The short fixed form,
// "sign, whole part, point, fraction", is written by one pair of functions
// for a float alone and for a float of a split run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/decimal.h"
#include "numbers/digits.h"

namespace numbers::detail {

// "ddd." and "-ddd.": the sign, the whole part below 1024 and the point of
// a float at entry twice its whole part, plus one for a negative; the
// characters in the low bytes of the word as it lies in memory, their
// count in the highest.
inline constexpr uint32_t short_wholes = 1024;
inline constexpr std::array<uint64_t, 2 *short_wholes> signed_whole_parts = [] {
    std::array<uint64_t, 2 * short_wholes> parts{};
    for (uint32_t entry = 0; entry < 2 * short_wholes; ++entry) {
        const uint32_t whole = entry / 2;
        unsigned char text[8] = {};
        uint32_t length = 0;
        if (entry % 2 != 0) text[length++] = '-';
        const uint32_t digits = whole < 10 ? 1 : whole < 100 ? 2 : whole < 1000 ? 3 : 4;
        for (uint32_t i = 0, rest = whole; i < digits; ++i, rest /= 10)
            text[length + digits - 1 - i] = static_cast<unsigned char>('0' + rest % 10);
        length += digits;
        text[length++] = '.';
        text[7] = static_cast<unsigned char>(length);
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= uint64_t(text[little_endian ? i : 7 - i]) << (8 * i);
        parts[entry] = word;
    }
    return parts;
}();

// The entry of a whole part and a sign bit.
constexpr uint32_t whole_entry(uint32_t whole, uint32_t sign) { return whole * 2 + sign; }

// The sign, whole part and point of an entry below 2 * short_wholes.
// Writes 8 bytes.
NUMBERS_INLINE char *put_short_head(char *out, uint32_t entry) {
    const uint64_t part = signed_whole_parts[entry];
    std::memcpy(out, &part, 8);
    if constexpr (little_endian) return out + (part >> 56);
    return out + (part & 0xFF);
}

// The same for any entry; a whole part of 1024 or more, rare, out of line.
NUMBERS_OUT_OF_LINE inline char *put_long_head(char *out, uint32_t entry) {
    *out = '-';
    out = put_unsigned(out + (entry & 1), entry >> 1);
    *out = '.';
    return out + 1;
}

NUMBERS_INLINE char *put_head(char *out, uint32_t entry) {
    return entry < 2 * short_wholes ? put_short_head(out, entry) : put_long_head(out, entry);
}

// The fraction: length of the digit values of eight_digit_values.  Writes
// 8 bytes.
NUMBERS_INLINE char *put_fraction(char *out, uint64_t digits, unsigned length) {
    put_digit_word(out, digits | ascii_zeros);
    return out + length;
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
NUMBERS_OUT_OF_LINE inline char *put_any_float(char *out, uint32_t magnitude_bits) {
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

// Any finite float, either sign.
inline char *put_any_signed_float(char *out, uint32_t bits) {
    *out = '-';
    return put_any_float(out + (bits >> 31), bits & 0x7FFFFFFFu);
}

// A float that takes_fixed_way, either sign, alone.
inline char *put_fixed_float(char *out, uint32_t bits) {
    fixed_decimal parts;
    if (!split_fixed(bits & 0x7FFFFFFFu, parts)) return put_any_signed_float(out, bits);
    const uint64_t digits = eight_digit_values(parts.eighths);
    out = put_head(out, whole_entry(parts.whole, bits >> 31));
    return put_fraction(out, digits, significant_length(digits));
}

}  // namespace numbers::detail
