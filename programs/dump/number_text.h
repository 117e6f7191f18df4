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

namespace detail {

// The non-finite numbers, rare: out of line, so that the finite ones
// reach the shortest form by a jump.
template <typename Number>
DUMP_OUT_OF_LINE char *put_plain_special(char *out, Number value) {
    if (std::isnan(value)) return put_text(out, "nan");
    return put_text(out, value < 0 ? "-inf" : "inf");
}

DUMP_OUT_OF_LINE inline char *put_json_special(char *out) { return put_text(out, "null"); }

inline bool is_finite(float value) {
    return (std::bit_cast<uint32_t>(value) & 0x7F800000u) != 0x7F800000u;
}

inline bool is_finite(double value) { return std::isfinite(value); }

}  // namespace detail

template <typename Number>
char *put_plain_number(char *out, Number value) {
    if (!detail::is_finite(value)) return detail::put_plain_special(out, value);
    return format_shortest(out, value);
}

template <typename Number>
char *put_json_number(char *out, Number value) {
    if (!detail::is_finite(value)) return detail::put_json_special(out);
    return format_shortest(out, value);
}

inline char *put_integer(char *out, int32_t value) { return format_long(out, value); }

}  // namespace dump
