// Shared by opening (a failed open gives back what the header parse made)
// and closing.
#pragma once

#include "vpftable.h"

namespace vpf {

// Frees every column definition with the strings it owns, and the array.
// column_count is left as it is: the rows held in memory still need it.
void release_columns(table_desc &table);

}  // namespace vpf
