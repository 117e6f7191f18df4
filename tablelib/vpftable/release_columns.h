// What a table's column definitions own, given back in one place: by a
// header parse that fails part-way, by a failed open and by close_table.
#pragma once

#include "vpftable.h"

namespace vpf {

// Frees the strings one column definition owns.
void release_column(column_def &column);

// Frees every column definition with the strings it owns, and the array.
// column_count is left as it is: the rows held in memory still need it.
void release_columns(table_desc &table);

}  // namespace vpf
