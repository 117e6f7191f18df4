/*
 * Reads runs of rows from a table handle into a flat byte buffer, so that Python objects can be
 * made later from copies that outlive the handle's row view. stage_rows clears the batch, lets the
 * GIL go and adds one entry per row, damaged ones included, while walk_state carries the position
 * from one batch to the next. Damage is collected in a list, and other failures are left in the
 * state for the caller to raise.
 */
#include "row_walk.h"

#include <cstring>

#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// Bytes of one decoded element of each type, as vpfh_elements gives them.
size_t element_width(char type) {
    // A type not listed has width 0, so staged_rows::add copies no bytes for it.
    switch (type) {
        case 'T': return 1;
        case 'S': return 2;
        case 'I':
        case 'F': return 4;
        case 'R':
        case 'C': return 8;
        case 'Z': return 12;
        case 'B': return 16;
        case 'D': return 20;
        case 'Y': return 24;
        case 'K': return sizeof(vpfh_key);
        default: return 0;
    }
}

// Every copy starts at a multiple of 8, so that elements of any type may
// be read in place.
constexpr size_t aligned(size_t size) { return (size + 7) / 8 * 8; }

}  // namespace

py::list damaged_list(const std::vector<damaged_row> &damaged) {
    py::list list;
    for (const damaged_row &row : damaged) {
        list.append(py::make_tuple(row.number, latin1(trimmed(row.reason))));
    }
    return list;
}

// k counts the wanted columns, not the table's: with columns {4, 1}, at(i, 0) is table column 4.
// The indexes are not checked here.
staged_rows::staged_rows(const std::vector<column_shape> &shapes, std::vector<int32_t> columns)
    : columns_(std::move(columns)) {
    for (const int32_t c : columns_) widths_.push_back(element_width(shapes[size_t(c)].type));
}

void staged_rows::clear() {
    numbers_.clear();
    missing_.clear();
    cells_.clear();
    buffer_.clear();
}

void staged_rows::add(const vpfh_row *row) {
    numbers_.push_back(vpfh_row_number(row));
    missing_.push_back(0);
    for (size_t k = 0; k < columns_.size(); ++k) {
        const cell value = cell_of(row, columns_[k]);
        const size_t size = value.data != nullptr ? size_t(value.count) * widths_[k] : 0;
        // An offset is kept, not a pointer, because the resize below may move the buffer. A
        // 12-byte element takes 16 bytes, so the next cell starts at a multiple of 8.
        const size_t at = buffer_.size();
        cells_.push_back({at, value.data != nullptr ? value.count : 0});
        if (size == 0) continue;
        buffer_.resize(at + aligned(size));
        std::memcpy(buffer_.data() + at, value.data, size);
    }
}

// A missing row still gets one cell per column, since at finds cells by multiplication.
void staged_rows::add_missing(int32_t number) {
    numbers_.push_back(number);
    missing_.push_back(1);
    for (size_t k = 0; k < columns_.size(); ++k) cells_.push_back({buffer_.size(), 0});
}

// With 3 columns, row 2 and k 1 give cells_[7]. The pointer is good only until the next add or
// clear.
cell staged_rows::at(size_t i, size_t k) const {
    const placed &p = cells_[i * columns_.size() + k];
    return {p.count, p.count > 0 ? buffer_.data() + p.offset : nullptr};
}

void stage_rows(vpfh_table *table, int32_t row_count, bool skip_damage, int32_t limit,
                size_t budget, walk_state &state, staged_rows &batch,
                std::vector<damaged_row> &damaged) {
    batch.clear();
    const py::gil_scoped_release let_go;
    bool placed = false;
    // The budget is tested before each row, so the last one may pass it: with a budget of 1000 and
    // 984 bytes staged, a row of 400 still goes in and makes 1384.
    for (int32_t taken = 0; taken < limit && batch.bytes() < budget; ++taken) {
        // The end is noticed only on trying to go past it. With 10 rows and a limit of 5, the
        // third call returns an empty batch and sets over.
        if (state.next > row_count) {
            state.over = true;
            return;
        }
        const vpfh_row *row = nullptr;
        const vpfh_status status =
            placed ? vpfh_next(table, &row) : vpfh_row_at(table, state.next, &row);
        placed = true;
        // Advanced before the status is looked at, so a later batch starts after this row even
        // when it is damaged.
        ++state.next;
        if (status == VPFH_OK) {
            batch.add(row);
            continue;
        }
        if (status != VPFH_DAMAGED_ROW && status != VPFH_INDEX_DAMAGED) {
            state.failure = status;
            state.over = true;
            return;
        }
        const int32_t n = state.next - 1;
        damaged.push_back({n, row_reason(table, n)});
        batch.add_missing(n);
        if (!skip_damage) {
            state.over = true;
            return;
        }
    }
}

}  // namespace vpfpy
