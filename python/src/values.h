// One column's value of a row, as a Python object.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include "vpftable.h"

namespace vpfpy {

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
pybind11::object value_object(const field_value &value, column_shape column, bool raw_text);

// A key triplet as the package's Key: None for an id the triplet leaves out.
pybind11::object key_object(const key_triplet &key);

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
