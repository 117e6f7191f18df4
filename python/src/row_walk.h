// Walks over every row of a table, shared by the whole-column reads and
// the features: rows read in turn without the GIL, kept a batch at a time
// until their values are made into Python objects.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library_access.h"
#include "table_reader.h"
#include "vpftable.h"

namespace vpfpy {

struct damaged_row {
    int32_t number;
    std::string reason;
};

// [(n, reason)] of the damaged rows, as the package takes them.
pybind11::list damaged_list(const std::vector<damaged_row> &damaged);

// Rows in turn, as a walk over the whole table reads them: rows lie one
// after another in row order, so each next row is read where the last one
// ended; the first row, and the row after one that could not be read, are
// found through the index.
class row_walker {
public:
    explicit row_walker(const table_desc &table) : table_(table) {}
    table_row row(int32_t n) {
        table_row row = placed_ ? read_next_row(table_) : read_row_at(n, table_);
        placed_ = row != nullptr;
        return row;
    }

private:
    const table_desc &table_;
    bool placed_ = false;
};

// Rows of a walk kept for their values until they are converted; given
// back on every way out.  A row read from a file is one block with its
// values' data inside: keeping the row costs no copy.
class kept_rows {
public:
    explicit kept_rows(const table_desc &table) : table_(table) {}
    ~kept_rows() { release_all(); }
    kept_rows(const kept_rows &) = delete;
    kept_rows &operator=(const kept_rows &) = delete;

    // Rows first ... first + size() - 1, none for a damaged one.
    int32_t first = 1;
    std::vector<table_row> rows;

    void release_all() {
        for (table_row &row : rows) {
            release_row(row, table_);
            row = nullptr;
        }
        rows.clear();
    }

private:
    const table_desc &table_;
};

// Rows from first on, at most limit of them, kept without the GIL; a
// damaged row is listed and kept as none, and ends the walk unless
// skip_damage.  Returns false when the walk is to end.
bool keep_rows(const table_desc &table, library_call &call, bool skip_damage, int32_t first,
               int32_t limit, row_walker &walker, kept_rows &kept,
               std::vector<damaged_row> &damaged);

}  // namespace vpfpy
