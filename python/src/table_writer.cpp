// Creating a table and appending rows: new_row, store_field for each
// value, write_next_row, release_row; close_table at the end.
#include "table_writer.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "column_list.h"
#include "definition_check.h"
#include "library_access.h"
#include "package_types.h"
#include "table_reader.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// The block comes from malloc and includes the terminating NUL. It is handed to vpf_open_table,
// and nothing here frees it.
char *malloc_copy(const std::string &text) {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// For a column named ID and the message "\nbad value\n" the error reads "column ID: the library
// refused the value (bad value)".
[[noreturn]] void raise_refused(const column_def &column, const std::string &messages) {
    std::string text =
        "column " + std::string(column.column_name) + ": the library refused the value";
    const std::string why = trimmed(messages);
    if (!why.empty()) text += " (" + why + ")";
    PyErr_SetObject(PyExc_ValueError, latin1(text).ptr());
    throw py::error_already_set();
}

}  // namespace

py::tuple table_writer::create(const std::string &path, const std::string &definition) {
    auto writer = std::make_unique<table_writer>();
    int32_t error = 0;
    std::string error_path;
    std::string messages;
    {
        library_call call;
        // The definition is checked before the open, since opening with "wb" is what would create
        // the file. A count of 0 or less ends in the same tuple as a failed open.
        if (columns_in_definition(definition) <= 0) {
            error = VPF_ERROR_NOT_A_TABLE;
            error_path = path;
        } else {
            writer->table_ = vpf_open_table(path.c_str(), 1, "wb", malloc_copy(definition));
            if (writer->table_.is_open == 0) {
                error = vpf_open_error();
                error_path = vpf_open_error_path();
            }
        }
        messages = call.take_messages();
    }
    if (error != 0 || !writer->is_open())
        return py::make_tuple(py::none(), error, py::bytes(error_path), py::bytes(messages));
    writer->path_ = path;
    return py::make_tuple(py::cast(writer.release(), py::return_value_policy::take_ownership), 0,
                          py::bytes(""), py::bytes(messages));
}

// Rows wait in the files' buffers until the close; a table that does not
// reach its files is an error when closed, a warning when dropped.
table_writer::~table_writer() {
    // A destructor must not throw, so both outcomes become warnings: the library's messages after
    // a whole close, otherwise the text close would have raised.
    if (!is_open()) return;
    const closing closed = close_now();
    warn_messages_quietly(closed.whole ? closed.messages : not_whole(closed));
}

void table_writer::close() {
    if (!is_open()) return;
    const closing closed = close_now();
    // On failure the messages become part of the error's text and are not issued as a warning as
    // well.
    if (!closed.whole) {
        PyErr_SetObject(PyExc_OSError, latin1(not_whole(closed)).ptr());
        throw py::error_already_set();
    }
    warn_messages(closed.messages);
}

table_writer::closing table_writer::close_now() {
    library_call call;
    // The close comes first, in a statement of its own, so that take_messages picks up what it
    // wrote.
    const bool whole = close_table_checked(&table_) == 0;
    return {whole, call.take_messages()};
}

std::string table_writer::not_whole(const closing &closed) const {
    std::string text = path_ + ": the table did not reach its files";
    const std::string why = trimmed(closed.messages);
    if (!why.empty()) text += " (" + why + ")";
    return text;
}

py::list table_writer::columns() const {
    if (!is_open()) throw py::value_error("the table is closed");
    return column_list(table_);
}

// Fills one library row column by column and writes it only when every value has been accepted.
// Any exception before write_next_row leaves through held_row, which releases the half-filled row
// while call still holds the lock.
void table_writer::append(const py::list &values) {
    if (!is_open()) throw py::value_error("the table is closed");
    if (values.size() != size_t(table_.column_count))
        throw py::value_error("one value per column is needed");
    std::string messages;
    {
        library_call call;
        const held_row row(new_row(table_), table_);
        for (int32_t i = 0; i < table_.column_count; ++i) {
            const column_def &column = table_.columns[i];
            // The list still needs an entry for such a column, because the length check counts it,
            // but the entry is never looked at.
            if (column.type_code == 'X') continue;
            // This keeps the pair alive for the whole turn, and with it the bytes object that data
            // points into.
            const py::tuple value = values[size_t(i)].cast<py::tuple>();
            const py::handle elements = value[0];
            const auto count = value[1].cast<int32_t>();
            // Null data is an error only when elements is not None: PyBytes_AsString then met
            // something other than bytes and has set a TypeError. For None, store_field gets a
            // null pointer along with the count.
            const char *data = elements.is_none() ? nullptr : PyBytes_AsString(elements.ptr());
            if (!elements.is_none() && data == nullptr) throw py::error_already_set();
            if (store_field(i, row.get(), table_, data, count) != 0)
                raise_refused(column, call.take_messages());
        }
        if (write_next_row(row.get(), &table_) != 0) {
            const std::string why = trimmed(call.take_messages());
            // row_count is the number of rows so far, so with 41 of them the message speaks of row
            // 42.
            std::string text = "cannot append row " + std::to_string(table_.row_count + 1);
            if (!why.empty()) text += ": " + why;
            PyErr_SetObject(PyExc_OSError, latin1(text).ptr());
            throw py::error_already_set();
        }
        messages = call.take_messages();
    }
    // Issued after the block, without the lock. By now the row has been written, so if a filter
    // turns the warning into an exception, append raises although the row was added; a caller that
    // repeats the append would add it twice.
    warn_messages(messages);
}

}  // namespace vpfpy
