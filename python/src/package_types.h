// The classes the Python package defines for the extension: the key
// triplet's named tuple, the damaged-row error and the warning the
// library's messages become.  The package hands them over once, at import.
#pragma once

#include <pybind11/pybind11.h>

namespace vpfpy {

struct package_types {
    pybind11::handle key;
    pybind11::handle damaged_row_error;
    pybind11::handle table_warning;
};

package_types &types();

// Hands the classes over; they live as long as the process.
void configure_types(const pybind11::object &key, const pybind11::object &damaged_row_error,
                     const pybind11::object &table_warning);

// Turns what the library wrote into one warning, when it wrote anything
// but blanks and line ends.
void warn_messages(const std::string &messages);

// The same from a place that must not throw (a destructor): a warning
// turned into an error is reported as unraisable.
void warn_messages_quietly(const std::string &messages) noexcept;

}  // namespace vpfpy
