// A class's rows, or a share of them, written by producer threads into a
// database of its own beside the output file, for the writer to copy in
// whole (writer::import_part): the other way than feature_queue.h for
// several threads to feed one GeoPackage.  Each part is one SQLite
// connection of its own, so parts are written at the same time; threads
// that write the same part take turns.  finish() builds the part's R-tree
// index as well, on the finishing thread.  When a class's rows all come in
// one part, the writer copies the rows with one INSERT ... SELECT and the
// index's tables as they are, so that almost nothing of the class is left
// for the writer's thread.
#pragma once

#include <memory>
#include <string>

#include "gpkg/feature_rows.h"
#include "gpkg/result.h"
#include "gpkg/row_values.h"
#include "gpkg/writer.h"

namespace gpkg {

class class_part {
public:
    class_part();
    ~class_part();  // removes its database
    class_part(const class_part &) = delete;
    class_part &operator=(const class_part &) = delete;

    // A database beside output_path holding the class's feature table.
    result create(const std::string &output_path, const class_definition &definition);
    // Any number of threads may write at once.
    result write(const row_batch &batch);
    // Fills the R-tree index, commits and closes the database, ready for
    // the writer.
    result finish();

    // Whether finish() succeeded and the part is there to be copied.
    bool finished() const;
    const std::string &path() const;
    const std::string &table_name() const;
    const table_summary &summary() const;
    void remove();

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace gpkg
