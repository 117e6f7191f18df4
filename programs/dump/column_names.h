// Column names as keys of a JSON object, which must differ: a table
// written by others may give a name twice, and every value is kept.
#pragma once

#include <string>
#include <vector>

#include "vpftable.h"

namespace dump {

// Each column's name, the second and later columns of a name given before
// suffixed "_2", "_3", ... (a suffix no other column has taken).
std::vector<std::string> unique_column_names(const table_desc &table);

}  // namespace dump
