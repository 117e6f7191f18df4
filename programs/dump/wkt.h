// The positions of a coordinate value ('C', 'Z', 'B', 'Y') as WKT, and
// the typed walk over them that the JSON forms share: each axis keeps the
// shortest form of its own float or double.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "dump/output_sink.h"
#include "numbers/numbers.h"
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

template <typename Position>
constexpr bool has_z = requires(Position p) {
    p.z;
};

// Without a branch, so that a loop over many positions needs none.
template <typename Position>
bool all_axes_finite(const Position &p) {
    unsigned finite = unsigned(std::isfinite(p.x)) & unsigned(std::isfinite(p.y));
    if constexpr (has_z<Position>) finite &= unsigned(std::isfinite(p.z));
    return finite != 0;
}

// Whether every axis of every position is a finite number: the bits of
// all the axes tested as one run, without a branch.
template <typename Position>
bool all_positions_finite(const Position *positions, int32_t count) {
    using axis = decltype(Position::x);
    using word = std::conditional_t<sizeof(axis) == 4, uint32_t, uint64_t>;
    constexpr word exponent = sizeof(axis) == 4 ? word(0x7F800000u) : word(0x7FF0000000000000u);
    constexpr size_t axes = sizeof(Position) / sizeof(axis);
    static_assert(sizeof(Position) == axes * sizeof(axis));
    const auto *bytes = reinterpret_cast<const unsigned char *>(positions);
    word unusual = 0;
    for (size_t i = 0; i < size_t(count) * axes; ++i) {
        word bits;
        std::memcpy(&bits, bytes + i * sizeof bits, sizeof bits);
        unusual |= word((bits & exponent) == exponent);
    }
    return unusual == 0;
}

// Room one position takes in any form.
inline constexpr size_t position_room = 3 * numbers::number_room + 8;

// The two forms for write_position_list: WKT's "x y" and JSON's "[x,y]",
// where a coordinate that is not a finite number is null; Axis is the
// coordinates' number type, axes their count.
template <typename Axis, int axes>
struct wkt_axes_form {
    using number = Axis;
    static constexpr int group = axes;
    static constexpr numbers::style style = numbers::style::plain;
    static constexpr std::string_view open = "", inner = " ", close = "", between = ", ";
};

template <typename Axis, int axes>
struct json_position_form {
    using number = Axis;
    static constexpr int group = axes;
    static constexpr numbers::style style = numbers::style::json;
    static constexpr std::string_view open = "[", inner = ",", close = "]", between = ",";
};

template <typename Position>
constexpr int axes_of = has_z<Position> ? 3 : 2;

// The positions, the form's separator before each but the first, in batches: one
// reservation of room for a batch rather than one a position.  Batches stay
// small against the buffer, so that it still goes out nearly full.
inline constexpr int32_t positions_per_batch = 32;

// first: whether the list begins with these positions.
template <template <typename, int> class Form, typename Position>
void write_position_list(output &out, const Position *positions, int32_t count, bool first = true) {
    using form = Form<decltype(Position::x), axes_of<Position>>;
    const auto *axes = reinterpret_cast<const typename form::number *>(positions);
    for (int32_t i = 0; i < count;) {
        const int32_t end = std::min(count, i + positions_per_batch);
        char *at = out.reserve(size_t(end - i) * (position_room + form::between.size()));
        at = numbers::put_run<form::style, form>(at, axes + size_t(i) * form::group, end - i,
                                                 first && i == 0);
        out.commit_to(at);
        i = end;
    }
}

// One position "POINT (x y)", more "LINESTRING (x y, x y)", "POINT Z" and
// "LINESTRING Z" for three axes; nothing for none.  Returns whether it
// wrote anything.
bool write_wkt(output &out, char type_code, const field_value &value);

}  // namespace dump
