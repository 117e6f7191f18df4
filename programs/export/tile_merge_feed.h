// The features of a class on their way out with --merge-tiles: a feature
// of no group passes as it is; the pieces of a group are held (their
// geometry copied) until the group's last row has come, or the class's
// end, and then go out as one feature: the smallest id of the pieces that
// came, that piece's attributes, the geometry GEOS made of them all
// (tilemerge), and the others' ids.  A group whose merge fails goes out
// piece by piece, with its damage said.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/tile_links.h"
#include "tilemerge/merge_pieces.h"
#include "vpffeature.h"

namespace vpfexport {

// A feature and the ids merged into it (empty: none).
using merged_sink =
    std::function<bool(const vpfdb_feature &feature, const std::vector<int32_t> &merged_ids)>;

class tile_merge_feed {
public:
    // table: the cursor's feature table, from which a kept piece's row is
    // read again.  damage(id, reason) is told of failed merges.
    tile_merge_feed(const merge_plan &plan, vpfh_table *table, merged_sink out,
                    std::function<void(int32_t id, std::string reason)> damage);

    bool take(const vpfdb_feature &feature);
    // The groups not complete (pieces not selected or damaged).
    bool finish();

private:
    struct held {
        vpfdb_feature feature;  // its geometry pointing into the vectors below
        std::vector<double> coords;
        std::vector<int32_t> runs, rings;
    };
    bool release(int32_t group);

    const merge_plan &plan_;
    vpfh_table *table_;
    merged_sink out_;
    std::function<void(int32_t, std::string)> damage_;
    std::vector<std::vector<held>> held_;  // by group
    tilemerge::merger merger_;
};

}  // namespace vpfexport
