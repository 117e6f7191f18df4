// Numbers as the dump formats write them: integers in decimal, floats and
// doubles in their shortest form.  NaN and the infinities are "nan",
// "inf" and "-inf" in the plain forms (the text format, CSV, WKT) and
// null in JSON, which has no such numbers.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dump/number_format.h"
#include "dump/shortest_number.h"

namespace dump {

// Room any one number takes, "null" and "-inf" included.
inline constexpr size_t number_room = shortest_room;

namespace detail {

// Everything but the floats of put_fixed_float, out of line, so that those
// reach it by a jump.
template <typename Number>
DUMP_OUT_OF_LINE char *put_other_plain_number(char *out, Number value) {
    if (std::isnan(value)) return put_text(out, "nan");
    if (std::isinf(value)) return put_text(out, value < 0 ? "-inf" : "inf");
    return format_shortest(out, value);
}

template <typename Number>
DUMP_OUT_OF_LINE char *put_other_json_number(char *out, Number value) {
    if (!std::isfinite(value)) return put_text(out, "null");
    return format_shortest(out, value);
}

inline bool is_finite(float value) {
    return (std::bit_cast<uint32_t>(value) & 0x7F800000u) != 0x7F800000u;
}

inline bool is_finite(double value) { return std::isfinite(value); }

}  // namespace detail

template <typename Number>
char *put_plain_number(char *out, Number value) {
    if constexpr (std::is_same_v<Number, float>) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (detail::takes_fixed_way(bits)) return detail::put_signed_fixed_float(out, bits);
    }
    return detail::put_other_plain_number(out, value);
}

template <typename Number>
char *put_json_number(char *out, Number value) {
    if constexpr (std::is_same_v<Number, float>) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (detail::takes_fixed_way(bits)) return detail::put_signed_fixed_float(out, bits);
    }
    return detail::put_other_json_number(out, value);
}

// Integers of up to eight digits, nearly all in tables: one word of digits
// with its leading zeros shifted out, in place of a division a digit pair.
// May write up to 8 bytes past the end it returns.
inline char *put_integer(char *out, int32_t value) {
    *out = '-';
    out += uint32_t(value) >> 31;
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    if (magnitude >= 100000000) return detail::put_unsigned(out, magnitude);
    const uint64_t digits = detail::eight_digit_values(magnitude);
    // The lowest byte that is not a leading zero; the last digit of 0 is.
    const unsigned zeros = unsigned(std::countr_zero(digits | uint64_t(1) << 56)) & 56u;
    detail::put_digit_word(out, digits >> zeros | detail::ascii_zeros);
    return out + 8 - zeros / 8;
}

}  // namespace dump
