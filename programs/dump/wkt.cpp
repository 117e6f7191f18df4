/*
 * Writes a coordinate value as WKT: the position count picks POINT or LINESTRING, the type letter
 * adds the Z, and write_position_list fills the parentheses.
 */
#include "dump/wkt.h"

#include <string_view>

namespace dump {

bool write_wkt(output &out, char type_code, const field_value &value) {
    const int32_t count = position_count(value);
    // Decided before any output, so false means nothing was written.
    if (count == 0) return false;
    const bool three = type_code == 'Z' || type_code == 'Y';
    const std::string_view kind = count == 1 ? (three ? "POINT Z (" : "POINT (")
                                             : (three ? "LINESTRING Z (" : "LINESTRING (");
    out.text(kind);
    with_positions(type_code, value, [&](const auto *positions, int32_t n) {
        write_position_list<wkt_axes_form>(out, positions, n);
    });
    out.character(')');
    return true;
}

}  // namespace dump
