// Rows of a batch into a feature table through its prepared INSERT, and
// what the rows tell of the table: the extent of their geometries and
// whether they are 2-D, 3-D or both (gpkg_geometry_columns' z).
#pragma once

#include <sqlite3.h>

#include <string>

#include "gpkg/geometry_blob.h"
#include "gpkg/result.h"
#include "gpkg/row_values.h"

namespace gpkg {

struct table_summary {
    envelope extent;
    bool seen_2d = false;
    bool seen_3d = false;

    void take(const envelope &bounds);  // a geometry's (not NULL)
    void take(const table_summary &other);
    int z_flag() const { return seen_3d ? (seen_2d ? 2 : 1) : 0; }
};

result insert_rows(sqlite3 *db, sqlite3_stmt *insert, const std::string &table,
                   const row_batch &batch, table_summary &summary);

}  // namespace gpkg
