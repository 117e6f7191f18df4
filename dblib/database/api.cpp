// The C interface of vpfdb.h over the tree.
#include <cerrno>
#include <new>
#include <string>

#include "database/loader.h"
#include "database/names.h"
#include "database/open_tree.h"
#include "vpfdb.h"

using namespace vpfdb_detail;

namespace {

// The public structs are bases of the tree's nodes, so a handle turns back into its node by a
// downcast that nothing tests at run time. It holds only for pointers this interface gave out, not
// for a struct a caller filled in itself.
const library_node *node_of(const vpfdb_library *library) {
    return static_cast<const library_node *>(library);
}
const coverage_node *node_of(const vpfdb_coverage *coverage) {
    return static_cast<const coverage_node *>(coverage);
}

// Sets the text that vpfdb_error_message returns and passes the status through, so a failing path
// reports and leaves in one statement. A message pointer fetched earlier leads into this same
// string and does not outlast the change.
vpfdb_status fail(vpfdb *db, vpfdb_status status, const std::string &message) {
    db->error = message;
    return status;
}

vpfdb_status status_of(open_outcome outcome) {
    switch (outcome) {
        case open_outcome::opened: return VPFDB_OK;
        case open_outcome::not_found: return VPFDB_NOT_FOUND;
        case open_outcome::refused: return VPFDB_REFUSED;
        // A failed open leaves the switch and shares the last return with a value outside the
        // enum.
        case open_outcome::failed: break;
    }
    return VPFDB_TABLE_FAILED;
}

// The listing of a directory that holds tile directories, kept: there are
// a few such a coverage, each listed once for all its tiles.
const std::vector<entry> &kept_listing(vpfdb *db, const directory &dir, const std::string &path) {
    // The path is the key, so dir and path have to name the same directory. The result refers into
    // db->listings; open_place copies the name it finds there before it goes a level down.
    const auto kept = db->listings.find(path);
    if (kept != db->listings.end()) return kept->second;
    return db->listings[path] = list_entries(dir);
}

// The directory of a place below the root, opened a component at a time;
// tile components are found by name in each listing.
vpfdb_status open_place(vpfdb *db, const place &where, const vpfdb_tile *tile, directory &dir,
                        std::string &path) {
    // The walk starts from a copy of the root's descriptor, because each step replaces dir and
    // closes what it held, while the root has to stay open for later calls.
    dir = db->root.duplicate();
    path = db->path;
    std::vector<std::string> names(where);
    if (tile != nullptr) {
        if (tile->path == nullptr)
            return fail(db, VPFDB_REFUSED, "tile " + std::to_string(tile->id) + ": name refused");
        const split_name split = split_tile_name(tile->name);
        names.insert(names.end(), split.components.begin(), split.components.end());
    }
    // With two components in where and a tile name split in two, names holds four: 0 and 1 are
    // opened as they are spelt, 2 and 3 are first looked up in the listing of the directory above
    // them.
    for (size_t i = 0; i < names.size(); ++i) {
        // A failed step is noticed here on the next turn, or after the loop for the last one, with
        // path already naming the directory that did not open. A failed duplicate leaves at once,
        // with path still the root's.
        if (!dir.is_open()) break;
        std::string name = names[i];
        if (i >= where.size()) {
            const entry *found = find_entry(kept_listing(db, dir, path), name);
            if (found == nullptr)
                return fail(db, VPFDB_NOT_FOUND, joined(path, name) + ": directory not found");
            name = found->name;
        }
        path = joined(path, name);
        dir = dir.open_entry(name);
    }
    // ELOOP is what open_entry gives for a link, so a link counts as refused. Another errno, such
    // as ENOTDIR for a plain file, becomes a system failure.
    if (!dir.is_open())
        return fail(db,
                    dir.error() == ELOOP    ? VPFDB_REFUSED
                    : dir.error() == ENOENT ? VPFDB_NOT_FOUND
                                            : VPFDB_SYSTEM_FAILED,
                    path + ": " + open_fault(dir.error()));
    return VPFDB_OK;
}

// Both public calls that open a table end here: open_place finds the directory, the listing gives
// open_table the names to match, and the handle passes to the caller. The table pointer is written
// only on success, so those callers set it to null first.
vpfdb_status open_in(vpfdb *db, const place &where, const vpfdb_tile *tile, const char *name,
                     vpfh_table **table) {
    directory dir;
    std::string path;
    if (const vpfdb_status status = open_place(db, where, tile, dir, path); status != VPFDB_OK)
        return status;
    // The directory last opened in is listed once for the tables opened
    // in it one after the other (a tile's EDG, FAC and RNG).
    if (db->last_listed != path) {
        db->last_listing = list_entries(dir);
        db->last_listed = path;
    }
    opened_table source = open_table(dir, db->last_listing, path, name);
    if (source.outcome != open_outcome::opened)
        return fail(db, status_of(source.outcome), source.path + ": " + source.reason);
    *table = source.handle.release();
    // Without this, the message of an earlier failure would still be read after a success.
    db->error.clear();
    return VPFDB_OK;
}

// Serves libraries and coverages alike. Item is named by the caller because the result is the
// public base type, which cannot be deduced from the list. An item without a name is compared as
// an empty string, and the first match wins.
template <typename Item, typename List>
const Item *by_name(const List &list, const char *name) {
    if (name == nullptr) return nullptr;
    for (const auto &item : list)
        if (same_name(item->name != nullptr ? item->name : "", name)) return item.get();
    return nullptr;
}

}  // namespace

extern "C" {

const char *vpfdb_status_text(vpfdb_status status) {
    switch (status) {
        case VPFDB_OK: return "ok";
        case VPFDB_NOT_FOUND: return "not found";
        case VPFDB_NOT_VPF: return "not a VPF database, library or coverage";
        case VPFDB_REFUSED: return "refused: leads out of the tree";
        case VPFDB_TABLE_FAILED: return "table not opened";
        case VPFDB_NO_MEMORY: return "out of memory";
        case VPFDB_BAD_ARGUMENT: return "bad argument";
        case VPFDB_SYSTEM_FAILED: return "system failure";
        case VPFDB_DAMAGED: return "damaged";
    }
    return "unknown status";
}

const char *vpfdb_field_text(const vpfdb_record *record, const char *name) {
    if (record == nullptr || name == nullptr) return nullptr;
    for (int32_t i = 0; i < record->field_count; ++i)
        if (same_name(record->fields[i].name, name)) return record->fields[i].text;
    return nullptr;
}

// The object is made before the path is looked at, so that a failure has a place to keep its
// message. After a bad path the pointer is therefore set: the caller reads the message from it and
// still has to close it. It stays null when the allocation of the object itself fails.
vpfdb_status vpfdb_open(const char *path, vpfdb **db) {
    if (db == nullptr) return VPFDB_BAD_ARGUMENT;
    *db = nullptr;
    try {
        *db = new vpfdb;
        if (path == nullptr) return fail(*db, VPFDB_BAD_ARGUMENT, "no path given");
        return open_tree(**db, path);
    } catch (const std::bad_alloc &) {
        if (*db != nullptr) (*db)->error = "out of memory";
        return VPFDB_NO_MEMORY;
    }
}

void vpfdb_close(vpfdb *db) { delete db; }

const char *vpfdb_error_message(const vpfdb *db) { return db != nullptr ? db->error.c_str() : ""; }
// A null handle gives VPFDB_DATABASE, so this result alone does not tell a null handle from an
// open database.
vpfdb_kind vpfdb_kind_of(const vpfdb *db) { return db != nullptr ? db->kind : VPFDB_DATABASE; }
const char *vpfdb_path(const vpfdb *db) { return db != nullptr ? db->path.c_str() : nullptr; }
const char *vpfdb_name(const vpfdb *db) { return db != nullptr ? db->name : nullptr; }
const char *vpfdb_description(const vpfdb *db) { return db != nullptr ? db->description : nullptr; }
const char *vpfdb_vpf_version(const vpfdb *db) { return db != nullptr ? db->vpf_version : nullptr; }
const vpfdb_record *vpfdb_header(const vpfdb *db) { return db != nullptr ? db->header : nullptr; }

int32_t vpfdb_library_count(const vpfdb *db) {
    return db != nullptr ? int32_t(db->libraries.size()) : 0;
}

const vpfdb_library *vpfdb_library_at(const vpfdb *db, int32_t i) {
    if (db == nullptr || i < 0 || size_t(i) >= db->libraries.size()) return nullptr;
    return db->libraries[size_t(i)].get();
}

const vpfdb_library *vpfdb_find_library(const vpfdb *db, const char *name) {
    return db != nullptr ? by_name<vpfdb_library>(db->libraries, name) : nullptr;
}

const vpfdb_coverage *vpfdb_coverage_at(const vpfdb_library *library, int32_t i) {
    // The bound is the public count while the element comes from the node's own list, so the count
    // must not exceed that list's size.
    if (library == nullptr || i < 0 || i >= library->coverage_count) return nullptr;
    return node_of(library)->coverages[size_t(i)].get();
}

const vpfdb_coverage *vpfdb_find_coverage(const vpfdb_library *library, const char *name) {
    return library != nullptr ? by_name<vpfdb_coverage>(node_of(library)->coverages, name)
                              : nullptr;
}

const vpfdb_feature_class *vpfdb_find_class(const vpfdb_coverage *coverage, const char *name) {
    if (coverage == nullptr || name == nullptr) return nullptr;
    for (int32_t i = 0; i < coverage->class_count; ++i)
        if (same_name(coverage->classes[i].name, name)) return &coverage->classes[i];
    return nullptr;
}

const vpfdb_tile *vpfdb_tile_by_id(const vpfdb_library *library, int32_t id) {
    if (library == nullptr) return nullptr;
    // The id is compared, not used as an index, so ids may have gaps or start anywhere: id 7 can
    // be the third tile.
    for (int32_t i = 0; i < library->tile_count; ++i)
        if (library->tiles[i].id == id) return &library->tiles[i];
    return nullptr;
}

vpfdb_status vpfdb_open_table(vpfdb *db, const vpfdb_coverage *coverage, const vpfdb_tile *tile,
                              const char *name, vpfh_table **table) {
    // Cleared before the arguments are checked, so that a failure does not leave an old pointer
    // with the caller.
    if (table != nullptr) *table = nullptr;
    if (db == nullptr || coverage == nullptr || name == nullptr || table == nullptr)
        return db != nullptr ? fail(db, VPFDB_BAD_ARGUMENT, "no coverage, name or table given")
                             : VPFDB_BAD_ARGUMENT;
    try {
        // A null tile opens the table in the coverage's own directory; otherwise the tile's
        // components are added below the coverage's place.
        return open_in(db, node_of(coverage)->where, tile, name, table);
    } catch (const std::bad_alloc &) {
        return fail(db, VPFDB_NO_MEMORY, "out of memory");
    }
}

vpfdb_status vpfdb_open_library_table(vpfdb *db, const vpfdb_library *library, const char *name,
                                      vpfh_table **table) {
    if (table != nullptr) *table = nullptr;
    if (db == nullptr || library == nullptr || name == nullptr || table == nullptr)
        return db != nullptr ? fail(db, VPFDB_BAD_ARGUMENT, "no library, name or table given")
                             : VPFDB_BAD_ARGUMENT;
    try {
        return open_in(db, node_of(library)->where, nullptr, name, table);
    } catch (const std::bad_alloc &) {
        return fail(db, VPFDB_NO_MEMORY, "out of memory");
    }
}

vpfdb_status vpfdb_narrative(vpfdb *db, const vpfdb_coverage *coverage, const char *name,
                             const char **text) {
    if (text != nullptr) *text = nullptr;
    if (db == nullptr || coverage == nullptr || name == nullptr || text == nullptr)
        return VPFDB_BAD_ARGUMENT;
    try {
        // The key pairs the coverage's address with the name's key, so spellings that share a key
        // share one kept text, and the same name in another coverage is read on its own.
        const auto key = std::make_pair(coverage, name_key(name));
        if (const auto kept = db->narratives.find(key); kept != db->narratives.end()) {
            *text = kept->second;
            return VPFDB_OK;
        }
        vpfh_table *handle = nullptr;
        if (const vpfdb_status status = vpfdb_open_table(db, coverage, nullptr, name, &handle);
            status != VPFDB_OK)
            return status;
        opened_table source;
        source.handle = table(handle);
        source.path = vpfh_path(handle);
        loader load(*db);
        // A fault in the text shows as new entries in db->damage. With 3 entries before and 4
        // after, the last becomes the message and the list is cut back to 3, so this call leaves
        // the tree's damage count as it was. The message is built first, because the cut destroys
        // the entry.
        const size_t damage_before = db->damage.size();
        const std::string read = load.narrative_text(source);
        if (db->damage.size() != damage_before) {
            db->error = std::string(db->damage.back().path) + ": " + db->damage.back().reason;
            db->damage.resize(damage_before);
            return VPFDB_DAMAGED;
        }
        *text = db->narratives[key] = db->texts.keep(read);
        // Only a text read without damage gets here and is kept; a damaged one is read again on
        // the next call. In the assignment just above, the right side runs first, so a throw in
        // keep leaves no empty entry under the key.
        return VPFDB_OK;
    } catch (const std::bad_alloc &) {
        return fail(db, VPFDB_NO_MEMORY, "out of memory");
    }
}

namespace {

const vpfdb_value *find_value(const vpfdb_coverage *coverage, const char *table,
                              const char *attribute, char vdt, int32_t code, const char *text) {
    if (coverage == nullptr || table == nullptr || attribute == nullptr) return nullptr;
    // The names asked for are made into keys once and compared with the stored ones as they stand,
    // so the coverage's values must hold their table and attribute names as keys.
    const std::string table_key = name_key(table), attribute_key = name_key(attribute);
    const std::string_view text_key = text != nullptr ? trimmed(text) : std::string_view();
    for (int32_t i = 0; i < coverage->value_count; ++i) {
        const vpfdb_value &value = coverage->values[i];
        if (value.vdt != vdt || value.table != table_key || value.attribute != attribute_key)
            continue;
        // For 'I' the text is ignored, and for another vdt the code is, which is why the callers
        // pass null or 0 for the one that does not apply.
        if (vdt == 'I' ? value.int_value == code : trimmed(value.text_value) == text_key)
            return &value;
    }
    return nullptr;
}

}  // namespace

const char *vpfdb_decode_int(const vpfdb_coverage *coverage, const char *table,
                             const char *attribute, int32_t value) {
    const vpfdb_value *found = find_value(coverage, table, attribute, 'I', value, nullptr);
    return found != nullptr ? found->description : nullptr;
}

const char *vpfdb_decode_text(const vpfdb_coverage *coverage, const char *table,
                              const char *attribute, const char *value) {
    // Turned away here, because find_value takes a null text for an empty one and could match a
    // value whose text is empty.
    if (value == nullptr) return nullptr;
    const vpfdb_value *found = find_value(coverage, table, attribute, 'T', 0, value);
    return found != nullptr ? found->description : nullptr;
}

int32_t vpfdb_damage_count(const vpfdb *db) {
    return db != nullptr ? int32_t(db->damage.size()) : 0;
}

const vpfdb_damage *vpfdb_damage_at(const vpfdb *db, int32_t i) {
    if (db == nullptr || i < 0 || size_t(i) >= db->damage.size()) return nullptr;
    // The pointer leads into the damage vector and lasts only until that list changes.
    // vpfdb_narrative can make it grow for a moment, so copy what is needed before calling it.
    return &db->damage[size_t(i)];
}

}  // extern "C"
