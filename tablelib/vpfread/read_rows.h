// The row reader's entry for the library's own callers, which have looked
// the table's stream up already.
#pragma once

#include "table_streams.h"
#include "vpftable.h"

namespace vpf {

// Row n, read from where the index puts it, as read_row_at does; rows is
// the table file's stream.
table_row read_row(int32_t n, const table_desc &table, const streams::stream &rows);

}  // namespace vpf
