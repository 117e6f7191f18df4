// A table being written by the Python module.  The package turns each
// Python value into the elements the handle takes; this sets them and
// appends the row.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table_handle.h"
#include "values.h"
#include "vpfhandle.h"

namespace vpfpy {

class table_writer {
public:
    // (the writer or None, the error number of a failed create or -1
    // (not_a_table) for a definition the handle refuses, the file it speaks
    // of, the handle's message).  A refused definition creates no file.
    static pybind11::tuple create(const std::string &path, const std::string &definition);

    table_writer() = default;
    ~table_writer();
    table_writer(const table_writer &) = delete;
    table_writer &operator=(const table_writer &) = delete;

    // Completes the index; the table can be read from then on.  OSError
    // when a row or the index did not reach the files.
    void close();
    bool is_open() const { return table_ != nullptr; }
    int32_t row_count() const { return row_count_; }
    bool msb_first() const { return msb_first_; }
    // As table_reader::columns.
    pybind11::list columns() const;

    // One (elements as bytes, or None; element count) per column, the
    // elements as vpfh_set takes them ('T' the text's characters); 'X'
    // columns are passed over.  A value the handle refuses raises
    // ValueError naming its column, and nothing of the row is written; a
    // failed write raises OSError, for this row and every one after it
    // (rows wait in the files' buffers, so a failure may show only at a
    // later row, or at the close).
    void append(const pybind11::list &values);

private:
    // Sets column col of the row being built.
    vpfh_status set(int32_t col, const char *data, int32_t count);

    vpfh_table *table_ = nullptr;
    handle_lock lock_;
    message_box messages_;
    int32_t row_count_ = 0;
    bool msb_first_ = false;
    std::vector<column_shape> shapes_;
    pybind11::list columns_;
    std::string path_;
};

}  // namespace vpfpy
