/*
 * Binds each row of a batch to a prepared INSERT, runs it, and gathers the extent and dimensions
 * of the geometries in a table_summary. Summaries of separate batches or parts can be joined with
 * the second take().
 */
#include "gpkg/feature_rows.h"

#include <algorithm>

#include "gpkg/sqlite_access.h"

namespace gpkg {

namespace {

void bind_value(sqlite3_stmt *insert, int index, const sql_value &value) {
    switch (value.kind) {
        case value_kind::integer: sqlite3_bind_int64(insert, index, value.integer); break;
        case value_kind::real: sqlite3_bind_double(insert, index, value.real); break;
        case value_kind::text:
            // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the batch must
            // stay unchanged until the row has run.
            sqlite3_bind_text64(insert, index, value.text.data(), value.text.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            break;
        // Bound explicitly, since a parameter keeps the value of the row before it across a reset.
        case value_kind::null: sqlite3_bind_null(insert, index); break;
    }
}

void widen(envelope &extent, const envelope &bounds) {
    if (bounds.empty) return;
    if (extent.empty) {
        // The first bounds replace the empty extent outright, so that its unset numbers do not
        // take part in min and max.
        extent = bounds;
        return;
    }
    extent.min_x = std::min(extent.min_x, bounds.min_x);
    extent.max_x = std::max(extent.max_x, bounds.max_x);
    extent.min_y = std::min(extent.min_y, bounds.min_y);
    extent.max_y = std::max(extent.max_y, bounds.max_y);
}

}  // namespace

// An empty geometry still counts as 2-D or 3-D, but leaves the extent alone.
void table_summary::take(const envelope &bounds) {
    (bounds.has_z ? seen_3d : seen_2d) = true;
    widen(extent, bounds);
}

void table_summary::take(const table_summary &other) {
    seen_2d = seen_2d || other.seen_2d;
    seen_3d = seen_3d || other.seen_3d;
    widen(extent, other.extent);
}

result insert_rows(sqlite3 *db, sqlite3_stmt *insert, const std::string &table,
                   const row_batch &batch, table_summary &summary) {
    const size_t width = batch.column_count();
    for (size_t row = 0; row < batch.size(); ++row) {
        sqlite3_bind_int64(insert, 1, batch.fid(row));
        const std::span<const unsigned char> blob = batch.geometry(row);
        if (blob.empty())
            sqlite3_bind_null(insert, 2);
        else
            sqlite3_bind_blob64(insert, 2, blob.data(), blob.size(), SQLITE_STATIC);
        // Parameter 1 is the fid and 2 the geometry, so value column 0 is bound to parameter 3.
        for (size_t column = 0; column < width; ++column)
            bind_value(insert, int(column) + 3, batch.value(row, column));
        if (result r =
                run(db, insert, "feature " + std::to_string(batch.fid(row)) + " of " + table);
            !r.ok())
            return r;
        // Taken after the row has run, so a row that failed does not count.
        if (!blob.empty()) summary.take(batch.bounds(row));
    }
    // Drops the pointers into the batch, which the caller may now reuse or free.
    sqlite3_clear_bindings(insert);
    return {};
}

}  // namespace gpkg
