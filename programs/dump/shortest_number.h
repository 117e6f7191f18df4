// The shortest decimal that reads back to the same float or double, as
// std::to_chars writes it without a format: fixed or scientific notation,
// whichever is shorter (fixed on a tie), "49.39" for the float nearest
// 49.39.  Finite values only; the callers decide how NaN and the
// infinities are written.
//
// Floats of the magnitudes coordinates have take a short way that gives
// the same characters as std::to_chars, about three times faster: the
// nearest decimal with d places is tried for d going down from the number
// of places that is sure to round-trip, and the last that still does is
// the shortest.  Everything else, and every case near a tie, goes to
// std::to_chars itself.
#pragma once

#include <array>
#include <bit>
#include <charconv>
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
    // The common case, coordinates of a few hundred units at most, in
    // two stores as "%f" writes them; the decimals past places are
    // overwritten by what follows.
    if (whole < 1000 && places <= 6) {
        out = put_below_thousand(out, uint32_t(whole));
        put_decimals(out, uint32_t(fraction * powers_of_ten_to_places[size_t(6 - places)]));
        return out + 1 + places;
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

// Magnitudes from 1 to below 1024, most coordinates in degrees: there a
// float times 10^P, P = 7 below 16 and 6 above, is its significand times
// 5^P over 2^(150 - exponent - P), and the nearest decimal of P places
// always reads back.  Twice that, 2 * 5^P * significand, is an integer of
// at most 42 bits over 2^(151 - exponent - P), and half the float's
// spacing is 5^P in the same units: a decimal reads back when it lies
// less than 5^P from it.  The shortest decimal is the one of P places
// with the most digits rounded away that still reads back.
inline constexpr uint32_t first_decimal_exponent = 127;
inline constexpr uint32_t last_decimal_exponent = 137;

constexpr int decimal_places(uint32_t exponent) { return exponent < 131 ? 7 : 6; }

// The nearest multiple of unit, in units of 10^-P, and whether it reads
// back; a value half way between two multiples leaves the choice to
// std::to_chars (tie).
struct rounding {
    uint64_t value;
    bool reads_back;
    bool tie;
};

template <uint64_t Unit>
rounding round_to(uint64_t floor_value, uint64_t below_point, int shift, uint64_t reach) {
    const uint64_t rest = floor_value % Unit;
    const uint64_t off_below = (rest << shift) + below_point;
    const uint64_t off_above = (Unit << shift) - off_below;
    const bool up = off_above < off_below;
    const uint64_t off = up ? off_above : off_below;
    return {floor_value - rest + (up ? Unit : 0), off < reach, off_above == off_below};
}

// ".ddddddd": the point and the seven decimals of a value below 10^7.
inline void put_seven_decimals(char *out, uint32_t ten_millionths) {
    const uint32_t high = ten_millionths / 1000000;
    put_decimals(out + 1, ten_millionths - high * 1000000);
    out[0] = '.';
    out[1] = char('0' + high);
}

// Rounding more than one digit away is rare for measured values: it is
// tried digit by digit only when one digit could be, for as long as the
// next digit can be too.  If a multiple of 10^k reads back, so does that
// multiple of 10^(k-1).
template <int Places, uint64_t Unit>
void round_further(uint64_t floor_value, uint64_t below_point, int shift, uint64_t reach,
                   rounding &best, int &cut) {
    if constexpr (Unit <= (Places == 7 ? 10000000u : 1000000u)) {
        const rounding next = round_to<Unit>(floor_value, below_point, shift, reach);
        if (!next.reads_back) return;
        best = next;
        ++cut;
        round_further<Places, Unit * 10>(floor_value, below_point, shift, reach, best, cut);
    }
}

template <int Places>
inline char *put_decimal_float(char *out, uint32_t bits, uint32_t exponent) {
    constexpr uint64_t reach = Places == 7 ? 78125 : 15625;  // 5^P
    const uint64_t twice = 2 * reach * ((bits & 0x7FFFFFu) | 0x800000u);
    const int shift = int(151 - exponent) - Places;
    const uint64_t floor_value = twice >> shift;
    const uint64_t below_point = twice & ((uint64_t(1) << shift) - 1);
    // The nearest of P places: the value rounded half up, unless half way.
    const uint64_t half = uint64_t(1) << (shift - 1);
    rounding best{floor_value + uint64_t(below_point >= half), true, below_point == half};
    int cut = 0;
    const rounding one_digit = round_to<10>(floor_value, below_point, shift, reach);
    if (one_digit.reads_back) {
        best = one_digit;
        cut = 1;
        round_further<Places, 100>(floor_value, below_point, shift, reach, best, cut);
    }
    if (best.tie) return nullptr;
    *out = '-';
    out += bits >> 31;
    constexpr uint32_t scale = Places == 7 ? 10000000 : 1000000;
    const auto value = uint32_t(best.value);
    const uint32_t whole = value / scale;
    out = whole < 1000 ? put_below_thousand(out, whole) : put_unsigned(out, whole);
    if constexpr (Places == 7)
        put_seven_decimals(out, value - whole * scale);
    else
        put_decimals(out, value - whole * scale);
    // The point and the decimals kept; none when all are cut.
    return cut == Places ? out : out + 1 + Places - cut;
}

// The short way, or nullptr when the float is not for it.
inline char *put_short_float(char *out, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    // A power of two has a narrower gap below it than above.
    if ((bits & 0x7FFFFFu) == 0) return nullptr;
    if (exponent >= first_decimal_exponent && exponent <= last_decimal_exponent)
        return decimal_places(exponent) == 7 ? put_decimal_float<7>(out, bits, exponent)
                                             : put_decimal_float<6>(out, bits, exponent);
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
