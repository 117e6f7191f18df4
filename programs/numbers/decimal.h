// The shortest decimal that reads back to a float, as digits and a power
// of ten: how the numbers library chooses a float's digits, apart from
// how they are laid out.  Two ways, which choose the same digits: Raffaello
// Giulietti's Schubfach method ("The Schubfach way to render doubles",
// 2020) for binary32, on 64-bit integers, for any float; and an exact one
// for the floats from 1 to 2^24, most coordinates, which float_split.cpp
// also takes four floats at a time.
//
// A positive float is c * 2^q.  Every real number in its rounding interval
// (half-way to each neighbour; the ends belong to it when c is even, as
// reading rounds half to even) reads back to it.  With k = floor(log10 of
// the interval's width) the interval holds at least one multiple of 10^k
// and at most one of 10^(k+1).  So the shortest decimal is that multiple
// of 10^(k+1) when there is one, else the multiple of 10^k nearest to the
// float (the even one of two equally near).  The float, the interval's
// ends and the candidates are compared as multiples of 10^k scaled by 4:
// each end times 10^-k comes from one multiplication by a 63-bit
// approximation of a power of ten, rounded to odd, which keeps every
// comparison with an even integer exact.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numbers/digits.h"

namespace numbers::detail {

// floor(e * log10(2)), floor(log10(3/4 * 2^e)) and floor(e * log2(10)),
// exact for the exponents floats have (far beyond them, in fact).
constexpr int floor_log10_pow2(int e) { return int((int64_t(e) * 661971961083) >> 41); }
constexpr int floor_log10_three_quarters_pow2(int e) {
    return int((int64_t(e) * 661971961083 - 274743187321) >> 41);
}
constexpr int floor_log2_pow10(int e) { return int((int64_t(e) * 913124641741) >> 38); }

// A float is c * 2^q with c below 2^24 and q from -149 (the subnormals and
// the least exponent) to 104.
inline constexpr int least_binary_exponent = -149;
inline constexpr int greatest_binary_exponent = 104;
inline constexpr int least_decimal_exponent = floor_log10_pow2(least_binary_exponent);
inline constexpr int greatest_decimal_exponent = floor_log10_pow2(greatest_binary_exponent);

// A 192-bit number for building the table below at compile time.
struct wide_number {
    std::array<uint32_t, 6> limbs{};  // lowest first

    constexpr void multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t &limb : limbs) {
            const uint64_t product = uint64_t(limb) * factor + carry;
            limb = uint32_t(product);
            carry = product >> 32;
        }
    }
    constexpr void divide(uint32_t divisor) {
        uint64_t rest = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            const uint64_t current = rest << 32 | limbs[i];
            limbs[i] = uint32_t(current / divisor);
            rest = current % divisor;
        }
    }
    constexpr bool bit(int i) const {
        return i >= 0 && i < 192 && ((limbs[size_t(i) / 32] >> (i % 32)) & 1u) != 0;
    }
    // floor(this * 2^-low): the 64 bits from bit low on, low < 0 shifting
    // up.
    constexpr uint64_t bits_from(int low) const {
        uint64_t bits = 0;
        for (int i = 63; i >= 0; --i) bits = bits << 1 | uint64_t(bit(low + i));
        return bits;
    }
};

// For each decimal exponent k: floor(10^-k * 2^(62 - floor(log2(10^-k))))
// + 1, 10^-k scaled into [2^62, 2^63] and rounded up.
inline constexpr std::array<uint64_t, greatest_decimal_exponent - least_decimal_exponent + 1>
    scaled_powers_of_ten = [] {
        std::array<uint64_t, greatest_decimal_exponent - least_decimal_exponent + 1> table{};
        for (int k = least_decimal_exponent; k <= greatest_decimal_exponent; ++k) {
            const int m = -k;
            const int p = floor_log2_pow10(m);
            wide_number power;
            if (m >= 0) {
                power.limbs[0] = 1;
                for (int i = 0; i < m; ++i) power.multiply(10);
            } else {
                power.limbs[size_t(62 - p) / 32] = uint32_t(1) << ((62 - p) % 32);
                for (int i = 0; i < -m; ++i) power.divide(10);
            }
            table[size_t(k - least_decimal_exponent)] =
                (m >= 0 ? power.bits_from(p - 62) : power.bits_from(0)) + 1;
        }
        return table;
    }();

// x * g scaled by 2^-95 (the shift in cp included), rounded to odd: exact
// when it is an integer, else its integer part with the lowest bit set.
inline uint32_t round_to_odd(uint64_t g, uint64_t cp) {
    __extension__ typedef unsigned __int128 uint128;
    const auto high = uint64_t((uint128(g) * cp) >> 64);
    return uint32_t(high >> 31 | (((high & 0xFFFFFFFFu) + 0xFFFFFFFFu) >> 32));
}

// What the multiplications need for one binary exponent.
struct decimal_scale {
    uint64_t g;  // 10^-k scaled
    int k;       // the decimal exponent of the candidates
    int h;       // the shift that lines c * 4 up under g
};

constexpr decimal_scale scale_for(int k, int q) {
    return {scaled_powers_of_ten[size_t(k - least_decimal_exponent)], k,
            q + floor_log2_pow10(-k) + 33};
}

// For the biased exponents 0 to 254, the intervals of floats that are not
// a power of two (or are the least normal one): the width is 2^q.
inline constexpr std::array<decimal_scale, 255> regular_scales = [] {
    std::array<decimal_scale, 255> scales{};
    for (int biased = 0; biased < 255; ++biased) {
        const int q = (biased == 0 ? 1 : biased) - 150;
        scales[size_t(biased)] = scale_for(floor_log10_pow2(q), q);
    }
    return scales;
}();

// A decimal digits * 10^exponent; digits may end in zeros.
struct float_decimal {
    uint32_t digits;
    int exponent;
};

// The shortest decimal in the interval of c * 2^q, c > 0; the lower end
// lies a quarter of 2^q below c * 2^q when below_is_closer (a power of two
// above the least normal one), else half of it, as the upper end does.
inline float_decimal shortest_decimal(uint32_t c, decimal_scale scale, bool below_is_closer) {
    const uint32_t open = c & 1u;  // an odd c does not own its interval's ends
    const uint64_t cb = uint64_t(c) << 2;
    const uint32_t vb = round_to_odd(scale.g, cb << scale.h);
    const uint32_t lower = round_to_odd(scale.g, (cb - 2 + uint64_t(below_is_closer)) << scale.h);
    const uint32_t upper = round_to_odd(scale.g, (cb + 2) << scale.h);
    const uint32_t s = vb >> 2;
    if (s >= 10) {
        // The multiples of 10^(k+1) below and above the float.
        const uint32_t below = s / 10 * 10;
        const uint32_t above = below + 10;
        const bool below_in = lower + open <= below << 2;
        const bool above_in = (above << 2) + open <= upper;
        if (below_in != above_in) return {below_in ? below : above, scale.k};
    }
    const uint32_t t = s + 1;
    const bool s_in = lower + open <= s << 2;
    const bool t_in = (t << 2) + open <= upper;
    if (s_in != t_in) return {s_in ? s : t, scale.k};
    // Both read back: the nearer, the even one of two equally near.
    const auto beyond_middle = int64_t(vb) - int64_t(uint64_t(s + t) << 1);
    const bool take_s = beyond_middle < 0 || (beyond_middle == 0 && (s & 1u) == 0);
    return {take_s ? s : t, scale.k};
}

// From 1 to 2^24 the same choice needs no approximation: there the float
// times 10^-k, k from -7 to 0, is c * 5^-k * 2^(biased - 150 - k), exact
// and below 2^28, and half the interval is 5^-k * 2^(biased - 151 - k).
// Both are kept in units of 2^-32: the whole candidate is then the high
// half of one product, whatever the exponent, and every comparison is
// between integers.
struct alignas(32) exact_scale {
    uint64_t multiplier;   // 5^-k * 2^(biased - 118 - k): c times it is the float
    uint64_t half;         // multiplier / 2: half the interval
    uint32_t unit;         // 10^-k, one in the decimal's digits
    uint32_t to_eight;     // 10^(8 + k), from -k places to eight
    uint32_t whole_shift;  // 150 - biased: c shifted by it is the whole part
    int k;
};

inline constexpr uint32_t first_exact_exponent = 127;
inline constexpr uint32_t last_exact_exponent = 150;

inline constexpr std::array<exact_scale, last_exact_exponent - first_exact_exponent + 1>
    exact_scales = [] {
        std::array<exact_scale, last_exact_exponent - first_exact_exponent + 1> scales{};
        for (uint32_t biased = first_exact_exponent; biased <= last_exact_exponent; ++biased) {
            const int k = floor_log10_pow2(int(biased) - 150);
            uint64_t five_power = 1;
            uint32_t unit = 1;
            for (int i = 0; i < -k; ++i) {
                five_power *= 5;
                unit *= 10;
            }
            const uint64_t multiplier = five_power << (int(biased) - 118 - k);
            scales[biased - first_exact_exponent] = {multiplier,       multiplier / 2, unit,
                                                     100000000 / unit, 150 - biased,   k};
        }
        return scales;
    }();

// The shortest decimal of c * 2^(biased - 150), 2^23 <= c < 2^24, biased
// from 127 to 150.  The interval is symmetric, so of two candidates the
// nearer reads back whenever the other does: the multiple of 10^(k+1)
// nearest to the float when it lies in the interval, else the multiple of
// 10^k nearest to it, rounded half to even.  A power of two, whose
// interval is narrower below, is a whole number here and comes out as
// itself all the same.  No branch on the digits, whose choices are as good
// as random; the candidates are below 2^28.
inline float_decimal exact_shortest_decimal(uint32_t c, const exact_scale &scale) {
    const uint64_t scaled = uint64_t(c) * scale.multiplier;  // below 2^60
    const auto s = uint32_t(scaled >> 32);
    const auto nearest = uint32_t((scaled + 0x7FFFFFFFu + (s & 1u)) >> 32);
    const auto ten = uint32_t((uint64_t(s + 5) * 0xCCCCCCCDu) >> 35) * 10;
    const auto off = int64_t(scaled - (uint64_t(ten) << 32));
    // The distance and the half interval are whole multiples of
    // 2^(biased - 151 - k), so "at most the half, less one" is "below the
    // half": the ends are c's when c is even.
    const uint64_t reach = scale.half - (c & 1u);
    const uint32_t ten_in = 0u - uint32_t(uint64_t(off < 0 ? -off : off) <= reach);
    return {nearest ^ ((nearest ^ ten) & ten_in), scale.k};
}

// The shortest decimal of a finite float's magnitude, not 0.
inline float_decimal shortest_decimal(uint32_t magnitude_bits) {
    const uint32_t biased = magnitude_bits >> 23;
    const uint32_t fraction = magnitude_bits & 0x7FFFFFu;
    if (biased == 0) return shortest_decimal(fraction, regular_scales[0], false);
    const uint32_t c = fraction | 0x800000u;
    if (fraction == 0 && biased > 1) {
        const int q = int(biased) - 150;
        return shortest_decimal(c, scale_for(floor_log10_three_quarters_pow2(q), q), true);
    }
    return shortest_decimal(c, regular_scales[biased], false);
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

// Floats from 1 to below 2^24 (biased exponents 127 to 150), most
// coordinates among them, the short fixed way: the decimal's whole part is
// the float's (a decimal that reaches the next whole number is that whole
// number, which is shorter), the fraction at most 7 digits.  Whole numbers
// go the general way.

// Whether a float's bits, either sign, are for the short fixed way.
inline bool takes_fixed_way(uint32_t bits) {
    constexpr uint32_t first_fixed = first_exact_exponent << 23;
    constexpr uint32_t end_fixed = (last_exact_exponent + 1) << 23;
    return (bits & 0x7FFFFFFFu) - first_fixed < end_fixed - first_fixed;
}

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

}  // namespace numbers::detail
