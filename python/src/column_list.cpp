/*
 * Turns a table's column definitions into a Python list of tuples, in column order, with text
 * decoded as Latin-1; it creates Python objects throughout, so the caller must hold the GIL.
 */
#include "column_list.h"

#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

py::object name_or_none(const char *text) {
    if (text == nullptr || text[0] == '\0') return py::none();
    return latin1(text);
}

}  // namespace

py::list column_list(const table_desc &table) {
    py::list list;
    for (int32_t i = 0; i < table.column_count; ++i) {
        const column_def &column = table.columns[i];
        const py::object count =
            column.element_count < 0 ? py::object(py::none()) : py::int_(column.element_count);
        // The type code and key kind are single characters without a terminating NUL, hence the
        // views of length 1.
        list.append(py::make_tuple(
            latin1(column.column_name), latin1(std::string_view(&column.type_code, 1)), count,
            latin1(std::string_view(&column.key_kind, 1)), latin1(column.column_description),
            name_or_none(column.value_table), name_or_none(column.thematic_index),
            name_or_none(column.narrative_name)));
    }
    return list;
}

}  // namespace vpfpy
