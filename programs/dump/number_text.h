// Numbers as the dump formats write them: integers in decimal, floats and
// doubles in their shortest form.  NaN and the infinities are "nan",
// "inf" and "-inf" in the plain forms (the text format, CSV, WKT) and
// null in JSON, which has no such numbers.
#pragma once

#include <cmath>
#include <cstdint>

#include "dump/number_format.h"
#include "dump/shortest_number.h"

namespace dump {

// Room any one number takes, "null" and "-inf" included.
inline constexpr size_t number_room = shortest_room;

template <typename Number>
char *put_plain_number(char *out, Number value) {
    if (std::isnan(value)) return detail::put_text(out, "nan");
    if (std::isinf(value)) return detail::put_text(out, value < 0 ? "-inf" : "inf");
    return format_shortest(out, value);
}

template <typename Number>
char *put_json_number(char *out, Number value) {
    if (!std::isfinite(value)) return detail::put_text(out, "null");
    return format_shortest(out, value);
}

inline char *put_integer(char *out, int32_t value) { return format_long(out, value); }

}  // namespace dump
