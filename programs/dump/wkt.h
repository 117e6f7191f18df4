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
inline constexpr size_t position_room = 3 * number_room + 8;

template <typename Position>
constexpr bool has_float_axes = std::is_same_v<decltype(Position::x), float>;

// Floats of a position lie back to back, so a list's floats are one run.
static_assert(sizeof(coord_2f) == 2 * sizeof(float) && sizeof(coord_3f) == 3 * sizeof(float));

// "x y" or "x y z", each axis as put(at, value) writes it.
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

inline constexpr auto plain_number = [](char *at, auto value) {
    return put_plain_number(at, value);
};
inline constexpr auto json_number = [](char *at, auto value) { return put_json_number(at, value); };

// The two forms for write_position_list, each call inline: WKT's "x y"
// and JSON's "[x,y]", where a coordinate that is not a finite number is
// null.  A float position's axes come from a split run, from its i-th
// float on.
template <char axis_separator, bool bracketed, typename Number>
struct position_form {
    static constexpr std::string_view separator = bracketed ? "," : ", ";

    template <typename Position, typename Put>
    DUMP_INLINE static char *put_position(char *at, const Position &p, Put put) {
        if constexpr (bracketed) *at++ = '[';
        at = put_axes(at, p, axis_separator, put);
        if constexpr (bracketed) *at++ = ']';
        return at;
    }

    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p) const {
        return put_position(at, p, Number());
    }
    template <typename Position>
    DUMP_INLINE char *operator()(char *at, const Position &p, const float_splits &splits,
                                 int32_t i) const {
        return put_position(at, p, [&splits, &i](char *to, float value) {
            return put_split_float(to, value, splits, i++, Number());
        });
    }
};

using wkt_axes_form = position_form<' ', false, decltype(plain_number)>;
using json_position_form = position_form<',', true, decltype(json_number)>;

// The positions, the form's separator before each but the first, in batches: one
// reservation of room for a batch rather than one a position.  Batches stay
// small against the buffer, so that it still goes out nearly full.
inline constexpr int32_t positions_per_batch = 32;

// A batch of count positions (at least one) from at; first: whether it
// begins the list.
template <typename Position, typename Put>
char *put_positions(char *at, const Position *positions, int32_t count, bool first, Put put) {
    int32_t j = 0;
    if (first) at = put(at, positions[j++]);
    for (; j < count; ++j) at = put(detail::put_text(at, Put::separator), positions[j]);
    return at;
}

// The same for float positions, split as one run first, by the AVX2
// steps where the processor has them.
template <typename Position, typename Put>
char *put_split_positions(char *at, const Position *positions, int32_t count, bool first, Put put) {
    constexpr int32_t axes = has_z<Position> ? 3 : 2;
    float_splits splits;
    split_floats(positions, count * axes, splits);
    int32_t j = 0;
    if (first) at = put(at, positions[j++], splits, 0);
    for (; j < count; ++j)
        at = put(detail::put_text(at, Put::separator), positions[j], splits, j * axes);
    return at;
}

template <typename Position, typename Put>
void write_position_list(output &out, const Position *positions, int32_t count, Put put) {
    constexpr int32_t axes = has_z<Position> ? 3 : 2;
    static_assert(positions_per_batch * axes <= float_splits::most);
    for (int32_t i = 0; i < count;) {
        const int32_t end = std::min(count, i + positions_per_batch);
        char *at = out.reserve(size_t(end - i) * (position_room + Put::separator.size()));
        if constexpr (has_float_axes<Position>)
            at = put_split_positions(at, positions + i, end - i, i == 0, put);
        else
            at = put_positions(at, positions + i, end - i, i == 0, put);
        out.commit_to(at);
        i = end;
    }
}

// One position "POINT (x y)", more "LINESTRING (x y, x y)", "POINT Z" and
// "LINESTRING Z" for three axes; nothing for none.  Returns whether it
// wrote anything.
bool write_wkt(output &out, char type_code, const field_value &value);

}  // namespace dump
