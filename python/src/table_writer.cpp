// Creating a table and appending rows: vpfh_create, vpfh_set or
// vpfh_set_text for each value, vpfh_write_row; vpfh_close at the end.
#include "table_writer.h"

#include <cstring>
#include <memory>
#include <new>

#include "package_types.h"
#include "table_reader.h"
#include "text.h"
#include "vpftypes.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

[[noreturn]] void raise_os_error(const std::string &text) {
    PyErr_SetObject(PyExc_OSError, latin1(text).ptr());
    throw py::error_already_set();
}

// The one null element a variable column of numbers, dates or key
// triplets holds when it is given none, as the library's writer stores it.
struct null_element {
    unsigned char bytes[sizeof(vpfh_key) > 20 ? sizeof(vpfh_key) : 20] = {};
    explicit null_element(char type) {
        switch (type) {
            case 'I': store(int32_t(VPF_NULL_INT)); break;
            case 'S': store(int16_t(VPF_NULL_SHORT)); break;
            case 'F': store(uint32_t(VPF_NULL_FLOAT_BITS)); break;
            case 'R': store(uint64_t(VPF_NULL_DOUBLE_BITS)); break;
            case 'D': std::memset(bytes, ' ', 20); break;
            default: break;  // 'K': a triplet of no ids
        }
    }
    template <typename T>
    void store(T value) {
        std::memcpy(bytes, &value, sizeof value);
    }
};

}  // namespace

py::tuple table_writer::create(const std::string &path, const std::string &definition) {
    auto writer = std::make_unique<table_writer>();
    vpfh_table *table = nullptr;
    vpfh_status status = VPFH_OK;
    {
        const py::gil_scoped_release let_go;
        status = vpfh_create(path.c_str(), definition.c_str(), &table);
    }
    if (status == VPFH_NO_MEMORY) {
        vpfh_close(table);
        throw std::bad_alloc();
    }
    if (status != VPFH_OK) {
        const int32_t code =
            status == VPFH_BAD_ARGUMENT ? int32_t(not_a_table) : errno_of(table, status);
        const py::tuple failed = py::make_tuple(py::none(), code, py::bytes(vpfh_error_path(table)),
                                                py::bytes(vpfh_error_message(table)));
        vpfh_close(table);
        return failed;
    }
    writer->table_ = table;
    writer->path_ = path;
    writer->msb_first_ = vpfh_byte_order(table) == 'M';
    writer->columns_ = column_list(table);
    for (int32_t i = 0; i < vpfh_column_count(table); ++i) {
        vpfh_column_info c{};
        (void)vpfh_column(table, i, &c);
        writer->shapes_.push_back({c.type, c.count});
    }
    writer->messages_.install(table);
    return py::make_tuple(py::cast(writer.release(), py::return_value_policy::take_ownership), 0,
                          py::bytes(""), py::bytes(""));
}

// Rows wait in the files' buffers until the close; a table that does not
// reach its files is an error when closed, a warning when dropped.
table_writer::~table_writer() {
    if (!is_open()) return;
    const vpfh_status status = vpfh_close(std::exchange(table_, nullptr));
    if (status != VPFH_OK) messages_.lines.push_back(path_ + ": the table did not reach its files");
    messages_.warn_quietly();
}

void table_writer::close() {
    if (!is_open()) return;
    vpfh_status status = VPFH_OK;
    std::string why;
    {
        const handle_lock::held held(lock_);
        if (!is_open()) return;
        {
            const py::gil_scoped_release let_go;
            // The handle's message of a failed close lives until the close
            // returns: the failure is read from the status alone.
            status = vpfh_close(std::exchange(table_, nullptr));
        }
    }
    if (status == VPFH_NO_MEMORY) throw std::bad_alloc();
    if (status != VPFH_OK)
        raise_os_error(path_ + ": the table did not reach its files (" + vpfh_status_text(status) +
                       ")");
    messages_.warn();
}

py::list table_writer::columns() const {
    if (!is_open()) throw py::value_error("the table is closed");
    return columns_;
}

vpfh_status table_writer::set(int32_t col, const char *data, int32_t count) {
    const column_shape shape = shapes_[size_t(col)];
    if (shape.type == 'T') return vpfh_set_text(table_, col, data != nullptr ? data : "", count);
    if (count == 0 && shape.count < 0 && !is_coordinate_type(shape.type)) {
        const null_element null(shape.type);
        return vpfh_set(table_, col, null.bytes, 1);
    }
    return vpfh_set(table_, col, count > 0 ? data : nullptr, count);
}

void table_writer::append(const py::list &values) {
    if (!is_open()) throw py::value_error("the table is closed");
    const handle_lock::held held(lock_);
    if (!is_open()) throw py::value_error("the table is closed");
    if (values.size() != shapes_.size()) throw py::value_error("one value per column is needed");
    // Every column but 'X' is set, so that nothing of a refused row stays
    // in the row being built.
    for (size_t i = 0; i < shapes_.size(); ++i) {
        if (shapes_[i].type == 'X') continue;
        const py::tuple value = values[i].cast<py::tuple>();
        const py::handle elements = value[0];
        auto count = value[1].cast<int32_t>();
        const char *data = nullptr;
        if (!elements.is_none()) {
            data = PyBytes_AsString(elements.ptr());
            if (data == nullptr) throw py::error_already_set();
            if (shapes_[i].type == 'T') count = int32_t(PyBytes_Size(elements.ptr()));
        } else if (shapes_[i].type == 'T') {
            count = 0;
        }
        const vpfh_status status = set(int32_t(i), data, count);
        if (status == VPFH_NO_MEMORY) raise_failure(table_, status);
        if (status != VPFH_OK) {
            const std::string text =
                "column " + columns_[i].cast<py::tuple>()[0].cast<std::string>() +
                ": the library refused the value (" + vpfh_error_message(table_) + ")";
            PyErr_SetObject(PyExc_ValueError, latin1(text).ptr());
            throw py::error_already_set();
        }
    }
    const vpfh_status status = vpfh_write_row(table_);
    messages_.warn();
    if (status == VPFH_NO_MEMORY) raise_failure(table_, status);
    if (status != VPFH_OK)
        raise_os_error("cannot append row " + std::to_string(row_count_ + 1) + ": " +
                       vpfh_error_message(table_));
    ++row_count_;
}

}  // namespace vpfpy
