// Opening and closing a table, its header, and its rows one at a time.
#include "table_reader.h"

#include <memory>

#include "column_list.h"
#include "library_access.h"
#include "package_types.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

[[noreturn]] void raise_damaged_row(int32_t n, const std::string &path, const std::string &reason) {
    const py::object path_text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(path.data(), py::ssize_t(path.size())));
    const py::object error = types().damaged_row_error(n, path_text, latin1(trimmed(reason)));
    PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

py::tuple table_reader::open(const std::string &path) {
    auto reader = std::make_unique<table_reader>();
    table_desc &table = reader->table_;
    int32_t error = 0;
    std::string error_path;
    std::string messages;
    {
        library_call call;
        table = vpf_open_table(path.c_str(), 1, "rb", nullptr);
        messages = call.take_messages();
        if (table.is_open == 0) {
            error = vpf_open_error();
            error_path = vpf_open_error_path();
        } else if (table.column_count <= 0) {
            // A header of no columns: not even an ID.
            close_table(&table);
            error = VPF_ERROR_NOT_A_TABLE;
            error_path = path;
        }
    }
    if (error != 0 || table.is_open == 0)
        return py::make_tuple(py::none(), error, py::bytes(error_path), py::bytes(messages));
    reader->path_ = path;
    reader->row_count_ = table.row_count;
    for (int32_t i = 0; i < table.column_count; ++i)
        reader->shapes_.push_back({table.columns[i].type_code, table.columns[i].element_count});
    return py::make_tuple(py::cast(reader.release(), py::return_value_policy::take_ownership), 0,
                          py::bytes(""), py::bytes(messages));
}

table_reader::~table_reader() {
    if (is_open()) warn_messages_quietly(close_now());
}

void table_reader::close() {
    if (is_open()) warn_messages(close_now());
}

std::string table_reader::close_now() {
    library_call call;
    close_table(&table_);
    return call.take_messages();
}

void table_reader::require_open() const {
    if (!is_open()) throw py::value_error("the table is closed");
}

void table_reader::require_column(int32_t index) const {
    if (index < 0 || size_t(index) >= shapes_.size()) throw py::index_error("no such column");
}

py::str table_reader::name() const { return latin1(table_.table_name); }
py::str table_reader::description() const { return latin1(table_.table_description); }
py::str table_reader::narrative_table() const { return latin1(table_.narrative_table); }

py::list table_reader::columns() const {
    require_open();
    return column_list(table_);
}

py::tuple table_reader::values_of(table_row row, bool raw_text) const {
    py::tuple values(shapes_.size());
    for (size_t i = 0; i < shapes_.size(); ++i)
        values[i] = value_object(row[i], shapes_[i], raw_text);
    return values;
}

py::tuple table_reader::row(int64_t n, bool raw_text) {
    require_open();
    if (n < 1 || n > row_count_) throw py::index_error("row number outside the table");
    std::string reason;
    {
        library_call call;
        const held_row row(fetch_row(int32_t(n), table_), table_);
        if (row.get() != nullptr) return values_of(row.get(), raw_text);
        reason = call.take_messages();
    }
    raise_damaged_row(int32_t(n), path_, reason);
}

py::tuple table_reader::rows(int64_t first, int64_t limit, bool raw_text, bool skip_damage) {
    require_open();
    py::list rows;
    py::list damaged;
    int64_t n = first < 1 ? 1 : first;
    {
        library_call call;
        for (const int64_t end = n + limit; n < end && n <= row_count_; ++n) {
            const held_row row(fetch_row(int32_t(n), table_), table_);
            if (row.get() != nullptr) {
                rows.append(py::make_tuple(n, values_of(row.get(), raw_text)));
                continue;
            }
            damaged.append(py::make_tuple(n, latin1(trimmed(call.take_messages()))));
            if (!skip_damage) {
                ++n;
                break;
            }
        }
    }
    return py::make_tuple(rows, damaged, n);
}

py::object table_reader::index_shortfall() const {
    require_open();
    index_survey survey{};
    {
        library_call call;
        if (survey_index(path_.c_str(), table_, &survey) != 1) return py::none();
    }
    return py::make_tuple(survey.count, survey.entries, survey.rows);
}

}  // namespace vpfpy
