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

// Row n of a table of row_count rows, moved into 1 .. row_count; 0 for a
// table without rows.
constexpr int32_t clamp_row(int32_t n, int32_t row_count) {
    if (n < 1) n = 1;
    if (n > row_count) n = row_count;
    return n;
}

}  // namespace vpf
