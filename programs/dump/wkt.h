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

#include "dump/float_batch.h"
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

// Whether every axis of every position is a finite number: the bits of
// all the axes tested as one run, without a branch, which the compilers
// turn into vector code.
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
inline constexpr size_t position_room = 3 * number_room + 8;

template <typename Position>
constexpr bool has_float_axes = std::is_same_v<decltype(Position::x), float>;

// Floats of a position lie back to back, so a list's floats are one run.
static_assert(sizeof(coord_2f) == 2 * sizeof(float) && sizeof(coord_3f) == 3 * sizeof(float));

// "x y" or "x y z"; each axis as put(at, value) writes it, for float
// positions from the split run, axes from its i-th float on.
template <typename Position, typename Put>
DUMP_INLINE char *put_axes(char *at, const Position &p, char separator, Put put) {
    at = put(at, p.x);
    *at++ = separator;
    at = put(at, p.y);
    if constexpr (has_z<Position>) {
        *at++ = separator;
        at = put(at, p.z);
    }
    return at;
}

template <typename Position, typename Put>
DUMP_INLINE char *put_split_axes(char *at, const Position &p, const float_splits &splits, int32_t i,
                                 char separator, Put put) {
    at = put_split_float(at, p.x, splits, i, put);
    *at++ = separator;
    at = put_split_float(at, p.y, splits, i + 1, put);
    if constexpr (has_z<Position>) {
        *at++ = separator;
        at = put_split_float(at, p.z, splits, i + 2, put);
    }
    return at;
}

inline constexpr auto plain_number = [](char *at, auto value) {
    return put_plain_number(at, value);
};
inline constexpr auto json_number = [](char *at, auto value) { return put_json_number(at, value); };

template <typename Position>
DUMP_INLINE char *put_wkt_axes(char *at, const Position &p) {
    return put_axes(at, p, ' ', plain_number);
}

// "[x,y]" or "[x,y,z]"; a coordinate that is not a finite number is null.
template <typename Position>
DUMP_INLINE char *put_json_position(char *at, const Position &p) {
    *at++ = '[';
    at = put_axes(at, p, ',', json_number);
    *at++ = ']';
    return at;
}

// The two forms for write_position_list, each call inline.
struct wkt_axes_form {
    static constexpr std::string_view separator = ", ";
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p) const {
        return put_wkt_axes(at, p);
    }
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p, const float_splits &splits,
                                 int32_t i) const {
        return put_split_axes(at, p, splits, i, ' ', plain_number);
    }
};

struct json_position_form {
    static constexpr std::string_view separator = ",";
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p) const {
        return put_json_position(at, p);
    }
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p, const float_splits &splits,
                                 int32_t i) const {
        *at++ = '[';
        at = put_split_axes(at, p, splits, i, ',', json_number);
        *at++ = ']';
        return at;
    }
};

// The positions, the form's separator before each but the first, in batches: one
// reservation of room for a batch rather than one a position.  Batches stay
// small against the buffer, so that it still goes out nearly full.
inline constexpr int32_t positions_per_batch = 32;

template <typename Position, typename Put>
void write_position_list(output &out, const Position *positions, int32_t count, Put put) {
    constexpr std::string_view separator = Put::separator;
    constexpr int32_t axes = has_z<Position> ? 3 : 2;
    static_assert(positions_per_batch * axes <= float_splits::most);
    for (int32_t i = 0; i < count;) {
        const int32_t end = std::min(count, i + positions_per_batch);
        [[maybe_unused]] float_splits splits;
        if constexpr (has_float_axes<Position>)
            split_floats(positions + i, (end - i) * axes, splits);
        const auto put_one = [&](char *at, int32_t j) {
            if constexpr (has_float_axes<Position>)
                return put(at, positions[j], splits, (j - i) * axes);
            else
                return put(at, positions[j]);
        };
        char *at = out.reserve(size_t(end - i) * (position_room + separator.size()));
        int32_t j = i;
        if (j == 0) at = put_one(at, j++);
        for (; j < end; ++j) at = put_one(detail::put_text(at, separator), j);
        out.commit_to(at);
        i = end;
    }
}

// One position "POINT (x y)", more "LINESTRING (x y, x y)", "POINT Z" and
// "LINESTRING Z" for three axes; nothing for none.  Returns whether it
// wrote anything.
bool write_wkt(output &out, char type_code, const field_value &value);

}  // namespace dump
