// The SQL functions that the R-tree spatial index's statements call,
// ST_MinX, ST_MaxX, ST_MinY, ST_MaxY and ST_IsEmpty, on GeoPackage binary
// geometry, for this writer's own connection: they read the header's
// envelope and empty flag, which every blob this writer makes has.  Other
// programs that edit the file later bring their own.
#pragma once

#include <sqlite3.h>

#include "gpkg/result.h"

namespace gpkg {

result register_envelope_functions(sqlite3 *db);

}  // namespace gpkg
