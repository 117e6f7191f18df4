/*
 * Collects rows in a temporary SQLite database that can later be copied as a whole. create() opens
 * the file, makes the table and leaves a transaction open; write() adds batches to it; finish()
 * builds the index, commits and closes. The mutex makes write() and finish() take turns, but
 * create() takes no lock, so it must have returned before other threads use the part. The first
 * failure is kept in the state and returned by later write() and finish() calls.
 */
#include "gpkg/class_part.h"

#include <mutex>
#include <new>

#include "gpkg/envelope_functions.h"
#include "gpkg/schema.h"
#include "gpkg/sqlite_access.h"
#include "gpkg/temporary_file.h"

namespace gpkg {

struct class_part::state {
    temporary_file file;
    connection db;
    statement insert;
    std::string table;
    table_summary summary;
    result failure;
    std::mutex turn;
    bool finished = false;

    // Keeps the first failure and drops everything else. The statement goes before the connection,
    // which SQLite will not close while a statement is alive, and the file goes last, once nothing
    // has it open.
    result fail(result r) {
        if (failure.ok()) failure = std::move(r);
        insert.reset();
        db.reset();
        file.remove();
        return failure;
    }
};

class_part::class_part() : state_(std::make_unique<state>()) {}
class_part::~class_part() = default;

result class_part::create(const std::string &output_path, const class_definition &definition) {
    state &s = *state_;
    try {
        s.table = definition.table_name;
        if (result r = s.file.create(output_path); !r.ok()) return s.fail(r);
        if (result r = open_connection(s.file.path(), s.db); !r.ok()) return s.fail(r);
        // Without a journal SQLite cannot roll back, so a failed part is deleted, not repaired.
        // BEGIN opens the transaction that holds the rows and the index until finish() sends
        // COMMIT.
        const std::string sql =
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = "
            "EXCLUSIVE; " +
            feature_table_sql(s.table, definition.geometry_type, definition.columns) + "; BEGIN";
        if (result r = execute(s.db.get(), sql); !r.ok()) return s.fail(r);
        if (result r =
                prepare(s.db.get(), insert_sql(s.table, definition.columns.size()), s.insert);
            !r.ok())
            return s.fail(r);
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

result class_part::write(const row_batch &batch) {
    state &s = *state_;
    std::lock_guard<std::mutex> guard(s.turn);
    if (!s.failure.ok()) return s.failure;
    if (!s.insert) return result::failure("the part is not open");
    try {
        if (result r = insert_rows(s.db.get(), s.insert.get(), s.table, batch, s.summary); !r.ok())
            return s.fail(r);
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

result class_part::finish() {
    state &s = *state_;
    std::lock_guard<std::mutex> guard(s.turn);
    if (!s.failure.ok()) return s.failure;
    if (!s.insert) return result::failure("the part is not open");
    // sqlite3_close answers SQLITE_BUSY while a prepared statement remains. The empty statement
    // also makes a later write() or finish() answer that the part is not open.
    s.insert.reset();
    const std::string index =
        rtree_table_sql(s.table) + "; " + rtree_fill_sql(s.table) + "; COMMIT";
    if (result r = register_envelope_functions(s.db.get()); !r.ok()) return s.fail(r);
    if (result r = execute(s.db.get(), index); !r.ok()) return s.fail(r);
    // On failure the handle is still owned, so its message can be read and fail() can drop it.
    // After success it must be released, or its owner would close it a second time.
    if (sqlite3_close(s.db.get()) != SQLITE_OK)
        return s.fail(sqlite_failure(s.db.get(), "closing"));
    (void)s.db.release();
    s.finished = true;
    return {};
}

bool class_part::finished() const { return state_->finished && !state_->file.path().empty(); }

const std::string &class_part::path() const { return state_->file.path(); }
const std::string &class_part::table_name() const { return state_->table; }
const table_summary &class_part::summary() const { return state_->summary; }
void class_part::remove() {
    state_->file.remove();
    state_->finished = false;
}

}  // namespace gpkg
