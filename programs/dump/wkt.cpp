#include "dump/wkt.h"

#include <string_view>

namespace dump {

bool write_wkt(output &out, char type_code, const field_value &value) {
    const int32_t count = position_count(value);
    if (count == 0) return false;
    const bool three = type_code == 'Z' || type_code == 'Y';
    const std::string_view kind = count == 1 ? (three ? "POINT Z (" : "POINT (")
                                             : (three ? "LINESTRING Z (" : "LINESTRING (");
    out.text(kind);
    const auto each = [&](const auto *positions) {
        write_position_list(out, positions, count, ", ", wkt_axes_form());
    };
    switch (type_code) {
        case 'C': each(static_cast<const coord_2f *>(value.data)); break;
        case 'Z': each(static_cast<const coord_3f *>(value.data)); break;
        case 'B': each(static_cast<const coord_2d *>(value.data)); break;
        case 'Y': each(static_cast<const coord_3d *>(value.data)); break;
        default: break;
    }
    out.character(')');
    return true;
}

}  // namespace dump
