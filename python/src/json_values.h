// A row's values as tabdump's JSON shows them, made as plain Python
// objects (None, int, float, str, list, dict), for GeoJSON-like features:
// - a null number, and any number that is not finite, is None, alone or in
//   a list;
// - a text cut at its first NUL, trailing blanks removed; a fixed-count
//   text of blanks is None (a variable one is '');
// - a date with its trailing blanks removed, None when all blanks;
// - coordinates a list [x, y] or [x, y, z] for a column of one, else a
//   list of them; None for a value of no positions;
// - a key triplet a dict of the ids it holds, of 'row', 'tile' and
//   'external'.
#pragma once

#include <pybind11/pybind11.h>

#include "values.h"

namespace vpfpy {

// The containers a feature is made of hold only numbers, texts and other
// such containers: none can close a reference cycle, so the collector is
// told to leave each alone once it is filled (CPython tracks a dict again
// when a container is put into it).  A collection is millions of them,
// and each pass of the collector would walk them all.
inline void untrack(const pybind11::object &container) { PyObject_GC_UnTrack(container.ptr()); }

// The strings every feature of a walk shares, made once for it.
struct json_names {
    json_names();
    pybind11::str type, feature, id, geometry, properties, coordinates, point, line_string, row,
        tile, external;
};

// The types the JSON form has a value for (all but 'X').
constexpr bool is_json_type(char type) {
    switch (type) {
        case 'T':
        case 'I':
        case 'S':
        case 'F':
        case 'R':
        case 'D':
        case 'C':
        case 'Z':
        case 'B':
        case 'Y':
        case 'K': return true;
        default: return false;
    }
}

pybind11::object json_value(const cell &value, column_shape column, const json_names &names);

// The GeoJSON geometry of a coordinate value, of its positions whose every
// axis is finite: a Point for one, a LineString for more, None for none.
pybind11::object json_geometry(const cell &value, char type, const json_names &names);

}  // namespace vpfpy
