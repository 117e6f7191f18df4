// A table being written by the Python module.  The package turns each
// Python value into the elements the library takes; this appends them.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "vpftable.h"

namespace vpfpy {

class table_writer {
public:
    // (the writer or None, the error number of a failed open or
    // VPF_ERROR_NOT_A_TABLE for a definition the library rejects, the file
    // it speaks of, the library's messages).  A rejected definition
    // creates no file.
    static pybind11::tuple create(const std::string &path, const std::string &definition);

    table_writer() = default;
    ~table_writer();
    table_writer(const table_writer &) = delete;
    table_writer &operator=(const table_writer &) = delete;

    // Completes the index; the table can be read from then on.  OSError
    // when a row or the index did not reach the files.
    void close();
    bool is_open() const { return table_.is_open != 0; }
    int32_t row_count() const { return table_.row_count; }
    bool msb_first() const { return table_.msb_first != 0; }
    // As table_reader::columns.
    pybind11::list columns() const;

    // One (elements as bytes, or None; element count) per column, in the
    // form store_field takes; 'X' columns are passed over.  A value the
    // library refuses raises ValueError naming its column, and nothing of
    // the row is written; a failed write raises OSError, for this row and
    // every one after it (rows wait in the files' buffers, so a failure
    // may show only at a later row, or at the close).
    void append(const pybind11::list &values);

private:
    // Closes the table, completing its index: whether every row reached
    // the files, and what the library said.
    struct closing {
        bool whole;
        std::string messages;
    };
    closing close_now();
    std::string not_whole(const closing &closed) const;

    table_desc table_{};
    std::string path_;
};

}  // namespace vpfpy
