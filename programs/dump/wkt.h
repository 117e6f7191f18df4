// The positions of a coordinate value ('C', 'Z', 'B', 'Y') as WKT, and
// the typed walk over them that the JSON forms share: each axis keeps the
// shortest form of its own float or double.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "dump/number_text.h"
#include "dump/output_sink.h"
#include "vpftable.h"

namespace dump {

// The positions a value holds: none without data.
inline int32_t position_count(const field_value &value) {
    return value.data != nullptr && value.count > 0 ? value.count : 0;
}

// Calls with(positions, count) with the value's positions as the
// coord_2f, coord_3f, coord_2d or coord_3d its type letter says; false,
// and no call, for a letter that holds no coordinates.
template <typename With>
bool with_positions(char type_code, const field_value &value, With &&with) {
    const int32_t count = position_count(value);
    switch (type_code) {
        case 'C': with(static_cast<const coord_2f *>(value.data), count); return true;
        case 'Z': with(static_cast<const coord_3f *>(value.data), count); return true;
        case 'B': with(static_cast<const coord_2d *>(value.data), count); return true;
        case 'Y': with(static_cast<const coord_3d *>(value.data), count); return true;
        default: return false;
    }
}

// Calls visit(position) with each position of the value, in order.
template <typename Visit>
void visit_positions(char type_code, const field_value &value, Visit &&visit) {
    with_positions(type_code, value, [&](const auto *positions, int32_t count) {
        for (int32_t i = 0; i < count; ++i) visit(positions[i]);
    });
}

template <typename Position>
constexpr bool has_z = requires(Position p) {
    p.z;
};

// Without a branch, so that a loop over many positions needs none.
template <typename Position>
bool all_axes_finite(const Position &p) {
    unsigned finite = unsigned(detail::is_finite(p.x)) & unsigned(detail::is_finite(p.y));
    if constexpr (has_z<Position>) finite &= unsigned(detail::is_finite(p.z));
    return finite != 0;
}

// Room one position takes in any form.
inline constexpr size_t position_room = 3 * number_room + 8;

// "x y" or "x y z".
template <typename Position>
DUMP_INLINE char *put_wkt_axes(char *at, const Position &p) {
    if constexpr (std::is_same_v<decltype(p.x), float>) {
        at = put_plain_pair(at, p.x, p.y, ' ');
    } else {
        at = put_plain_number(at, p.x);
        *at++ = ' ';
        at = put_plain_number(at, p.y);
    }
    if constexpr (has_z<Position>) {
        *at++ = ' ';
        at = put_plain_number(at, p.z);
    }
    return at;
}

// "[x,y]" or "[x,y,z]"; a coordinate that is not a finite number is null.
template <typename Position>
DUMP_INLINE char *put_json_position(char *at, const Position &p) {
    *at++ = '[';
    if constexpr (std::is_same_v<decltype(p.x), float>) {
        at = put_json_pair(at, p.x, p.y);
    } else {
        at = put_json_number(at, p.x);
        *at++ = ',';
        at = put_json_number(at, p.y);
    }
    if constexpr (has_z<Position>) {
        *at++ = ',';
        at = put_json_number(at, p.z);
    }
    *at++ = ']';
    return at;
}

// The two forms for write_position_list, each call inline.
struct wkt_axes_form {
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p) const {
        return put_wkt_axes(at, p);
    }
};

struct json_position_form {
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p) const {
        return put_json_position(at, p);
    }
};

// The positions, separator before each but the first, in batches: one
// reservation of room for a batch rather than one a position.  Batches stay
// small against the buffer, so that it still goes out nearly full.
inline constexpr int32_t positions_per_batch = 32;

template <typename Position, typename Put>
void write_position_list(output &out, const Position *positions, int32_t count,
                         std::string_view separator, Put put) {
    for (int32_t i = 0; i < count;) {
        const int32_t end = std::min(count, i + positions_per_batch);
        char *at = out.reserve(size_t(end - i) * (position_room + separator.size()));
        if (i == 0) at = put(at, positions[i++]);
        for (; i < end; ++i) at = put(detail::put_text(at, separator), positions[i]);
        out.commit_to(at);
    }
}

// One position "POINT (x y)", more "LINESTRING (x y, x y)", "POINT Z" and
// "LINESTRING Z" for three axes; nothing for none.  Returns whether it
// wrote anything.
bool write_wkt(output &out, char type_code, const field_value &value);

}  // namespace dump
