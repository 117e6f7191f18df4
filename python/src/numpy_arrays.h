// Arrays made through NumPy's own C interface.  A whole coordinate column
// is one array per row, hundreds of thousands of them; pybind11's array
// classes spend several hundred nanoseconds more on each.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace vpfpy::arrays {

// The element types of the arrays the module hands out.
enum class element : uint8_t { boolean, int16, int32, float32, float64 };

// Loads NumPy's C interface; once, when the module is imported.
void import_numpy();

// A new C-ordered array of the given shape (1 or 2 dimensions), its
// elements not set.
pybind11::object empty(element type, pybind11::ssize_t rows, pybind11::ssize_t columns = -1);

// Where an array made by empty keeps its elements.
void *data(const pybind11::object &array);

// An array of rows x columns elements of the given type over the elements
// at data, which base holds: a C-ordered, writeable view that keeps base.
pybind11::object view(element type, pybind11::ssize_t rows, pybind11::ssize_t columns, void *data,
                      const pybind11::object &base);

}  // namespace vpfpy::arrays
