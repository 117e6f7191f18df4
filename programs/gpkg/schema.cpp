/*
 * Builds the SQL of the tables as strings and runs none of it. Table and column names go in
 * through quoted_name, so that names with blanks or quotes stay one identifier. The feature table
 * and the R-tree table must exist before the fill, which reads the one and writes the other.
 * SQLite has no ST_MinX or ST_IsEmpty of its own: a connection that runs the fill or sets off the
 * triggers with a geometry must have these functions registered.
 */
#include "gpkg/schema.h"

#include "gpkg/sqlite_access.h"

namespace gpkg {

namespace {

// The tables are created without IF NOT EXISTS, so this fails on a database that already has them.
// The INSERTs name no columns, so their values follow the order of the columns above. Where
// foreign keys are enforced, a table's gpkg_contents row must go in before its
// gpkg_geometry_columns row, and its srs_id must be in gpkg_spatial_ref_sys before either. UNIQUE
// (table_name) allows one geometry column for each table.
constexpr std::string_view metadata_tables = R"sql(
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL PRIMARY KEY,
  organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL,
  definition TEXT NOT NULL,
  description TEXT
);
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY,
  data_type TEXT NOT NULL,
  identifier TEXT UNIQUE,
  description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE,
  min_y DOUBLE,
  max_x DOUBLE,
  max_y DOUBLE,
  srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id)
);
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL,
  column_name TEXT NOT NULL,
  geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL,
  z TINYINT NOT NULL,
  m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id)
);
CREATE TABLE gpkg_extensions (
  table_name TEXT,
  column_name TEXT,
  extension_name TEXT NOT NULL,
  definition TEXT NOT NULL,
  scope TEXT NOT NULL,
  CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name)
);
INSERT INTO gpkg_spatial_ref_sys VALUES (
  'WGS 84 geodetic', 4326, 'EPSG', 4326,
  'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]]',
  'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid');
INSERT INTO gpkg_spatial_ref_sys VALUES (
  'Undefined cartesian SRS', -1, 'NONE', -1, 'undefined',
  'undefined cartesian coordinate reference system');
INSERT INTO gpkg_spatial_ref_sys VALUES (
  'Undefined geographic SRS', 0, 'NONE', 0, 'undefined',
  'undefined geographic coordinate reference system');
)sql";

// The triggers of the R-tree extension, <t> the table, <c> the geometry
// column, <i> the primary key, <r> the R-tree, <n>_EVENT the trigger, all
// quoted.
constexpr std::string_view rtree_triggers = R"sql(
CREATE TRIGGER <n>_insert AFTER INSERT ON <t>
  WHEN (new.<c> NOT NULL AND NOT ST_IsEmpty(NEW.<c>))
BEGIN
  INSERT OR REPLACE INTO <r> VALUES (
    NEW.<i>, ST_MinX(NEW.<c>), ST_MaxX(NEW.<c>), ST_MinY(NEW.<c>), ST_MaxY(NEW.<c>));
END;
CREATE TRIGGER <n>_update1 AFTER UPDATE OF <c> ON <t>
  WHEN OLD.<i> = NEW.<i> AND (NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>))
BEGIN
  INSERT OR REPLACE INTO <r> VALUES (
    NEW.<i>, ST_MinX(NEW.<c>), ST_MaxX(NEW.<c>), ST_MinY(NEW.<c>), ST_MaxY(NEW.<c>));
END;
CREATE TRIGGER <n>_update2 AFTER UPDATE OF <c> ON <t>
  WHEN OLD.<i> = NEW.<i> AND (NEW.<c> IS NULL OR ST_IsEmpty(NEW.<c>))
BEGIN
  DELETE FROM <r> WHERE id = OLD.<i>;
END;
CREATE TRIGGER <n>_update3 AFTER UPDATE ON <t>
  WHEN OLD.<i> != NEW.<i> AND (NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>))
BEGIN
  DELETE FROM <r> WHERE id = OLD.<i>;
  INSERT OR REPLACE INTO <r> VALUES (
    NEW.<i>, ST_MinX(NEW.<c>), ST_MaxX(NEW.<c>), ST_MinY(NEW.<c>), ST_MaxY(NEW.<c>));
END;
CREATE TRIGGER <n>_update4 AFTER UPDATE ON <t>
  WHEN OLD.<i> != NEW.<i> AND (NEW.<c> IS NULL OR ST_IsEmpty(NEW.<c>))
BEGIN
  DELETE FROM <r> WHERE id IN (OLD.<i>, NEW.<i>);
END;
CREATE TRIGGER <n>_delete AFTER DELETE ON <t>
  WHEN old.<c> NOT NULL
BEGIN
  DELETE FROM <r> WHERE id = OLD.<i>;
END;
)sql";

// Replaces every occurrence in one pass from left to right; text put in is not searched again in
// that pass. The mark must not be empty, or the position would never advance.
std::string replaced(std::string_view text, std::string_view mark, std::string_view by) {
    std::string out;
    for (size_t at = 0;;) {
        const size_t found = text.find(mark, at);
        // When nothing is found, found is npos and substr stops at the end of the text, so this
        // also copies the rest.
        out.append(text.substr(at, found - at));
        if (found == std::string_view::npos) return out;
        out.append(by);
        at = found + mark.size();
    }
}

}  // namespace

std::string metadata_sql() { return std::string(metadata_tables); }

// The order here, fid, geometry, then the columns as given, is what insert_sql relies on. The
// geometry type's name stands unquoted, as it is a type and not an identifier.
std::string feature_table_sql(std::string_view table, column_geometry type,
                              std::span<const sql_column> columns) {
    std::string sql = "CREATE TABLE " + quoted_name(table) + " (" + quoted_name(fid_column) +
                      " INTEGER PRIMARY KEY NOT NULL, " + quoted_name(geometry_column) + " " +
                      std::string(type_name(type));
    for (const sql_column &column : columns)
        sql += ", " + quoted_name(column.name) + " " + std::string(sql_type_name(column.type));
    return sql + ")";
}

std::string insert_sql(std::string_view table, size_t column_count) {
    // Two marks for the fid and the geometry, then one for each attribute: a column_count of 3
    // gives five. SQLite numbers parameters from 1, so attribute n, counted from 0, is parameter n
    // + 3. No columns are named, so column_count must be that of the table.
    std::string sql = "INSERT INTO " + quoted_name(table) + " VALUES (?, ?";
    for (size_t n = 0; n < column_count; ++n) sql += ", ?";
    return sql + ")";
}

// Returned without quotes, because the trigger names extend it before it is quoted; whoever puts
// it into SQL must quote it.
std::string rtree_name(std::string_view table) {
    return "rtree_" + std::string(table) + "_" + std::string(geometry_column);
}

std::string rtree_table_sql(std::string_view table) {
    // An id and a minimum and maximum for each of two axes; z is not indexed. The fill and the
    // triggers give their values by position, so they must keep this order.
    return "CREATE VIRTUAL TABLE " + quoted_name(rtree_name(table)) +
           " USING rtree(id, minx, maxx, miny, maxy)";
}

// Rows with a NULL or empty geometry get no entry, the same rule the triggers follow. OR REPLACE
// lets it run over an index that already has entries, but entries of rows no longer in the table
// stay.
std::string rtree_fill_sql(std::string_view table) {
    const std::string c = quoted_name(geometry_column);
    return "INSERT OR REPLACE INTO " + quoted_name(rtree_name(table)) + " SELECT " +
           quoted_name(fid_column) + ", ST_MinX(" + c + "), ST_MaxX(" + c + "), ST_MinY(" + c +
           "), ST_MaxY(" + c + ") FROM " + quoted_name(table) + " WHERE " + c +
           " NOT NULL AND NOT ST_IsEmpty(" + c + ")";
}

// Fills in the marks of the trigger text. update1 and update2 cover an edit of the geometry under
// an unchanged fid, setting or removing the entry; update3 and update4 cover a changed fid, where
// the entry under the old one has to go as well.
std::string rtree_triggers_sql(std::string_view table) {
    std::string sql(rtree_triggers);
    // The mark takes in the event because the whole trigger name must stand inside one pair of
    // quotes; replacing <n> alone would leave _insert after the closing quote. An event added to
    // the text must be added here too.
    for (std::string_view event : {"insert", "update1", "update2", "update3", "update4", "delete"})
        sql = replaced(sql, "<n>_" + std::string(event),
                       quoted_name(rtree_name(table) + "_" + std::string(event)));
    sql = replaced(sql, "<t>", quoted_name(table));
    sql = replaced(sql, "<c>", quoted_name(geometry_column));
    sql = replaced(sql, "<i>", quoted_name(fid_column));
    return replaced(sql, "<r>", quoted_name(rtree_name(table)));
}

}  // namespace gpkg
