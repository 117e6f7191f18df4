// Row positions for the library's own callers.
#pragma once

#include <cstdint>

#include "vpftable.h"

namespace vpf {

// row_file_offset, for a descriptor the caller holds.
int32_t row_offset(int32_t n, const table_desc &table);

// Row n's offset, as row_offset gives it, and its stored length as the
// index or the record length says (0 when unknown), in one look-up.
index_entry row_extent(int32_t n, const table_desc &table);

}  // namespace vpf
