/*
 * Takes one class, or one run of its rows, through a cursor: open, begin with the table, hand over
 * the features, gather the cursor's damage, close. A fault in reading becomes a damage line and
 * leaves failed unset, while a false from a callback sets failed and ends the walk. When pieces
 * are to be merged, a tile_merge_feed stands between the cursor and the each callback.
 */
#include "export/class_walk.h"

#include <optional>

#include "export/tile_merge_feed.h"

namespace vpfexport {

void class_result::add_damage(const std::string &where, std::string reason) {
    // The count rises even when the line is dropped: after 12 faults damage_count is 12 and damage
    // holds 10 lines.
    ++damage_count;
    if (damage.size() < damage_kept) damage.push_back({where, std::move(reason)});
}

namespace {

void collect_damage(const vpfdb_features *cursor, const std::string &where, class_result &result) {
    for (int32_t i = 0; i < vpfdb_features_damage_count(cursor); ++i) {
        const vpfdb_feature_damage &d = *vpfdb_features_damage_at(cursor, i);
        result.add_damage(where, (d.id > 0 ? "feature " + std::to_string(d.id) + ": " : "") +
                                     std::string(d.reason));
    }
}

}  // namespace

class_result walk_class(vpfdb *db, const class_ref &ref, const vpfdb_selection &selection,
                        const class_begin &begin, const feature_each &each, bool merge_tiles) {
    class_result result;
    const std::string where = ref.label();
    const vpfdb_feature_class *item = find_class(db, ref);
    vpfdb_features *cursor = nullptr;
    if (item == nullptr || vpfdb_features_open(db, item, &selection, &cursor) != VPFDB_OK) {
        // A class cut into runs of rows says so once, in its first.
        if (selection.first_row <= 1)
            result.add_damage(where, item == nullptr ? "class not found" : vpfdb_error_message(db));
        return result;
    }
    result.opened = true;
    if (!begin(vpfdb_features_table(cursor), *item)) {
        result.failed = true;
        vpfdb_features_close(cursor);
        return result;
    }
    // Declared before merging, so that it outlives the feed made from it.
    merge_plan plan;
    std::optional<tile_merge_feed> merging;
    // A first_row of 0 stands for the whole class; a run of rows could hold some pieces of an area
    // and miss the others.
    if (merge_tiles && merges_tiles(*item) && selection.first_row == 0) {
        std::string reason;
        plan = plan_merges(db, *item, reason);
        if (!reason.empty()) result.add_damage(where, "pieces not merged: " + reason);
        merging.emplace(plan, vpfdb_features_table(cursor), each, [&](int32_t id, std::string why) {
            result.add_damage(where, "feature " + std::to_string(id) + ": " + why);
        });
    }
    const vpfdb_feature *feature = nullptr;
    for (;;) {
        // A read error ends the loop without setting failed, so the merging is still finished and
        // the damage collected.
        if (vpfdb_features_next(cursor, &feature) != VPFDB_OK) {
            result.add_damage(where, vpfdb_error_message(db));
            break;
        }
        if (feature == nullptr) break;
        if (!(merging ? merging->take(*feature) : each(*feature, {}))) {
            result.failed = true;
            break;
        }
        ++result.features;
    }
    if (merging && !result.failed && !merging->finish()) result.failed = true;
    // Has to come before the close, since the damage is read from the cursor.
    collect_damage(cursor, where, result);
    vpfdb_features_close(cursor);
    return result;
}

}  // namespace vpfexport
