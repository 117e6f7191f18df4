// A table's column definitions for the package's Column records.
#pragma once

#include <pybind11/pybind11.h>

#include "vpftable.h"

namespace vpfpy {

// One tuple per column: (name, type, count or None for a variable count,
// key kind, description, value table, thematic index, narrative table),
// the absent table names None.
pybind11::list column_list(const table_desc &table);

}  // namespace vpfpy
