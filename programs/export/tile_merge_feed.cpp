/*
 * Stands between a walk over features and a sink, holding back the pieces of each group in a
 * merge_plan until they can go out as one feature. take passes ungrouped features on and copies
 * the others; the group's last row triggers release, which merges them. finish has to be called
 * after the last take, to release groups whose last row never came.
 */
#include "export/tile_merge_feed.h"

#include <algorithm>

namespace vpfexport {

tile_merge_feed::tile_merge_feed(const merge_plan &plan, vpfh_table *table, merged_sink out,
                                 std::function<void(int32_t, std::string)> damage)
    : plan_(plan),
      table_(table),
      out_(std::move(out)),
      damage_(std::move(damage)),
      held_(plan.rows.size()) {}

bool tile_merge_feed::take(const vpfdb_feature &feature) {
    const auto found = plan_.group_of_row.find(feature.row);
    if (found == plan_.group_of_row.end()) return out_(feature, {});
    const int32_t group = found->second;
    held &piece = held_[size_t(group)].emplace_back();
    piece.feature = feature;
    piece.feature.attributes = nullptr;  // read again when it is kept
    piece.feature.text = nullptr;
    const vpf_geometry &g = feature.geometry;
    piece.coords.assign(g.coords, g.coords + size_t(g.position_count) * size_t(g.dimensions));
    piece.runs.assign(g.run_sizes, g.run_sizes + g.run_count);
    if (g.polygon_rings != nullptr)
        piece.rings.assign(g.polygon_rings, g.polygon_rings + g.polygon_count);
    // The copied feature has to point at the held copies, not at the walk's own arrays. Moving a
    // held leaves the vectors' buffers in place, so these pointers survive growth and sorting;
    // copying one would not carry them over.
    piece.feature.geometry.coords = piece.coords.data();
    piece.feature.geometry.run_sizes = piece.runs.data();
    piece.feature.geometry.polygon_rings =
        g.polygon_rings != nullptr ? piece.rings.data() : nullptr;
    // The plan's rows ascend, so with features taken in row order this is the last piece.
    if (feature.row != plan_.rows[size_t(group)].back()) return true;
    return release(group);
}

bool tile_merge_feed::release(int32_t group) {
    std::vector<held> &pieces = held_[size_t(group)];
    if (pieces.empty()) return true;
    std::sort(pieces.begin(), pieces.end(),
              [](const held &a, const held &b) { return a.feature.id < b.feature.id; });
    // The lowest id stands for the merged feature, and the remaining ids go to the sink as others.
    vpfdb_feature kept = pieces.front().feature;
    const vpfh_row *row = nullptr;
    if (vpfh_row_at(table_, kept.row, &row) != VPFH_OK) row = nullptr;
    kept.attributes = row;
    bool ok = true;
    std::vector<int32_t> others;
    for (size_t p = 1; p < pieces.size(); ++p) others.push_back(pieces[p].feature.id);
    std::vector<vpf_geometry> geometries;
    for (const held &piece : pieces) geometries.push_back(piece.feature.geometry);
    vpf_geometry merged{};
    const tilemerge::merge_result result =
        row != nullptr ? merger_.merge(geometries, merged)
                       : tilemerge::merge_result{tilemerge::merge_status::bad_pieces,
                                                 "its row could not be read again"};
    if (result.ok()) {
        kept.geometry = merged;
        ok = out_(kept, others);
    } else {
        damage_(kept.id, "pieces not merged across the tile lines: " + result.reason);
        for (held &piece : pieces) {
            if (vpfh_row_at(table_, piece.feature.row, &row) != VPFH_OK) continue;
            piece.feature.attributes = row;
            // Once the sink has returned false, no further piece is sent.
            ok = ok && out_(piece.feature, {});
        }
    }
    // An emptied group makes release return at once, so finish does not send it again.
    pieces.clear();
    pieces.shrink_to_fit();
    return ok;
}

bool tile_merge_feed::finish() {
    bool ok = true;
    // release stands before && ok so that the remaining groups are still released after a failure.
    for (size_t g = 0; g < held_.size(); ++g) ok = release(int32_t(g)) && ok;
    return ok;
}

}  // namespace vpfexport
