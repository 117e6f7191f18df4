// An open table of the Python module: its handle, which only calls that
// hold the object's lock touch, and what the conversion needs of its
// columns, which stays when the table is closed.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table_handle.h"
#include "values.h"
#include "vpfhandle.h"

namespace vpfpy {

// The module's codes of an open that failed for another reason than the
// system's (whose codes are error numbers, above 0).
enum open_failure : int32_t { not_a_table = -1, index_damaged = -2 };

class table_reader {
public:
    // (the table or None, the error number of a failed open, not_a_table
    // or index_damaged, the file it speaks of, the handle's message).
    // index_path, when not None, is read in place of the table's own index.
    // MemoryError when there is no memory for the table.
    static pybind11::tuple open(const std::string &path, const pybind11::object &index_path);

    table_reader() = default;
    ~table_reader();
    table_reader(const table_reader &) = delete;
    table_reader &operator=(const table_reader &) = delete;

    void close();
    bool is_open() const { return table_ != nullptr; }

    pybind11::str name() const { return name_; }
    pybind11::str description() const { return description_; }
    pybind11::str narrative_table() const { return narrative_table_; }
    bool msb_first() const { return msb_first_; }
    bool variable_length() const { return variable_length_; }
    int32_t row_count() const { return row_count_; }
    // One tuple per column: (name, type, count or None, key kind,
    // description, value table, thematic index, narrative table), the
    // absent names None.
    pybind11::list columns() const;

    // The values of row n, a tuple in column order.  IndexError outside
    // 1 .. row_count; the package's DamagedRowError for a row that does not
    // decode.
    pybind11::tuple row(int64_t n, bool raw_text);

    // Rows first, first + 1, ... up to limit of them: ([(n, values)],
    // [(n, reason)] of the damaged ones, the row number after the last
    // one looked at).  Without skip_damage, the rows end before the first
    // damaged row, which is the one listed.
    pybind11::tuple rows(int64_t first, int64_t limit, bool raw_text, bool skip_damage);

    // The whole column read at C speed, with the GIL released for the walk
    // of the rows: (values, [(n, reason)] of the damaged rows).  See
    // column_read.cpp for the form of the values.
    pybind11::tuple column(int32_t index, bool raw_text, bool skip_damage);

    // (mins..., maxs...) over a coordinate column, NaN left out; None when
    // it holds no coordinate.  With the damaged rows as for column.
    pybind11::tuple extent(int32_t index, bool skip_damage);

    // Every row as a GeoJSON-like Feature, made in C++ (see
    // feature_read.cpp), the geometry from column geometry (none when
    // negative): (features, [(n, reason)] of the damaged rows), read as
    // column reads.
    pybind11::tuple features(int32_t geometry, bool skip_damage);

private:
    void require_open() const;
    void require_column(int32_t index) const;
    // Raises what ended a walk: a failure, or the first damaged row when
    // damage is not skipped; warns the handle's messages.
    void finish_walk(vpfh_status failure, const std::vector<struct damaged_row> &damaged,
                     bool skip_damage);

    vpfh_table *table_ = nullptr;
    handle_lock lock_;
    message_box messages_;
    int32_t row_count_ = 0;
    bool msb_first_ = false;
    bool variable_length_ = false;
    std::vector<column_shape> shapes_;
    std::string path_;
    pybind11::str name_, description_, narrative_table_;
    pybind11::list columns_;
};

// Raises the package's DamagedRowError for row n of the table at path.
[[noreturn]] void raise_damaged_row(int32_t n, const std::string &path, const std::string &reason);

// One tuple per column of a handle's table, as table_reader::columns.
pybind11::list column_list(const vpfh_table *table);

}  // namespace vpfpy
