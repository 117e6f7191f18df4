// SQLite through owning handles: a connection and prepared statements that
// close themselves, and every failure as a result naming what was being
// done, SQLite's message and the system's errno (ENOSPC for a full disc).
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "gpkg/result.h"

namespace gpkg {

struct connection_closer {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using connection = std::unique_ptr<sqlite3, connection_closer>;

struct statement_finalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using statement = std::unique_ptr<sqlite3_stmt, statement_finalizer>;

// The failure of the last call on db: "doing: SQLite's message".
result sqlite_failure(sqlite3 *db, std::string_view doing);

// Opens (creating) the database file at path for reading and writing, with
// extended result codes.
result open_connection(const std::string &path, connection &db);

// Runs SQL statements without results.
result execute(sqlite3 *db, std::string_view sql);

result prepare(sqlite3 *db, std::string_view sql, statement &prepared);

// Steps a statement to its end and resets it for the next use.
result run(sqlite3 *db, sqlite3_stmt *prepared, std::string_view doing);

// A name in double quotes, each quote doubled: a table or column name as
// SQL takes it, whatever characters it holds.
std::string quoted_name(std::string_view name);
// A text as an SQL literal in single quotes.
std::string quoted_text(std::string_view text);

}  // namespace gpkg
