// Opening and closing a table, its header, and its rows a batch at a time.
#include "table_reader.h"

#include <memory>
#include <new>

#include "package_types.h"
#include "row_walk.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

py::object name_or_none(const char *text) {
    if (text == nullptr || text[0] == '\0') return py::none();
    return latin1(text);
}

py::bytes bytes_of(const char *text) { return py::bytes(text != nullptr ? text : ""); }

// The handle, closed on every way out unless taken.
struct owned_handle {
    // A failed open can leave a handle here too, since its error path and message are read from
    // it, and it is closed after that.
    vpfh_table *table = nullptr;
    ~owned_handle() { vpfh_close(table); }
    vpfh_table *take() { return std::exchange(table, nullptr); }
};

}  // namespace

// Calls the Python class that configure stored, so configure must have run. The exception is set
// under the type of the object that call returned.
[[noreturn]] void raise_damaged_row(int32_t n, const std::string &path, const std::string &reason) {
    const py::object path_text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(path.data(), py::ssize_t(path.size())));
    const py::object error = types().damaged_row_error(n, path_text, latin1(trimmed(reason)));
    PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

py::list column_list(const vpfh_table *table) {
    py::list list;
    for (int32_t i = 0; i < vpfh_column_count(table); ++i) {
        vpfh_column_info c{};
        if (vpfh_column(table, i, &c) != VPFH_OK) continue;
        // A negative count marks a variable-length column and becomes None. The order of the
        // tuple's items is what Python callers index by.
        const py::object count = c.count < 0 ? py::object(py::none()) : py::int_(c.count);
        list.append(py::make_tuple(latin1(c.name), latin1(std::string_view(&c.type, 1)), count,
                                   latin1(std::string_view(&c.key_kind, 1)), latin1(c.description),
                                   name_or_none(c.value_table), name_or_none(c.thematic_index),
                                   name_or_none(c.narrative)));
    }
    return list;
}

// Returns (reader, 0, b"", b"") on success and (None, code, path, message) on failure. Path and
// message go out as undecoded bytes.
py::tuple table_reader::open(const std::string &path, const py::object &index_path) {
    auto reader = std::make_unique<table_reader>();
    // Declared outside the condition because options.index_path points into it until the open
    // returns.
    std::string index;
    if (!index_path.is_none()) index = index_path.cast<std::string>();
    vpfh_open_options options{};
    options.index_path = index_path.is_none() ? nullptr : index.c_str();
    owned_handle handle;
    vpfh_status status = VPFH_OK;
    {
        // Opening may wait on the disk, so other Python threads run meanwhile; nothing in this
        // block touches a Python object.
        const py::gil_scoped_release let_go;
        status = vpfh_open_ex(path.c_str(), &options, &handle.table);
    }
    // pybind11 turns this into a MemoryError.
    if (status == VPFH_NO_MEMORY) throw std::bad_alloc();
    if (status != VPFH_OK) {
        const int32_t code = status == VPFH_NOT_A_TABLE     ? not_a_table
                             : status == VPFH_INDEX_DAMAGED ? index_damaged
                                                            : errno_of(handle.table, status);
        // The bytes are copied while the handle is still open; its destructor closes it after the
        // return value is made.
        return py::make_tuple(py::none(), code, bytes_of(vpfh_error_path(handle.table)),
                              bytes_of(vpfh_error_message(handle.table)));
    }
    vpfh_table *table = handle.table;
    reader->path_ = path;
    reader->row_count_ = vpfh_row_count(table);
    reader->msb_first_ = vpfh_byte_order(table) == 'M';
    reader->variable_length_ = vpfh_record_length(table) < 0;
    reader->name_ = latin1(vpfh_table_name(table));
    reader->description_ = latin1(vpfh_description(table));
    reader->narrative_table_ = latin1(vpfh_narrative_table(table));
    reader->columns_ = column_list(table);
    // shapes_ is indexed by the table's column number, in step with cell_of.
    for (int32_t i = 0; i < vpfh_column_count(table); ++i) {
        vpfh_column_info c{};
        (void)vpfh_column(table, i, &c);
        reader->shapes_.push_back({c.type, c.count});
    }
    // From here the reader owns the table, and its destructor closes it if anything below throws.
    // The reader is already on the heap, so the address of messages_ that install hands over stays
    // the same.
    reader->table_ = handle.take();
    reader->messages_.install(reader->table_);
    return py::make_tuple(py::cast(reader.release(), py::return_value_policy::take_ownership), 0,
                          py::bytes(""), py::bytes(""));
}

// The table is closed first, so that messages from the close itself are warned as well.
table_reader::~table_reader() {
    if (!is_open()) return;
    vpfh_close(table_);
    messages_.warn_quietly();
}

void table_reader::close() {
    // Closing a second time does nothing.
    if (!is_open()) return;
    {
        const handle_lock::held held(lock_);
        // The pointer is cleared while the lock is held, so a call that was waiting for the lock
        // finds the table closed when it checks again.
        vpfh_close(std::exchange(table_, nullptr));
    }
    // Warned after the lock is let go: a warning can run Python code that comes back to this
    // table, and the same thread asking for the lock again is an error.
    messages_.warn();
}

void table_reader::require_open() const {
    if (!is_open()) throw py::value_error("the table is closed");
}

void table_reader::require_column(int32_t index) const {
    // A negative index is refused, not counted from the end as Python does.
    if (index < 0 || size_t(index) >= shapes_.size()) throw py::index_error("no such column");
}

py::list table_reader::columns() const {
    require_open();
    // Hands out the same list object on each call, made once at the open.
    return columns_;
}

// Ends a walk with the GIL held again. Messages come first, since both raises below leave the
// function; then a real failure wins over damage. Without skip_damage a walk stops at its first
// damaged row, so front is the one that ended it.
void table_reader::finish_walk(vpfh_status failure, const std::vector<damaged_row> &damaged,
                               bool skip_damage) {
    messages_.warn();
    if (failure != VPFH_OK) raise_failure(table_, failure);
    if (!damaged.empty() && !skip_damage)
        raise_damaged_row(damaged.front().number, path_, damaged.front().reason);
}

py::tuple table_reader::row(int64_t n, bool raw_text) {
    require_open();
    // Rows count from 1. The test is made on 64 bits, before the casts below: 4294967297 would
    // otherwise narrow to row 1.
    if (n < 1 || n > row_count_) throw py::index_error("row number outside the table");
    const handle_lock::held held(lock_);
    // Checked again because waiting for the lock lets the GIL go, and another thread may have
    // closed the table meanwhile.
    require_open();
    const vpfh_row *row = nullptr;
    const vpfh_status status = vpfh_row_at(table_, int32_t(n), &row);
    messages_.warn();
    if (status == VPFH_DAMAGED_ROW || status == VPFH_INDEX_DAMAGED)
        raise_damaged_row(int32_t(n), path_, row_reason(table_, int32_t(n)));
    if (status != VPFH_OK) raise_failure(table_, status);
    py::tuple values(shapes_.size());
    for (size_t i = 0; i < shapes_.size(); ++i)
        values[i] = value_object(cell_of(row, int32_t(i)), shapes_[i], raw_text);
    return values;
}

// With the GIL held: reading a row is little work beside the Python
// objects made of it, and letting the GIL go for each batch made eight
// threads iterating at once slower still (the GIL handed back and forth).
// So each row's values are made straight from the handle's row view.
py::tuple table_reader::rows(int64_t first, int64_t limit, bool raw_text, bool skip_damage) {
    require_open();
    const handle_lock::held held(lock_);
    require_open();
    py::list rows;
    std::vector<damaged_row> damaged;
    // A first below 1 starts at row 1.
    int64_t n = first < 1 ? 1 : first;
    vpfh_status failure = VPFH_OK;
    bool placed = false;
    // With first 5 and limit 3, end is 8: rows 5, 6 and 7 are read and n comes out as 8. A
    // negative limit reads nothing.
    for (const int64_t end = n + (limit < 0 ? 0 : limit); n < end && n <= row_count_; ++n) {
        const vpfh_row *row = nullptr;
        // Only the first row is sought by number; the rest follow in turn, damaged ones included.
        const vpfh_status status =
            placed ? vpfh_next(table_, &row) : vpfh_row_at(table_, int32_t(n), &row);
        placed = true;
        if (status == VPFH_OK) {
            py::tuple values(shapes_.size());
            for (size_t k = 0; k < shapes_.size(); ++k)
                values[k] = value_object(cell_of(row, int32_t(k)), shapes_[k], raw_text);
            // Each row carries its number, because skipped damaged rows leave gaps in the list.
            rows.append(py::make_tuple(n, std::move(values)));
            continue;
        }
        if (status != VPFH_DAMAGED_ROW && status != VPFH_INDEX_DAMAGED) {
            failure = status;
            break;
        }
        damaged.push_back({int32_t(n), row_reason(table_, int32_t(n))});
        if (!skip_damage) {
            // The break passes over the loop's own increment, so n is moved here: damage at row 6
            // returns 7, and the next call does not meet the same row again.
            ++n;
            break;
        }
    }
    messages_.warn();
    if (failure != VPFH_OK) raise_failure(table_, failure);
    // Unlike row, damage is returned and not raised, so the good rows before it are not lost. n is
    // where the next call should start.
    return py::make_tuple(rows, damaged_list(damaged), n);
}

}  // namespace vpfpy
