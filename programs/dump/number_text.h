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

// A finite float's shortest form; nullptr for NaN and the infinities.
inline char *put_finite_float(char *out, float value) {
    if ((std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0x7F800000u) return nullptr;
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
