// An open table of the Python module: its descriptor, which only the
// library's calls (under a library_call) touch, and what the conversion
// needs of its columns, which stays when the table is closed.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "values.h"
#include "vpftable.h"

namespace vpfpy {

class table_reader {
public:
    // (the table or None, the error number of a failed open or
    // VPF_ERROR_NOT_A_TABLE, the file it speaks of, the library's messages)
    static pybind11::tuple open(const std::string &path);

    table_reader() = default;
    ~table_reader();
    table_reader(const table_reader &) = delete;
    table_reader &operator=(const table_reader &) = delete;

    void close();
    bool is_open() const { return table_.is_open != 0; }

    pybind11::str name() const;
    pybind11::str description() const;
    pybind11::str narrative_table() const;
    bool msb_first() const { return table_.msb_first != 0; }
    bool variable_length() const { return table_.record_length <= 0; }
    int32_t row_count() const { return row_count_; }
    // One tuple per column: (name, type, count or None, key kind,
    // description, value table, thematic index, narrative table), the
    // absent names None.
    pybind11::list columns() const;

    // The values of row n, a tuple in column order.  IndexError outside
    // 1 .. row_count; the package's DamagedRowError for a row the library
    // cannot read.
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

    // What the index holds against the table file: None when it accounts
    // for every row (or the rows are of fixed length), else (the count its
    // header gives, the entries it holds, the rows the table file holds).
    pybind11::object index_shortfall() const;

    // Every row as a GeoJSON-like Feature, made in C++ (see
    // feature_read.cpp), the geometry from column geometry (none when
    // negative): (features, [(n, reason)] of the damaged rows), read as
    // column reads.
    pybind11::tuple features(int32_t geometry, bool skip_damage);

private:
    // Closes the table; what the library said.
    std::string close_now();
    void require_open() const;
    void require_column(int32_t index) const;
    pybind11::tuple values_of(table_row row, bool raw_text) const;

    table_desc table_{};
    int32_t row_count_ = 0;
    std::vector<column_shape> shapes_;
    std::string path_;
};

// A row the library handed out, given back on every way out.
class held_row {
public:
    held_row(table_row row, const table_desc &table) : row_(row), table_(table) {}
    ~held_row() { release_row(row_, table_); }
    held_row(const held_row &) = delete;
    held_row &operator=(const held_row &) = delete;
    table_row get() const { return row_; }

private:
    table_row row_;
    const table_desc &table_;
};

// Raises the package's DamagedRowError for row n of the table at path.
[[noreturn]] void raise_damaged_row(int32_t n, const std::string &path, const std::string &reason);

}  // namespace vpfpy
