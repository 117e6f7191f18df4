// The shortest decimal that reads back to the same float or double, as
// std::to_chars writes it without a format: fixed or scientific notation,
// whichever is shorter (fixed on a tie), "49.39" for the float nearest
// 49.39.  Finite values only; the callers decide how NaN and the
// infinities are written.
//
// Floats of the magnitudes coordinates have take short ways that give the
// same characters as std::to_chars (compared over every float they cover):
// from 1 to 1024 the nearest decimal of 6 or 7 places with as many digits
// rounded away as still read back, without a branch on the digits; from
// 2^-16 to 2^24 the nearest decimal of d places, tried for d going down
// from the number of places that is sure to read back.  Everything else,
// and every case near a tie, goes to std::to_chars itself.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dump/number_format.h"

namespace dump {

// Room one conversion may touch: "-2.2250738585072014e-308" and more,
// past the end it returns too.
inline constexpr size_t shortest_room = 32;

namespace detail {

// The short way covers the biased float exponents 111 to 150: magnitudes
// from 2^-16 to below 2^24, where a float's spacing is at most 1 and 12
// places are enough.  A float is its 24-bit significand times 2^(exponent
// - 150), so the float times 10^d is significand * 5^d / 2^(150 -
// exponent - d): at most 52 bits over a power of two, in exact integers.
inline constexpr uint32_t first_short_exponent = 111;
inline constexpr uint32_t last_short_exponent = 150;
inline constexpr int most_places = 12;

inline constexpr std::array<uint64_t, most_places + 1> powers_of_five = [] {
    std::array<uint64_t, most_places + 1> powers{};
    uint64_t power = 1;
    for (uint64_t &p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// For each exponent of the short way: the fewest places d at which the
// decimals lie closer together than the float's spacing, 10^d > 2^(150 -
// exponent), so that the nearest of them always reads back.
inline constexpr std::array<uint8_t, 256> sure_places = [] {
    std::array<uint8_t, 256> places{};
    for (uint32_t e = first_short_exponent; e <= last_short_exponent; ++e) {
        const uint64_t inverse_spacing = uint64_t(1) << (150 - e);
        uint8_t d = 0;
        for (uint64_t power = 1; power <= inverse_spacing; power *= 10) ++d;
        places[e] = d;
    }
    return places;
}();

// The nearest decimal with these places, in units of 10^-places, and
// whether it reads back to the float: whether it lies within half the
// float's spacing, |digits - value| < 5^places / 2^(shift + 1) with the
// value scaled by 2^shift.  Two decimals equally near are left to
// std::to_chars (unsure).  A decimal exactly half way cannot happen: 5^d
// is odd.
struct place_trial {
    uint64_t digits;
    bool reads_back;
    bool unsure;
};

inline place_trial try_places(uint64_t significand, uint32_t exponent, int places) {
    const uint64_t scaled = significand * powers_of_five[size_t(places)];
    const int shift = int(150 - exponent) - places;
    if (shift <= 0) return {scaled << -shift, true, false};
    const uint64_t half = uint64_t(1) << (shift - 1);
    const uint64_t digits = (scaled + half) >> shift;
    const uint64_t rest = scaled - (digits << shift);  // modulo 2^64: -half to half - 1
    const uint64_t off = rest > half ? (digits << shift) - scaled : rest;
    return {digits, 2 * off < powers_of_five[size_t(places)], off == half};
}

inline constexpr std::array<uint64_t, most_places + 1> powers_of_ten_to_places = [] {
    std::array<uint64_t, most_places + 1> powers{};
    uint64_t power = 1;
    for (uint64_t &p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// "e+XX" and the digits, with a point after the first of several.
inline int scientific_length(int significant) {
    return significant + (significant > 1 ? 1 : 0) + 4;
}

// An integer, unless its trailing zeros make the scientific form shorter.
inline char *put_whole_decimal(char *out, uint64_t digits, bool negative) {
    const int count = digit_count(digits);
    int significant = count;
    for (uint64_t rest = digits; rest % 10 == 0; rest /= 10) --significant;
    if (scientific_length(significant) < count) return nullptr;
    if (negative) *out++ = '-';
    return put_unsigned(out, digits);
}

// digits / 10^places, places > 0, given the float's whole part: the
// decimal's whole part is the same or, rounded up, one more.  Its last
// digit is not 0, or one place fewer would have read back; so with a
// whole part the fixed form is the shorter.  Every digit is stored once,
// straight where it belongs.
inline char *put_decimal(char *out, uint64_t digits, int places, uint64_t whole, bool negative) {
    const uint64_t scale = powers_of_ten_to_places[size_t(places)];
    uint64_t fraction = digits - whole * scale;
    if (fraction >= scale) {
        ++whole;
        fraction -= scale;
    }
    if (whole == 0 && scientific_length(digit_count(fraction)) < places + 2) return nullptr;
    if (negative) *out++ = '-';
    // The common case, a few hundred units at most, as "%f" writes it; the
    // decimals past places are overwritten by what follows.
    if (whole < 1000 && places <= 6) {
        const uint64_t millionths =
            whole * 1000000 + fraction * powers_of_ten_to_places[size_t(6 - places)];
        return put_small_fixed(out, uint32_t(millionths)) - (6 - places);
    }
    out = put_unsigned(out, whole);
    *out++ = '.';
    std::memcpy(out, "000000000000", size_t(most_places));
    put_digits_before(out + places, fraction);
    return out + places;
}

// The general short way, for exponents 111 to 150.
inline char *put_short_float_exactly(char *out, uint32_t bits, uint32_t exponent) {
    const uint32_t fraction = bits & 0x7FFFFFu;
    const uint64_t significand = fraction | 0x800000u;
    int places = sure_places[exponent];
    place_trial best = try_places(significand, exponent, places);
    if (best.unsure) return nullptr;
    while (places > 0) {
        const place_trial fewer = try_places(significand, exponent, places - 1);
        if (fewer.unsure) return nullptr;
        if (!fewer.reads_back) break;
        best = fewer;
        --places;
    }
    const bool negative = (bits >> 31) != 0;
    if (places == 0) return put_whole_decimal(out, best.digits, negative);
    const uint32_t whole_shift = 150 - exponent;
    const uint64_t whole = whole_shift < 64 ? significand >> whole_shift : 0;
    return put_decimal(out, best.digits, places, whole, negative);
}

// Magnitudes from 1 to below 1024, most coordinates in degrees, as "%f"
// writes them: the nearest decimal of P places (P = 7 below 16, 6 above),
// then as many of its last digits rounded away as still read back, found
// from its last three digits.  The float times 10^P is exact in a double
// (at most 24 + 17 significant bits), and so is half the float's spacing
// times 10^P, the reach: a decimal reads back when it lies less than the
// reach from the float.  The spacing is above 10^-P, so the nearest
// decimal of P places always reads back; the reach is at most 61 units of
// 10^-P, so that cutting three digits is rare.
inline constexpr uint32_t first_decimal_exponent = 127;
inline constexpr uint32_t first_six_place_exponent = 131;
inline constexpr uint32_t last_decimal_exponent = 137;

inline constexpr std::array<double, 11> decimal_reach = [] {
    std::array<double, 11> reach{};
    for (uint32_t e = first_decimal_exponent; e <= last_decimal_exponent; ++e) {
        double half_spacing = e < first_six_place_exponent ? 1e7 : 1e6;
        for (uint32_t i = e; i < 151; ++i) half_spacing /= 2;
        reach[e - first_decimal_exponent] = half_spacing;
    }
    return reach;
}();

// The multiple of unit nearest to the float, below or above the decimal's
// multiple below, and its distance from the float.
struct nearest_multiple {
    uint32_t value;
    double off;
};

// Which side is nearer is as good as random, so neither choice is a
// branch: a mask for the value, a minimum for the distance.
inline nearest_multiple nearest_of(double scaled, uint32_t below, uint32_t unit) {
    const double down = scaled - double(int32_t(below));
    const double up = double(unit) - down;
    const uint32_t upward = 0u - uint32_t(up < down);
    return {below + (unit & upward), down < up ? down : up};
}

// The whole part below 1000, the point and seven decimals of a value
// below 10^10 ten-millionths; returns the end of the seven decimals.
inline char *put_small_seven_places(char *out, uint64_t ten_millionths) {
    const auto whole = uint32_t(ten_millionths / 10000000);
    const uint64_t part = whole_parts[whole];
    const auto text = uint32_t(part);
    std::memcpy(out, &text, 4);
    out += part >> 32;
    const auto decimals = uint32_t(ten_millionths - uint64_t(whole) * 10000000);
    const uint32_t first = decimals / 1000000;
    *out = char('0' + first);
    return put_six_decimals(out + 1, decimals - first * 1000000);
}

template <int Places>
char *put_decimal_float(char *out, uint32_t bits, uint32_t exponent) {
    constexpr uint32_t scale = Places == 7 ? 10000000 : 1000000;
    const double scaled = double(std::bit_cast<float>(bits & 0x7FFFFFFFu)) * double(scale);
    const double reach = decimal_reach[exponent - first_decimal_exponent];
    const auto decimal = uint32_t(round_half_even(scaled));
    const uint32_t thousands = decimal / 1000 * 1000;
    const uint32_t last_three = decimal - thousands;
    const uint32_t hundreds = thousands + (last_three * 41 >> 12) * 100;
    const uint32_t last_two = decimal - hundreds;
    const uint32_t tens = hundreds + (last_two * 205 >> 11) * 10;
    const nearest_multiple ten = nearest_of(scaled, tens, 10);
    const nearest_multiple hundred = nearest_of(scaled, hundreds, 100);
    const nearest_multiple thousand = nearest_of(scaled, thousands, 1000);
    // Three digits cut, two multiples equally near, or the decimal half
    // way between two: the general way.
    const bool rare = (thousand.off < reach) | (ten.off == 5.0) | (hundred.off == 50.0) |
                      (std::fabs(scaled - double(int32_t(decimal))) == 0.5);
    if (rare) return nullptr;
    const bool cut_ten = ten.off < reach;
    const bool cut_hundred = hundred.off < reach;
    // Masks again: whether a digit can be cut is as good as random.
    uint32_t value = decimal ^ ((decimal ^ ten.value) & (0u - uint32_t(cut_ten)));
    value ^= (value ^ hundred.value) & (0u - uint32_t(cut_hundred));
    *out = '-';
    out += bits >> 31;
    char *end;
    if constexpr (Places == 7)
        end = put_small_seven_places(out, value);  // below 16
    else
        end = value < 1000000000 ? put_small_fixed(out, value) : put_large_fixed(out, value);
    // The decimals cut are overwritten by what follows.
    return end - int(cut_ten) - int(cut_hundred);
}

// The short way, or nullptr when the float is not for it.
inline char *put_short_float(char *out, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    // A power of two has a narrower gap below it than above.
    if ((bits & 0x7FFFFFu) == 0) return nullptr;
    if (exponent >= first_six_place_exponent && exponent <= last_decimal_exponent) {
        if (char *end = put_decimal_float<6>(out, bits, exponent)) return end;
    } else if (exponent >= first_decimal_exponent && exponent < first_six_place_exponent) {
        if (char *end = put_decimal_float<7>(out, bits, exponent)) return end;
    }
    if (exponent >= first_short_exponent && exponent <= last_short_exponent)
        return put_short_float_exactly(out, bits, exponent);
    return nullptr;
}

}  // namespace detail

// The shortest form of a finite float; returns the end of what was
// written, at most shortest_room bytes from out.
inline char *format_shortest(char *out, float value) {
    if (char *end = detail::put_short_float(out, value)) return end;
    return std::to_chars(out, out + shortest_room, value).ptr;
}

inline char *format_shortest(char *out, double value) {
    return std::to_chars(out, out + shortest_room, value).ptr;
}

}  // namespace dump
