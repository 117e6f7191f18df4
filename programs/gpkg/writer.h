// A GeoPackage written from start to end on one SQLite connection.
//
//   gpkg::writer out;
//   out.open("roads.gpkg");                         // a temporary file beside it
//   int32_t roads;
//   out.add_class({"ROADL", "LIB/COV/ROADL", ...}, roads);  // its table, now
//   gpkg::row_batch batch(roads, columns.size());
//   ... batch.begin_row(fid); values; batch.set_geometry(...);
//   out.write(batch);                               // any number of batches
//   out.finish_class(roads);                        // R-tree, metadata, commit
//   out.finish();                                   // closed and renamed over FILE
//
// The file is built under a temporary name in FILE's directory and renamed
// over FILE only when finish() has written and synchronised all of it; a
// failure at any step, or a writer destroyed before finish(), removes the
// temporary file and leaves FILE as it was.  The first failure is final:
// every later call returns it.
//
// Tables are created in the order of add_class, which is the order of
// gpkg_contents and of the database's schema.  Each class's rows go in one
// transaction (committed by finish_class) through one prepared statement.
// A class's R-tree is filled from its rows when it is finished, then the
// standard's triggers are created so that later edits keep it in step.
//
// A writer is used by one thread at a time; feature_queue.h lets several
// producer threads feed one writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpkg/column_mapping.h"
#include "gpkg/geometry_blob.h"
#include "gpkg/result.h"
#include "gpkg/row_values.h"
#include "gpkg/schema.h"

namespace gpkg {

class class_part;

struct writer_options {
    // gpkg_contents.last_change of every class, as the standard writes it
    // (2026-12-30T17:19:15.000Z); empty: the time of the open.
    std::string last_change;
    // SQLite's page cache, in KiB.
    int cache_kib = 16 * 1024;
};

struct class_definition {
    std::string table_name;   // from table_names()
    std::string identifier;   // gpkg_contents.identifier: LIBRARY/COVERAGE/CLASS
    std::string description;  // gpkg_contents.description
    // Declare the multi type where a class's features may have several
    // parts: its single parts are then written as multis of one part.
    column_geometry geometry_type = column_geometry::geometry;
    int32_t srs_id = srs_wgs84;
    std::vector<sql_column> columns;
};

class writer {
public:
    writer();
    ~writer();  // abandons a file not finished
    writer(const writer &) = delete;
    writer &operator=(const writer &) = delete;

    result open(const std::string &path, const writer_options &options = {});
    // Creates the class's feature table; class_id names it to the calls below.
    result add_class(const class_definition &definition, int32_t &class_id);
    // Inserts the batch's rows into its class's table.  A row whose fid is
    // already in the table fails the write.
    result write(const row_batch &batch);
    // Copies the rows of a finished part (class_part.h) of the class into
    // its table, and removes the part.  A fid already in the table fails.
    result import_part(int32_t class_id, class_part &part);
    // The class's R-tree, its extent in gpkg_contents, its row in
    // gpkg_geometry_columns (z 0 when every geometry is 2-D, 1 when every
    // one has z, 2 for both), its extension row; commits.
    result finish_class(int32_t class_id);
    // Every class must be finished.  Closes the database, synchronises the
    // file and renames it over the path given to open.
    result finish();
    // Drops the file being built (as the destructor does).
    void abandon();

    const result &failure() const;
    const std::string &temporary_path() const;

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace gpkg
