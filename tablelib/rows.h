// Rows as blocks of field values, and row numbers within a table.
#pragma once

#include <cstdint>

#include "vpftable.h"

namespace vpf {

// A zeroed row block of one entry more than the columns, so that a row of
// no columns still is a block of its own.  The block comes from allocate,
// a module's allocator: a size beyond 32 bits (or below 0) is refused
// there, as memory the module cannot have.
table_row new_row_block(int32_t column_count, void *(*allocate)(int32_t size));

// A row read from a file is one block: its field values, the entry past the
// last column, then the values' data.  That entry marks such a row with
// packed_row_mark in its count and holds the end of the block as its data;
// in every other row it is zero.  A value whose data lies inside its row's
// block is not freed on its own: store_field and clear_field drop the
// pointer, and release_row frees the block once.
inline constexpr int32_t packed_row_mark = 0x50524F57;  // "PROW"

// Whether data lies inside the block of row, a row of column_count columns.
inline bool holds_inline(const field_value *row, int32_t column_count, const void *data) {
    const field_value &past_last = row[column_count];
    if (past_last.count != packed_row_mark || data == nullptr) return false;
    const auto *at = static_cast<const unsigned char *>(data);
    return at >= reinterpret_cast<const unsigned char *>(row) &&
           at < static_cast<const unsigned char *>(past_last.data);
}

// Frees the data of a value of row, unless it lies in the row's block.
void free_value_data(field_value *row, int32_t column_count, field_value &value);

// Row n of a table of row_count rows, moved into 1 .. row_count; 0 for a
// table without rows.
constexpr int32_t clamp_row(int32_t n, int32_t row_count) {
    if (n < 1) n = 1;
    if (n > row_count) n = row_count;
    return n;
}

}  // namespace vpf
