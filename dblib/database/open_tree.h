// Reading the whole tree of the path given into a database object.
#pragma once

#include "database/tree.h"

namespace vpfdb_detail {

// Fills db from path: VPFDB_OK when the path is a database, a library or
// a coverage (its damage listed in db), else the failure with db.error set.
vpfdb_status open_tree(vpfdb &db, const char *path);

}  // namespace vpfdb_detail
