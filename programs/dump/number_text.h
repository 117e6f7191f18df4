// Numbers as the dump formats write them: integers in decimal, floats and
// doubles in their shortest form.  NaN and the infinities are "nan",
// "inf" and "-inf" in the plain forms (the text format, CSV, WKT) and
// null in JSON, which has no such numbers.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "dump/number_format.h"
#include "dump/shortest_number.h"

namespace dump {

// Room any one number takes, "null" and "-inf" included.
inline constexpr size_t number_room = shortest_room;

// A finite float's shortest form, floats of 16 to 1024 (most
// coordinates) straight to their short way; nullptr for NaN and the
// infinities, which have no short way.
inline char *put_finite_float(char *out, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    if (exponent - detail::first_six_place_exponent <=
            detail::last_decimal_exponent - detail::first_six_place_exponent &&
        (bits & 0x7FFFFFu) != 0) {
        if (char *end = detail::put_decimal_float<6>(out, bits, exponent)) return end;
    }
    if (!std::isfinite(value)) return nullptr;
    return format_shortest(out, value);
}

inline char *put_finite_float(char *out, double value) {
    if (!std::isfinite(value)) return nullptr;
    return format_shortest(out, value);
}

template <typename Number>
char *put_plain_number(char *out, Number value) {
    if (char *end = put_finite_float(out, value)) return end;
    if (std::isnan(value)) return detail::put_text(out, "nan");
    return detail::put_text(out, value < 0 ? "-inf" : "inf");
}

template <typename Number>
char *put_json_number(char *out, Number value) {
    if (char *end = put_finite_float(out, value)) return end;
    return detail::put_text(out, "null");
}

inline char *put_integer(char *out, int32_t value) { return format_long(out, value); }

}  // namespace dump
