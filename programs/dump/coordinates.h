// The coordinate columns of a table ('C', 'Z', 'B', 'Y'), their positions
// widened to double, and the extent they cover.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vpftable.h"

namespace dump {

constexpr bool is_coordinate_type(char type_code) {
    return type_code == 'C' || type_code == 'Z' || type_code == 'B' || type_code == 'Y';
}

// 3 for the three-dimensional types, 2 for the others.
constexpr int axes_of(char type_code) { return type_code == 'Z' || type_code == 'Y' ? 3 : 2; }

// The positions of the table's coordinate columns, in column order.
std::vector<int32_t> coordinate_columns(const table_desc &table);

namespace detail {
template <typename Element, int Axes, typename Visit>
void visit_elements(const void *data, int32_t count, Visit &visit) {
    const auto *elements = static_cast<const Element *>(data);
    for (int32_t i = 0; i < count; ++i) {
        const Element &e = elements[i];
        if constexpr (Axes == 3)
            visit(double(e.x), double(e.y), double(e.z));
        else
            visit(double(e.x), double(e.y), 0.0);
    }
}
}  // namespace detail

// Calls visit(x, y, z) for each position the value holds, in order; z is 0
// for two axes.  A value without data (no elements, or coordinates that
// found no memory when the row was read) has none.
template <typename Visit>
void for_each_position(char type_code, const field_value &value, Visit &&visit) {
    if (value.data == nullptr || value.count <= 0) return;
    switch (type_code) {
        case 'C': detail::visit_elements<coord_2f, 2>(value.data, value.count, visit); break;
        case 'Z': detail::visit_elements<coord_3f, 3>(value.data, value.count, visit); break;
        case 'B': detail::visit_elements<coord_2d, 2>(value.data, value.count, visit); break;
        case 'Y': detail::visit_elements<coord_3d, 3>(value.data, value.count, visit); break;
        default: break;
    }
}

// A position is drawable when every axis it has is a finite number: NaN
// (the null value of floats among them) and the infinities are not.
inline bool is_finite_position(double x, double y, double z, int axes) {
    return std::isfinite(x) && std::isfinite(y) && (axes < 3 || std::isfinite(z));
}

// The smallest box around every finite position added.
struct extent {
    int axes = 2;
    std::array<double, 3> min{std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity()};
    std::array<double, 3> max{-std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    int64_t positions = 0;

    void add(double x, double y, double z) {
        if (!is_finite_position(x, y, z, axes)) return;
        const double at[3] = {x, y, z};
        for (int a = 0; a < axes; ++a) {
            if (at[a] < min[size_t(a)]) min[size_t(a)] = at[a];
            if (at[a] > max[size_t(a)]) max[size_t(a)] = at[a];
        }
        ++positions;
    }
    // The union with another extent; the first two axes only when the
    // two differ in axes.
    void merge(const extent &other);
    bool empty() const { return positions == 0; }
};

}  // namespace dump
