// The tree behind vpfdb.h's structures: each public structure is the base
// of a node that holds what its pointers point at, and the database object
// owns the nodes, the texts and the damage met.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/directory.h"
#include "vpfdb.h"

namespace vpfdb_detail {

// Texts and field lists that live as long as the database object: a deque
// never moves what it holds.
class arena {
public:
    const char *keep(std::string_view text) { return texts_.emplace_back(text).c_str(); }
    const char *keep(const std::string &text) { return keep(std::string_view(text)); }
    // NULL stays NULL.
    const char *keep(const char *text) {
        return text != nullptr ? keep(std::string_view(text)) : nullptr;
    }
    const char *keep(const std::optional<std::string> &text) {
        return text ? keep(std::string_view(*text)) : nullptr;
    }
    std::vector<vpfdb_field> &fields() { return field_lists_.emplace_back(); }
    std::vector<vpfdb_record> &records() { return record_lists_.emplace_back(); }

private:
    std::deque<std::string> texts_;
    std::deque<std::vector<vpfdb_field>> field_lists_;
    std::deque<std::vector<vpfdb_record>> record_lists_;
};

// A directory below the root: the names found on disc, one a level.
using place = std::vector<std::string>;

struct class_node {
    std::vector<const char *> primitive_tables;
    std::vector<vpfdb_attribute> attributes;
    std::vector<vpfdb_relation> relations;
};

struct coverage_node : vpfdb_coverage {
    place where;
    std::vector<vpfdb_feature_class> class_list;
    std::deque<class_node> class_parts;
    std::vector<vpfdb_value> value_list;
};

// Tiles whose directories are in the same directory of a coverage.
struct tile_group {
    std::vector<std::string> parent;  // the components before the tile's own
    std::vector<size_t> tiles;        // indices into tile_list
};

struct library_node : vpfdb_library {
    place where;
    std::vector<vpfdb_tile> tile_list;
    std::vector<std::vector<std::string>> tile_components;  // each tile's, empty when refused
    std::vector<tile_group> tile_groups;                    // the tiles not refused
    std::vector<std::unique_ptr<coverage_node>> coverages;
};

}  // namespace vpfdb_detail

struct vpfdb {
    std::string path;
    vpfdb_detail::directory root;
    vpfdb_kind kind = VPFDB_DATABASE;
    vpfdb_detail::arena texts;
    const vpfdb_record *header = nullptr;
    const char *name = nullptr;
    const char *description = nullptr;
    const char *vpf_version = nullptr;
    std::vector<std::unique_ptr<vpfdb_detail::library_node>> libraries;
    std::vector<vpfdb_damage> damage;
    std::string error;
    std::map<std::pair<const vpfdb_coverage *, std::string>, const char *> narratives;
    // Listings for vpfdb_open_table: those of the directories that hold
    // tile directories, and the last directory a table was opened in.  The
    // tree is taken as it was when opened.
    std::map<std::string, std::vector<vpfdb_detail::entry>> listings;
    std::string last_listed;
    std::vector<vpfdb_detail::entry> last_listing;
};
