// Row positions for the library's own callers.
#pragma once

#include <cstdint>

#include "vpftable.h"

namespace vpf {

// row_file_offset, for a descriptor the caller holds.
int32_t row_offset(int32_t n, const table_desc &table);

}  // namespace vpf
