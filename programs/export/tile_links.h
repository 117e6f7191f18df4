// --merge-tiles: which features of a tiled class are pieces of one area
// or one line cut at tile lines.  Two area pieces belong together when an
// edge on the tile line names, in its face key triplet, the face across
// in the neighbour tile (its tile id and external id), that face is the
// other piece's, and the two features' attributes are equal (all but ID,
// TILE_ID and the primitive key).  Two line pieces belong together when
// they are of different tiles, an end of each is the same position, on
// the line of its tile's extent, and their attributes are equal.  The groups the links make come
// from tilemerge's piece_groups, each its rows in ascending order.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vpfdb.h"

namespace vpfexport {

struct merge_plan {
    // For each row (from 1) of a group of more than one piece: its group.
    std::unordered_map<int32_t, int32_t> group_of_row;
    std::vector<std::vector<int32_t>> rows;  // each group's rows, ascending
    std::vector<std::vector<int32_t>> ids;   // their feature ids, ascending
};

// Whether the class's pieces can be linked so: a tiled area class whose
// features name their faces in their own table, or a tiled line class.
bool merges_tiles(const vpfdb_feature_class &item);

// The plan for the class; damage (a table that does not open) in *reason,
// with an empty plan.
merge_plan plan_merges(vpfdb *db, const vpfdb_feature_class &item, std::string &reason);

}  // namespace vpfexport
