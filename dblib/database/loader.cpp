/*
 * Opens directories and tables below the path the user gave and hands their rows to the code that
 * builds libraries, coverages and tiles. A place comes from enter, open finds a table in it, and
 * each_row walks the table; records and narrative_text are built on that walk. Tile directories
 * are checked through resolve, which shares a cache of listings. Faults in tables and rows become
 * entries in the database's damage list, while directory faults come back as a reason for the
 * caller to report. A reason must be empty when passed in, since success does not clear it.
 */
#include "database/loader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "database/names.h"

namespace vpfdb_detail {

// Row 0 means the table or directory as a whole, not one of its rows.
void loader::damage(const std::string &path, int32_t row, const std::string &reason) {
    db_.damage.push_back({texts().keep(path), row, texts().keep(reason)});
}

// The names in where run from the root downwards, and an empty list gives the database path
// itself.
std::string loader::path_of(const place &where) const {
    std::string path = db_.path;
    for (const std::string &name : where) path = joined(path, name);
    return path;
}

// On failure the reason is set, and the child shows how far it got: its path is empty if the name
// was refused or not found, and filled in if the directory was found but would not open. Callers
// use this to choose the path they show.
opened_place loader::enter(const opened_place &parent, std::string_view name, std::string &reason) {
    opened_place child;
    if (std::string fault = component_fault(name); !fault.empty()) {
        reason = "refused: " + fault;
        return child;
    }
    const entry *found = find_entry(parent.entries, name);
    if (found == nullptr) {
        reason = "directory not found";
        return child;
    }
    child.where = parent.where;
    // The name as listed on disc is used from here on, as the one asked for may be spelt
    // differently.
    child.where.push_back(found->name);
    child.path = joined(parent.path, found->name);
    child.dir = parent.dir.open_entry(found->name);
    if (!child.dir.is_open()) {
        reason = open_fault(child.dir.error());
        return child;
    }
    child.entries = list_entries(child.dir);
    return child;
}

// Lists the directory reached by the first depth components, which must be names as they stand on
// disc. Depth 0 is base itself; depth 2 with J and A lists J/A below it. The result is a reference
// to base's entries, the cache or the empty list, so base must outlive its use.
const std::vector<entry> &loader::listing_below(const opened_place &base,
                                                const std::vector<std::string> &components,
                                                size_t depth, std::string &reason) {
    // Static, so that the reference returned after a failure remains valid.
    static const std::vector<entry> none;
    if (depth == 0) return base.entries;
    std::string key = base.path;
    for (size_t i = 0; i < depth; ++i) key = joined(key, components[i]);
    if (const auto cached = listings_.find(key); cached != listings_.end()) return cached->second;
    // Goes down one component at a time and stops at the first that will not open, whose error
    // becomes the reason.
    directory dir = base.dir.open_entry(components[0]);
    for (size_t i = 1; i < depth && dir.is_open(); ++i) dir = dir.open_entry(components[i]);
    if (!dir.is_open()) {
        reason = open_fault(dir.error());
        return none;
    }
    // Tiles under the same parent thus have it listed once. A failure is not cached, so the next
    // request tries to open the directory again.
    return listings_[key] = list_entries(dir);
}

bool loader::has_directory(const opened_place &base, const std::vector<std::string> &components,
                           std::string &reason) {
    std::vector<std::string> found_names;
    return resolve(base, components, found_names, reason);
}

// Matches each component against the listing of the directory above and collects the names found
// there, which lead to the next listing. The last component is only looked up, not opened.
// found_names must start empty, since its first depth names are taken as the way down.
bool loader::resolve(const opened_place &base, const std::vector<std::string> &components,
                     std::vector<std::string> &found_names, std::string &reason) {
    for (size_t depth = 0; depth < components.size(); ++depth) {
        const std::vector<entry> &entries = listing_below(base, found_names, depth, reason);
        if (!reason.empty()) return false;
        const entry *found = find_entry(entries, components[depth]);
        if (found == nullptr || found->kind == entry_kind::other) {
            reason = found == nullptr ? "directory not found" : "not a directory";
            return false;
        }
        // Links are not followed, and one is reported in the same words as a failed open with
        // ELOOP.
        if (found->kind == entry_kind::link) {
            reason = open_fault(ELOOP);
            return false;
        }
        found_names.push_back(found->name);
    }
    return true;
}

// A quick test for many tiles at once. False does not mean that a directory is missing, only that
// the count gives no answer, so the caller must then check each one.
bool loader::holds_directories(const opened_place &base, const std::vector<std::string> &parent,
                               size_t count) {
    std::vector<std::string> found_names;
    std::string reason;
    // An empty parent would be the base directory itself, which is left to the single checks.
    if (parent.empty() || !resolve(base, parent, found_names, reason)) return false;
    std::string path;
    for (const std::string &name : found_names) path = joined(path, name);
    struct stat facts {};
    // Without AT_SYMLINK_NOFOLLOW, a link as the last component would be judged by its target.
    // Some file systems, Btrfs among them, give directories a link count of 1; the comparison
    // below then fails and the tiles are checked singly.
    if (::fstatat(base.dir.fd(), path.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(facts.st_mode))
        return false;
    // A directory's link count is 2 and one for each subdirectory.
    return facts.st_nlink == 2 + count;
}

// Tells whether a table is listed in a directory below base without opening the table. A directory
// that cannot be reached counts as not having it.
bool loader::has_table_below(const opened_place &base, const std::vector<std::string> &components,
                             std::string_view name) {
    std::string reason;
    if (!has_directory(base, components, reason)) return false;
    // has_directory found each component: list the last under its name on disc.
    std::vector<std::string> found_names;
    // Repeats the walk to collect the names on disc. The parent listings come from the cache that
    // has_directory has just filled, so the repeat is cheap.
    for (size_t depth = 0; depth < components.size(); ++depth) {
        const entry *found =
            find_entry(listing_below(base, found_names, depth, reason), components[depth]);
        if (found == nullptr) return false;
        found_names.push_back(found->name);
    }
    return find_entry(listing_below(base, found_names, found_names.size(), reason), name) !=
           nullptr;
}

// Reports its own failures, so callers need only test the handle and must not record the damage
// again.
opened_table loader::open(const opened_place &at, std::string_view name, bool optional) {
    opened_table source = open_table(at.dir, at.entries, at.path, name);
    if (source.outcome == open_outcome::opened) {
        // What the handle would otherwise drop (a row read although its
        // stored length disagrees) is damage of the table too.
        message_places_.push_back({this, source.path});
        // The handle keeps the address of the entry just added to message_places_, so that entry
        // must stay in place for as long as the handle can send messages. Such messages carry no
        // row number and are recorded with row 0.
        vpfh_set_message_callback(
            source.handle.get(),
            [](void *context, vpfh_status, const char *message) {
                const auto *place = static_cast<const message_place *>(context);
                place->load->damage(place->path, 0, message);
            },
            &message_places_.back());
        return source;
    }
    // Only plain absence is excused. An optional table that is there but cannot be opened is still
    // damage.
    if (optional && source.outcome == open_outcome::not_found && source.reason == "not found")
        return source;
    damage(source.path, 0, source.reason);
    return source;
}

// Walks the rows in order until the end, a fault that stops the reading, or a callback that
// returns false. Does nothing for a table that did not open.
void loader::each_row(opened_table &source,
                      const std::function<bool(const vpfh_row *row, int32_t number)> &each) {
    vpfh_table *handle = source.handle.get();
    if (handle == nullptr) return;
    // A table whose rows are all damaged is not walked to its end.
    constexpr int damaged_rows_read = 10;
    // The count is for the whole table and good rows do not reset it, so the tenth damaged row
    // ends the walk even if they lie far apart.
    for (int damaged = 0;;) {
        const vpfh_row *row = nullptr;
        const vpfh_status status = vpfh_next(handle, &row);
        if (status == VPFH_END) return;
        if (status == VPFH_DAMAGED_ROW) {
            damage(source.path, vpfh_error_row(handle), vpfh_error_message(handle));
            if (++damaged == damaged_rows_read) {
                damage(source.path, 0, "the rest of the rows left unread after 10 damaged rows");
                return;
            }
            continue;
        }
        // Other faults are recorded once and end the walk, unlike a damaged row, which is passed
        // over.
        if (status != VPFH_OK) {
            damage(source.path, vpfh_error_row(handle), vpfh_error_message(handle));
            return;
        }
        if (!each(row, vpfh_row_number(row))) return;
    }
}

// The list belongs to texts(), so the reference stays good after the source is gone. The limit is
// tested after a row is added, so at_most must be 1 or more: with 1, the first row is stored and
// the walk stops.
std::vector<vpfdb_record> &loader::records(opened_table &source, int32_t at_most) {
    std::vector<vpfdb_record> &list = texts().records();
    vpfh_table *handle = source.handle.get();
    if (handle == nullptr) return list;
    const int32_t columns = vpfh_column_count(handle);
    each_row(source, [&](const vpfh_row *row, int32_t) {
        // Each row gets a vector of its own. Its data pointer is taken only once the columns are
        // in, because growth could move the fields.
        std::vector<vpfdb_field> &fields = texts().fields();
        for (int32_t col = 0; col < columns; ++col) {
            vpfh_column_info info{};
            vpfh_column(handle, col, &info);
            fields.push_back(
                {texts().keep(info.name), info.type, texts().keep(shown_value(handle, row, col))});
        }
        list.push_back({fields.data(), int32_t(fields.size())});
        return int32_t(list.size()) < at_most;
    });
    return list;
}

// Joins the columns of type T into one text, with one line for each row read. A row with no text
// still gives an empty line, which keeps blank lines between paragraphs.
std::string loader::narrative_text(opened_table &source) {
    std::string text;
    vpfh_table *handle = source.handle.get();
    if (handle == nullptr) return text;
    std::vector<int32_t> text_columns;
    for (int32_t col = 0; col < vpfh_column_count(handle); ++col) {
        vpfh_column_info info{};
        if (vpfh_column(handle, col, &info) == VPFH_OK && info.type == 'T')
            text_columns.push_back(col);
    }
    each_row(source, [&](const vpfh_row *row, int32_t) {
        for (const int32_t col : text_columns) {
            int32_t length = 0;
            // The length comes from the table and the text is taken by it, not up to a terminating
            // zero. Several text columns in a row follow each other with no space between.
            const char *line = vpfh_text(row, col, &length);
            if (line != nullptr && length > 0)
                text.append(trimmed(std::string_view(line, size_t(length))));
        }
        text += '\n';
        return true;
    });
    return text;
}

}  // namespace vpfdb_detail
