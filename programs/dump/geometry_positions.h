// The positions of an assembled geometry (vpfgeometry.h) as text, each
// coordinate in the shortest form of the float or double it was stored as:
// the walk over its runs that the GeoJSON and WKT writers share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "dump/output_sink.h"
#include "numbers/numbers.h"
#include "vpfgeometry.h"

namespace dump {

// How a format writes positions: put(at, value) for a number, the text
// around one position's axes, between axes and between positions.
struct geometry_style {
    char *(*put_float)(char *, float);
    char *(*put_double)(char *, double);
    std::string_view position_open, axis_separator, position_close, position_separator;
};

// count positions from the first at `first`, in batches of one
// reservation each.
inline void write_geometry_positions(output &out, const vpf_geometry &geometry, int32_t first,
                                     int32_t count, const geometry_style &style) {
    constexpr int32_t batch = 32;
    const size_t dims = size_t(geometry.dimensions);
    const size_t room = dims * (numbers::number_room + style.axis_separator.size()) +
                        style.position_open.size() + style.position_close.size() +
                        style.position_separator.size();
    for (int32_t i = 0; i < count;) {
        const int32_t end = std::min(count, i + batch);
        char *at = out.reserve(size_t(end - i) * room);
        for (; i < end; ++i) {
            if (i > 0) at = numbers::put_text(at, style.position_separator);
            at = numbers::put_text(at, style.position_open);
            const double *p = geometry.coords + size_t(first + i) * dims;
            for (size_t axis = 0; axis < dims; ++axis) {
                if (axis > 0) at = numbers::put_text(at, style.axis_separator);
                at = geometry.stored_as_float ? style.put_float(at, float(p[axis]))
                                              : style.put_double(at, p[axis]);
            }
            at = numbers::put_text(at, style.position_close);
        }
        out.commit_to(at);
    }
}

}  // namespace dump
