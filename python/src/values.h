// One column's value of a row, as a Python object.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include "vpfhandle.h"

namespace vpfpy {

// One column's elements in a row: their count and the decoded elements in
// the machine's order (as vpfh_elements gives them; none when the count
// is 0).
struct cell {
    int32_t count;
    const void *data;
};

// Column col of a row the handle gives.
inline cell cell_of(const vpfh_row *row, int32_t col) {
    const int32_t count = vpfh_count(row, col);
    return {count > 0 ? count : 0, vpfh_elements(row, col)};
}

// What the conversion needs of a column: its type letter and its element
// count from the header (-1: variable).  A column of exactly one element
// gives a single value, any other an array or a list.
struct column_shape {
    char type;
    int32_t count;
    bool single() const { return count == 1; }
};

// The mapping of tabdump's JSON, in Python's types: texts are str decoded
// as ISO 8859-1 with trailing blanks removed, None for a fixed count of
// blanks (or the stored bytes when raw_text is set); dates lose their
// trailing blanks; arrays of integers are masked where null.
pybind11::object value_object(const cell &value, column_shape column, bool raw_text);

// A key triplet as the package's Key: None for an id the triplet leaves out.
pybind11::object key_object(const vpfh_key &key);

// Coordinates of a 'C', 'Z', 'B' or 'Y' value as an array of count rows;
// none when the value has no data.
pybind11::object coordinate_array(const void *data, int32_t count, char type);

// Elements of each coordinate type: 2 or 3 components, float or double.
constexpr int coordinate_dimensions(char type) { return type == 'Z' || type == 'Y' ? 3 : 2; }
constexpr bool coordinates_in_doubles(char type) { return type == 'B' || type == 'Y'; }
constexpr bool is_coordinate_type(char type) {
    return type == 'C' || type == 'Z' || type == 'B' || type == 'Y';
}

}  // namespace vpfpy
