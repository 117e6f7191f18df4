// Walks over the rows of a table, shared by the whole-column
// reads and the features: rows read through the handle in turn without
// the GIL, the elements of the columns wanted copied a batch at a time,
// then made into Python objects with the GIL.  The handle's row view
// lives only until its next row; the copies live as long as the batch.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table_handle.h"
#include "values.h"
#include "vpfhandle.h"

namespace vpfpy {

struct damaged_row {
    int32_t number;
    std::string reason;
};

// [(n, reason)] of the damaged rows, as the package takes them.
pybind11::list damaged_list(const std::vector<damaged_row> &damaged);

// The elements of some columns of a run of rows, copied out of the
// handle's row views.
class staged_rows {
public:
    staged_rows(const std::vector<column_shape> &shapes, std::vector<int32_t> columns);

    void clear();
    // Copies the columns of row; throws std::bad_alloc.
    void add(const vpfh_row *row);
    // A damaged row, staged as none so that row numbers stay in order.
    void add_missing(int32_t number);

    size_t size() const { return numbers_.size(); }
    size_t bytes() const { return buffer_.size(); }
    int32_t number(size_t i) const { return numbers_[i]; }
    bool missing(size_t i) const { return missing_[i] != 0; }
    // The k-th column wanted of row i (count 0 for a missing row).
    cell at(size_t i, size_t k) const;
    // Where the elements of at(i, k) lie in the batch's bytes.
    size_t offset(size_t i, size_t k) const { return cells_[i * columns_.size() + k].offset; }
    const unsigned char *data() const { return buffer_.data(); }

private:
    struct placed {
        size_t offset;
        int32_t count;
    };
    std::vector<int32_t> columns_;
    std::vector<size_t> widths_;
    std::vector<int32_t> numbers_;
    std::vector<unsigned char> missing_;
    std::vector<placed> cells_;
    std::vector<unsigned char> buffer_;
};

// How a walk goes on: the row the next batch starts at, and whether the
// walk is over (past the last row, at damage that is not skipped, or at a
// failure).
struct walk_state {
    int32_t next;
    bool over = false;
    vpfh_status failure = VPFH_OK;  // neither damage nor the end
};

// Rows from state.next on, at most limit of them and until their staged
// bytes pass budget, read without the GIL into batch (cleared first).  A
// damaged row is listed, staged as missing, and ends the walk unless
// skip_damage.  row_count bounds the walk.
void stage_rows(vpfh_table *table, int32_t row_count, bool skip_damage, int32_t limit,
                size_t budget, walk_state &state, staged_rows &batch,
                std::vector<damaged_row> &damaged);

// Calls visit(n, row) for every row, without the GIL (visit must not touch
// Python).  Damage as for stage_rows; returns the failure that ended the
// walk, VPFH_OK when none did.
template <typename Visit>
vpfh_status visit_rows(vpfh_table *table, bool skip_damage, std::vector<damaged_row> &damaged,
                       Visit &&visit);

template <typename Visit>
vpfh_status visit_rows(vpfh_table *table, bool skip_damage, std::vector<damaged_row> &damaged,
                       Visit &&visit) {
    const pybind11::gil_scoped_release let_go;
    if (const vpfh_status status = vpfh_rewind(table)) return status;
    for (;;) {
        const vpfh_row *row = nullptr;
        const vpfh_status status = vpfh_next(table, &row);
        if (status == VPFH_END) return VPFH_OK;
        if (status == VPFH_OK) {
            visit(vpfh_row_number(row), row);
            continue;
        }
        if (status != VPFH_DAMAGED_ROW && status != VPFH_INDEX_DAMAGED) return status;
        const int32_t n = vpfh_error_row(table);
        damaged.push_back({n, row_reason(table, n)});
        if (!skip_damage) return VPFH_OK;
    }
}

}  // namespace vpfpy
