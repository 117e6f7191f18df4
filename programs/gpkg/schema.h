// The SQL of a GeoPackage's tables: the metadata tables every GeoPackage
// has (spatial reference systems with their three required rows, contents,
// geometry columns, extensions), a feature table, and a geometry column's
// R-tree spatial index with the triggers that keep it in step with later
// edits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gpkg/column_mapping.h"
#include "gpkg/geometry_blob.h"

namespace gpkg {

// The srs_id of WGS 84 geographic coordinates, and of the undefined
// geographic system, for a library whose coordinates are of another kind.
inline constexpr int32_t srs_wgs84 = 4326;
inline constexpr int32_t srs_undefined_geographic = 0;

// application_id 'GPKG' and user_version 10300 (version 1.3.0).
inline constexpr int32_t application_id = 0x47504B47;
inline constexpr int32_t user_version = 10300;

// The metadata tables and the required rows of gpkg_spatial_ref_sys.
std::string metadata_sql();

// CREATE TABLE of a feature table: fid INTEGER PRIMARY KEY, the geometry
// column of the declared type, then the attribute columns.
std::string feature_table_sql(std::string_view table, column_geometry type,
                              std::span<const sql_column> columns);

// INSERT of one row: fid, geometry, then each attribute column.
std::string insert_sql(std::string_view table, size_t column_count);

// The R-tree index's virtual table, and the statement that fills it from
// the rows in the table.
std::string rtree_table_sql(std::string_view table);
std::string rtree_fill_sql(std::string_view table);
// The triggers of the gpkg_rtree_index extension.
std::string rtree_triggers_sql(std::string_view table);

std::string rtree_name(std::string_view table);

}  // namespace gpkg
