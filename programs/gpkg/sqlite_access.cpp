/*
 * Wraps the SQLite calls so that each outcome comes back as a result. Connections and statements
 * are handed to owners passed in by the caller, and messages are read from the connection right
 * after the failing call. Connections are opened without SQLite's own mutex, so two threads must
 * not use one at the same time.
 */
#include "gpkg/sqlite_access.h"

#include <mutex>

namespace gpkg {

namespace {

// SQLite counts every allocation under one process-wide lock unless told
// not to, before it first starts; connections on several threads (the
// parts of class_part.h) would take turns at it.  A program that started
// SQLite itself keeps its own settings (sqlite3_config refuses then).
void without_memory_statistics() {
    static std::once_flag once;
    // sqlite3_config is not safe to call from several threads, hence call_once.
    std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

result sqlite_failure(sqlite3 *db, std::string_view doing) {
    // SQLite leaves no handle when it cannot allocate one, so there is no message to ask for.
    if (db == nullptr)
        return result::failure(std::string(doing) + ": out of memory", 0, SQLITE_NOMEM);
    return result::failure(std::string(doing) + ": " + sqlite3_errmsg(db), sqlite3_system_errno(db),
                           sqlite3_extended_errcode(db));
}

result open_connection(const std::string &path, connection &db) {
    // Must come before the open, which starts SQLite and closes the time for settings.
    without_memory_statistics();
    sqlite3 *opened = nullptr;
    const int code = sqlite3_open_v2(
        path.c_str(), &opened,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
        nullptr);
    // Taken over before the code is checked: a failed open usually still gives a handle, which has
    // to be closed and holds the error message.
    db.reset(opened);
    if (code != SQLITE_OK) return sqlite_failure(opened, "opening the database");
    return {};
}

result execute(sqlite3 *db, std::string_view sql) {
    // sqlite3_exec needs a closing NUL, which a view does not promise. Statements before a failing
    // one keep their effect unless the caller has a transaction open.
    const std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite_failure(db, text.substr(0, text.find_first_of("(\n")));
    return {};
}

result prepare(sqlite3 *db, std::string_view sql, statement &prepared) {
    sqlite3_stmt *made = nullptr;
    // The size is passed, so the view needs no NUL. Only the first statement of the text is
    // compiled.
    const int code = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &made, nullptr);
    prepared.reset(made);
    if (code != SQLITE_OK) return sqlite_failure(db, "preparing " + std::string(sql.substr(0, 40)));
    return {};
}

result run(sqlite3 *db, sqlite3_stmt *prepared, std::string_view doing) {
    // Starts as SQLITE_ROW to enter the loop; rows the statement returns are discarded.
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW) code = sqlite3_step(prepared);
    // The error is read before the reset, which is itself a call on the connection. The reset
    // follows success and failure alike and keeps the bound values, so a parameter not bound again
    // carries over into the next run.
    result outcome = code == SQLITE_DONE ? result() : sqlite_failure(db, doing);
    sqlite3_reset(prepared);
    return outcome;
}

std::string quoted_name(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        // A quote inside is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string quoted_text(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        // The same for a string literal: it's becomes 'it''s'.
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + '\'';
}

}  // namespace gpkg
