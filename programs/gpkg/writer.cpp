/*
 * Writes a GeoPackage through one SQLite connection into a temporary file that takes the
 * destination's name at the end. open prepares the file, add_class creates a table with its
 * metadata and insert statement, write and import_part add rows, finish_class stores what was
 * learnt from them, and finish adds the triggers, closes and renames. The calls share one state
 * object, where a class id is an index into the list of classes. SQLite and file errors go through
 * state::fail, which keeps the first and drops the file; an unsuitable class id, batch or part is
 * refused and leaves the writer usable.
 */
#include "gpkg/writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <new>

#include "gpkg/class_part.h"
#include "gpkg/envelope_functions.h"
#include "gpkg/feature_rows.h"
#include "gpkg/sqlite_access.h"
#include "gpkg/temporary_file.h"

namespace gpkg {

namespace {

constexpr std::string_view rtree_extension = "gpkg_rtree_index";
constexpr std::string_view rtree_definition = "http://www.geopackage.org/spec/#extension_rtree";

// The standard's form of a time: 2026-12-30T17:19:15.123Z.
std::string time_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    // Adding 1000 and dropping the first digit keeps the leading zeros: 7 ms becomes 1007, then
    // 007.
    return std::string(text) + "." + std::to_string(1000 + millis).substr(1) + "Z";
}

// A feature table's state while rows go in.
struct feature_class {
    class_definition definition;
    // Belongs to the writer's connection, so it has to be finalised before that is closed.
    statement insert;
    // Gathered as rows arrive and read by class_summary, which needs the extent and the z flag
    // without scanning the table.
    table_summary summary;
    bool has_rows = false;      // written or imported
    bool index_copied = false;  // the R-tree copied whole from the one part
    bool finished = false;
};

// Runs the steps in order up to the first that fails; its result.
template <typename... Steps>
result in_order(Steps &&...steps) {
    // The fold over && does not call a step after a failed one; outcome then holds that failure,
    // or else the last step's result.
    result outcome;
    (void)((outcome = steps(), outcome.ok()) && ...);
    return outcome;
}

}  // namespace

// What the calls share. It outlives a failure, so that later calls can still report it. The
// transaction belongs to no single class: tables and rows of several may be pending in it, and a
// commit made for one commits them all.
struct writer::state {
    std::string path;
    writer_options options;
    temporary_file file;
    connection db;
    std::vector<feature_class> classes;
    bool in_transaction = false;
    bool open = false;
    result failure;

    // Keeps the first failure; every later call returns it.
    result fail(result r) {
        if (failure.ok()) failure = std::move(r);
        abandon();
        return failure;
    }

    void abandon() {
        classes.clear();  // statements before the connection
        db.reset();
        file.remove();
        open = false;
    }

    // SQLite does not nest BEGIN, so the flag lets a caller ask for a transaction without knowing
    // whether one is open. It changes only once the statement has succeeded, here and in commit.
    result begin() {
        if (in_transaction) return {};
        if (result r = execute(db.get(), "BEGIN"); !r.ok()) return r;
        in_transaction = true;
        return {};
    }

    result commit() {
        if (!in_transaction) return {};
        if (result r = execute(db.get(), "COMMIT"); !r.ok()) return r;
        in_transaction = false;
        return {};
    }

    result usable() const {
        // The failure is looked at first because fail also clears open: the caller gets the cause,
        // not just the news that nothing is open.
        if (!failure.ok()) return failure;
        if (!open) return result::failure("the GeoPackage is not open");
        return {};
    }

    // Without a journal SQLite cannot roll back, and with synchronous off it does not wait for the
    // disc. Both fit a file that is deleted on failure and synchronised by temporary_file::commit
    // before it gets its final name. The settings are made before the first BEGIN, as SQLite does
    // not change these two inside a transaction. A negative cache_size counts KiB: 16384 is sent
    // as -16384, which is 16 MiB.
    result bulk_load_settings() {
        const std::string pragmas =
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
            "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = FILE; "
            "PRAGMA cache_size = -" +
            std::to_string(options.cache_kib) +
            "; PRAGMA application_id = " + std::to_string(application_id) +
            "; PRAGMA user_version = " + std::to_string(user_version) + ";";
        return execute(db.get(), pragmas);
    }

    // Names and texts go in as quoted literals, so a quote inside a description does not end the
    // string. The z column starts at 0 here, before there are rows to judge by; class_summary sets
    // its final value.
    result metadata_rows(const class_definition &d) {
        const std::string table = quoted_text(d.table_name);
        const std::string identifier =
            quoted_text(d.identifier.empty() ? d.table_name : d.identifier);
        const std::string srs = std::to_string(d.srs_id);
        const std::string sql =
            "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, "
            "last_change, srs_id) VALUES (" +
            table + ", 'features', " + identifier + ", " + quoted_text(d.description) + ", " +
            quoted_text(options.last_change) + ", " + srs +
            ");"
            "INSERT INTO gpkg_geometry_columns VALUES (" +
            table + ", " + quoted_text(geometry_column) + ", " +
            quoted_text(type_name(d.geometry_type)) + ", " + srs +
            ", 0, 0);"
            "INSERT INTO gpkg_extensions VALUES (" +
            table + ", " + quoted_text(geometry_column) + ", " + quoted_text(rtree_extension) +
            ", " + quoted_text(rtree_definition) + ", 'write-only');";
        return execute(db.get(), sql);
    }

    result class_summary(const feature_class &c) {
        const std::string table = quoted_text(c.definition.table_name);
        std::string extent = "NULL, NULL, NULL, NULL";
        // An extent that is still empty leaves the four bounds NULL.
        if (!c.summary.extent.empty) {
            char numbers[200];
            // 17 significant digits bring back any double exactly. A number takes at most 24
            // characters, as -1.2345678901234567e-308 does, so four with their separators need 102
            // and a closing zero.
            std::snprintf(numbers, sizeof numbers, "%.17g, %.17g, %.17g, %.17g",
                          c.summary.extent.min_x, c.summary.extent.min_y, c.summary.extent.max_x,
                          c.summary.extent.max_y);
            extent = numbers;
        }
        const std::string sql = "UPDATE gpkg_contents SET (min_x, min_y, max_x, max_y) = (" +
                                extent + ") WHERE table_name = " + table +
                                ";"
                                "UPDATE gpkg_geometry_columns SET z = " +
                                std::to_string(c.summary.z_flag()) +
                                " WHERE table_name = " + table + ";" +
                                (c.index_copied ? "" : rtree_fill_sql(c.definition.table_name));
        return execute(db.get(), sql);
    }
};

writer::writer() = default;
writer::~writer() { abandon(); }

void writer::abandon() {
    if (state_) state_->abandon();
}

const result &writer::failure() const {
    // Returned by reference before the first open, so it has to outlive the call.
    static const result none;
    return state_ ? state_->failure : none;
}

const std::string &writer::temporary_path() const {
    static const std::string none;
    return state_ ? state_->file.path() : none;
}

result writer::open(const std::string &path, const writer_options &options) {
    try {
        // Any file still being built is removed first. The new state then starts without a
        // failure, so a writer can be opened again after one.
        abandon();
        state_ = std::make_unique<state>();
        state &s = *state_;
        s.path = path;
        s.options = options;
        // Fixed once here, so that all classes of the file carry the same time.
        if (s.options.last_change.empty()) s.options.last_change = time_now();
        if (result r = s.file.create(path); !r.ok()) return s.fail(r);
        // The message names the destination, which the caller knows, and not the temporary file.
        if (result r = open_connection(s.file.path(), s.db); !r.ok())
            return s.fail(
                result::failure(path + ": " + r.reason(), r.system_errno(), r.sqlite_code()));
        s.open = true;
        result r = in_order([&] { return s.bulk_load_settings(); },
                            [&] { return register_envelope_functions(s.db.get()); },
                            [&] { return execute(s.db.get(), metadata_sql()); });
        return r.ok() ? r : s.fail(r);
    } catch (const std::bad_alloc &) {
        // state_ is still null when the first state itself could not be allocated.
        if (state_) return state_->fail(result::failure("out of memory"));
        return result::failure("out of memory");
    }
}

result writer::add_class(const class_definition &definition, int32_t &class_id) {
    if (!state_) return result::failure("the GeoPackage is not open");
    state &s = *state_;
    if (result r = s.usable(); !r.ok()) return r;
    try {
        feature_class c;
        c.definition = definition;
        const std::string &table = definition.table_name;
        sqlite3 *db = s.db.get();
        // c stays local until these steps have all succeeded, so the list holds only classes with
        // a table, metadata and a statement. The insert is prepared last because SQLite needs the
        // table to exist by then.
        result r = in_order(
            [&] { return s.begin(); },
            [&] {
                return execute(
                    db, feature_table_sql(table, definition.geometry_type, definition.columns));
            },
            [&] { return execute(db, rtree_table_sql(table)); },
            [&] { return s.metadata_rows(definition); },
            [&] { return prepare(db, insert_sql(table, definition.columns.size()), c.insert); });
        if (!r.ok()) return s.fail(r);
        // The index the class is about to get: 0 for the first, 1 for the second. It stays valid
        // because classes are only appended until the whole list is cleared.
        class_id = static_cast<int32_t>(s.classes.size());
        s.classes.push_back(std::move(c));
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

result writer::write(const row_batch &batch) {
    if (!state_) return result::failure("the GeoPackage is not open");
    state &s = *state_;
    if (result r = s.usable(); !r.ok()) return r;
    const int32_t id = batch.class_id();
    // Refused without fail, as nothing has touched the database yet. The test for a negative id
    // comes before the cast, which would turn -1 into a huge index.
    if (id < 0 || size_t(id) >= s.classes.size() || s.classes[size_t(id)].finished ||
        batch.column_count() != s.classes[size_t(id)].definition.columns.size())
        return result::failure("rows for class " + std::to_string(id) +
                               ", which is not open or has other columns");
    try {
        // finish_class or import_part may have committed since the last batch, so a transaction is
        // asked for each time.
        if (result r = s.begin(); !r.ok()) return s.fail(r);
        feature_class &c = s.classes[size_t(id)];
        if (result r =
                insert_rows(s.db.get(), c.insert.get(), c.definition.table_name, batch, c.summary);
            !r.ok())
            return s.fail(r);
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

result writer::import_part(int32_t class_id, class_part &part) {
    if (!state_) return result::failure("the GeoPackage is not open");
    state &s = *state_;
    if (result r = s.usable(); !r.ok()) return r;
    if (class_id < 0 || size_t(class_id) >= s.classes.size() ||
        s.classes[size_t(class_id)].finished ||
        part.table_name() != s.classes[size_t(class_id)].definition.table_name || !part.finished())
        return result::failure("a part for class " + std::to_string(class_id) +
                               ", which is not open or is another, or a part not finished");
    feature_class &c = s.classes[size_t(class_id)];
    try {
        // A database is attached outside a transaction.  The R-tree's
        // tables are copied as they are when the part holds all the rows
        // so far; else the index is filled from the rows at the end.
        const std::string &name = c.definition.table_name;
        const bool whole = !c.has_rows;
        // Both databases hold a table of this name, hence the prefixes main and part. SELECT *
        // pairs columns by position, so the part's table needs the same columns in the same order.
        std::string copy = "INSERT INTO main." + quoted_name(name) + " SELECT * FROM part." +
                           quoted_name(name) + ";";
        // An R-tree keeps its data in these three ordinary tables. Creating one already stores a
        // root node, so a copy deletes the old rows first; otherwise the root's key would clash.
        for (const char *shadow : {"_node", "_parent", "_rowid"}) {
            const std::string table = quoted_name(rtree_name(name) + shadow);
            if (whole)
                copy += "DELETE FROM main." + table + "; INSERT INTO main." + table +
                        " SELECT * FROM part." + table + ";";
        }
        sqlite3 *db = s.db.get();
        // The first commit also commits what other classes have pending. The copy gets a
        // transaction of its own, which must end before the DETACH, since SQLite refuses to detach
        // a database inside a transaction.
        result r = in_order(
            [&] { return s.commit(); },
            [&] { return execute(db, "ATTACH DATABASE " + quoted_text(part.path()) + " AS part"); },
            [&] { return s.begin(); }, [&] { return execute(db, copy); },
            [&] { return s.commit(); }, [&] { return execute(db, "DETACH DATABASE part"); });
        if (!r.ok()) return s.fail(r);
        c.has_rows = true;
        c.index_copied = whole;
        // Rows copied by SQL do not pass through insert_rows, so what the part learnt about them
        // is taken over here for class_summary.
        c.summary.take(part.summary());
        // Only after the DETACH, when this connection no longer has the part's file open.
        part.remove();
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

result writer::finish_class(int32_t class_id) {
    if (!state_) return result::failure("the GeoPackage is not open");
    state &s = *state_;
    if (result r = s.usable(); !r.ok()) return r;
    if (class_id < 0 || size_t(class_id) >= s.classes.size() ||
        s.classes[size_t(class_id)].finished)
        return result::failure("class " + std::to_string(class_id) + " is not open");
    feature_class &c = s.classes[size_t(class_id)];
    try {
        // begin comes first because an earlier commit, for this class or another, may have left no
        // transaction open.
        result r = in_order([&] { return s.begin(); }, [&] { return s.class_summary(c); },
                            [&] { return s.commit(); });
        if (!r.ok()) return s.fail(r);
        // Set once the commit has succeeded; from here on write, import_part and a second
        // finish_class refuse the class.
        c.finished = true;
        c.insert.reset();
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

result writer::finish() {
    if (!state_) return result::failure("the GeoPackage is not open");
    state &s = *state_;
    if (result r = s.usable(); !r.ok()) return r;
    try {
        // Unlike a wrong class id, an unfinished class is final here: fail drops the whole file.
        for (const feature_class &c : s.classes)
            if (!c.finished)
                return s.fail(
                    result::failure("class " + c.definition.table_name + " not finished"));
        // The triggers last, in the order of the classes, once every
        // R-tree holds its rows.
        if (result r = s.begin(); !r.ok()) return s.fail(r);
        for (const feature_class &c : s.classes)
            if (result r = execute(s.db.get(), rtree_triggers_sql(c.definition.table_name));
                !r.ok())
                return s.fail(r);
        if (result r = s.commit(); !r.ok()) return s.fail(r);
        // This finalises any statements still held. sqlite3_close, unlike the sqlite3_close_v2 of
        // the handle, returns SQLITE_BUSY while a statement is left, so a close that did not
        // happen is noticed. The handle keeps ownership until the close succeeds and is then
        // released, or it would close the connection twice.
        s.classes.clear();
        if (sqlite3_close(s.db.get()) != SQLITE_OK)
            return s.fail(sqlite_failure(s.db.get(), "closing"));
        (void)s.db.release();
        // Only after the close, when SQLite has written its last page, can the file be
        // synchronised and renamed.
        if (result r = s.file.commit(); !r.ok()) return s.fail(r);
        // Later calls now report that nothing is open, and a new open may follow.
        s.open = false;
        return {};
    } catch (const std::bad_alloc &) {
        return s.fail(result::failure("out of memory"));
    }
}

}  // namespace gpkg
