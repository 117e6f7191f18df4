#include "row_walk.h"

#include "text.h"

namespace py = pybind11;

namespace vpfpy {

py::list damaged_list(const std::vector<damaged_row> &damaged) {
    py::list list;
    for (const damaged_row &row : damaged) {
        list.append(py::make_tuple(row.number, latin1(trimmed(row.reason))));
    }
    return list;
}

bool keep_rows(const table_desc &table, library_call &call, bool skip_damage, int32_t first,
               int32_t limit, row_walker &walker, kept_rows &kept,
               std::vector<damaged_row> &damaged) {
    kept.first = first;
    const py::gil_scoped_release let_go;
    for (int32_t n = first; n < first + limit && n <= table.row_count; ++n) {
        table_row row = walker.row(n);
        kept.rows.push_back(row);
        if (row != nullptr) continue;
        damaged.push_back({n, call.take_messages()});
        if (!skip_damage) return false;
    }
    return true;
}

}  // namespace vpfpy
