// Texts between the library and Python: the library's bytes are ISO 8859-1.
#pragma once

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>
#include <string_view>

namespace vpfpy {

inline pybind11::str latin1(std::string_view text) {
    PyObject *decoded =
        PyUnicode_DecodeLatin1(text.data(), pybind11::ssize_t(text.size()), nullptr);
    if (decoded == nullptr) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(decoded);
}

// The library starts most messages with a line end and ends some with one.
inline std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

}  // namespace vpfpy
