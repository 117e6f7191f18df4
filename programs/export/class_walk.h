// One class's features through the feature cursor, with what went wrong
// kept as damage lines: the class's table that did not open, and each
// feature that could not be assembled (the cursor skips it and goes on).
// Used on the thread that owns db.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/class_choice.h"
#include "vpffeature.h"

namespace vpfexport {

struct damage_line {
    std::string where;  // LIBRARY/COVERAGE/CLASS
    std::string reason;
};

struct class_result {
    int64_t features = 0;
    int64_t damage_count = 0;
    std::vector<damage_line> damage;  // the first few of damage_count
    bool opened = false;              // the cursor opened
    bool failed = false;              // the output could not be written
    void add_damage(const std::string &where, std::string reason);
};

inline constexpr size_t damage_kept = 10;

using class_begin = std::function<bool(vpfh_table *table, const vpfdb_feature_class &item)>;
// The ids merged into the feature (--merge-tiles), empty for none.
using feature_each =
    std::function<bool(const vpfdb_feature &feature, const std::vector<int32_t> &merged_ids)>;

// begin is called once the cursor is open (false: stop, the output
// failed), then each for every feature selected (false: stop likewise).
// merge_tiles: the pieces of an area cut at tile lines go out as one
// (tile_merge_feed.h), where the class is such and walked whole.
class_result walk_class(vpfdb *db, const class_ref &ref, const vpfdb_selection &selection,
                        const class_begin &begin, const feature_each &each,
                        bool merge_tiles = false);

}  // namespace vpfexport
