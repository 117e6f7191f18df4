// The groups that linked pieces make, the same whatever the order of the
// links.
#include <gtest/gtest.h>

#include <algorithm>

#include "tilemerge/piece_groups.h"

namespace {

using groups = std::vector<std::vector<int32_t>>;
using tilemerge::piece_link;

// Piece numbers run from 0 to count - 1. In the lake case the links 3-1, 1-4 and 4-0 put 0, 1, 3
// and 4 in one group, though 0 and 3 share no link, and 2 stays alone.
TEST(PieceGroups, LinkedPiecesFormGroupsInAscendingOrder) {
    const struct {
        const char *what;
        int32_t count;
        std::vector<piece_link> links;
        groups want;
    } cases[] = {
        {"no links", 3, {}, {{0}, {1}, {2}}},
        {"a lake over four tiles, linked round", 5, {{3, 1}, {1, 4}, {4, 0}}, {{0, 1, 3, 4}, {2}}},
        {"a chain given backwards", 4, {{3, 2}, {2, 1}}, {{0}, {1, 2, 3}}},
        {"a link twice and one to itself", 2, {{1, 0}, {0, 1}, {1, 1}}, {{0, 1}}},
        {"links outside the pieces", 2, {{0, 2}, {-1, 1}}, {{0}, {1}}},
        {"no pieces", 0, {{0, 1}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tilemerge::piece_groups(c.count, c.links), c.want);
        // Only the order of the links is turned round; each link keeps its two ends as given.
        std::vector<piece_link> reversed(c.links.rbegin(), c.links.rend());
        EXPECT_EQ(tilemerge::piece_groups(c.count, reversed), c.want);
    }
}

}  // namespace
