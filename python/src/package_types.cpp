/*
 * Keeps the package's classes in one process-wide struct, which configure_types fills, and turns
 * library messages into Python warnings. The callers must hold the GIL.
 */
#include "package_types.h"

#include <string>

#include "text.h"

namespace py = pybind11;

namespace vpfpy {

package_types &types() {
    static package_types kept;
    return kept;
}

void configure_types(const py::object &key, const py::object &damaged_row_error,
                     const py::object &table_warning) {
    // Released never: the extension may be called until the interpreter
    // is gone.
    types() = {key.inc_ref(), damaged_row_error.inc_ref(), table_warning.inc_ref()};
}

void warn_messages(const std::string &messages) {
    const std::string text = trimmed(messages);
    if (text.empty()) return;
    py::handle category = types().table_warning ? types().table_warning : PyExc_UserWarning;
    const py::str message = latin1(text);
    // Stack level 2 places the warning at the caller of the Python code that entered the
    // extension. The result is nonzero when a warning filter turns the warning into an exception.
    if (PyErr_WarnEx(category.ptr(), PyUnicode_AsUTF8(message.ptr()), 2) != 0)
        throw py::error_already_set();
}

void warn_messages_quietly(const std::string &messages) noexcept {
    try {
        warn_messages(messages);
    } catch (py::error_already_set &error) {
        error.discard_as_unraisable("vpftable: a library message");
    } catch (...) {
    }
}

}  // namespace vpfpy
