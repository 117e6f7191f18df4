// What reading the tree shares: the database object being filled, the
// damage met, the directories' listings, and the walk over a table's rows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "database/directory.h"
#include "database/table.h"
#include "database/tree.h"

namespace vpfdb_detail {

// A directory of the tree, open, with its listing and its path.
struct opened_place {
    place where;
    directory dir;
    std::vector<entry> entries;
    std::string path;  // for messages: the root's path joined with where
};

class loader {
public:
    explicit loader(vpfdb &db) : db_(db) {}

    vpfdb &db() { return db_; }
    arena &texts() { return db_.texts; }

    void damage(const std::string &path, int32_t row, const std::string &reason);

    // The root's path joined with a place's names.
    std::string path_of(const place &where) const;

    // A subdirectory of an open place found by name, opened without
    // following a link.  On failure the reason is set and dir is closed.
    opened_place enter(const opened_place &parent, std::string_view name, std::string &reason);

    // Whether a path of components below an open place leads to a
    // directory; the reason when not.
    bool has_directory(const opened_place &base, const std::vector<std::string> &components,
                       std::string &reason);

    // Whether the directory that path of components names holds count
    // subdirectories, told by its link count where the file system keeps
    // one a subdirectory: then the tiles it holds need not be listed.
    bool holds_directories(const opened_place &base, const std::vector<std::string> &parent,
                           size_t count);

    // Whether a table of that name is in such a directory.
    bool has_table_below(const opened_place &base, const std::vector<std::string> &components,
                         std::string_view name);

    // A table of a place.  optional: a missing table is no damage.
    opened_table open(const opened_place &at, std::string_view name, bool optional);

    // Every row in turn; a damaged row is listed and skipped.  The walk
    // stops when each_row returns false.
    void each_row(opened_table &source,
                  const std::function<bool(const vpfh_row *row, int32_t number)> &each_row);

    // A table's rows as records (every column as text).
    std::vector<vpfdb_record> &records(opened_table &source, int32_t at_most);

    // A narrative table's rows' texts, a line each.
    std::string narrative_text(opened_table &source);

private:
    // The names on disc of a path of components, each a directory.
    bool resolve(const opened_place &base, const std::vector<std::string> &components,
                 std::vector<std::string> &found_names, std::string &reason);
    const std::vector<entry> &listing_below(const opened_place &base,
                                            const std::vector<std::string> &components,
                                            size_t depth, std::string &reason);
    vpfdb &db_;
    std::map<std::string, std::vector<entry>> listings_;
    // The tables whose handle's messages are listed as damage.
    struct message_place {
        loader *load;
        std::string path;
    };
    std::deque<message_place> message_places_;
};

// The readers of each level, one a file.
void load_library(loader &load, library_node &library, opened_place &at);
void load_coverage(loader &load, library_node &library, coverage_node &coverage, opened_place &at);
void load_tiles(loader &load, library_node &library, opened_place &tileref);

}  // namespace vpfdb_detail
