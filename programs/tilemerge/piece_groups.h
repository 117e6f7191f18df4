// Which pieces go together: the groups that pieces linked in pairs make
// (a piece and the piece across the tile line that its face's key names,
// when their attributes are equal), each listed in ascending order and the
// groups by their first piece, so that the same links always give the
// same groups whatever order they came in.  A piece linked to none is a
// group of its own.  The merged feature keeps its group's smallest id.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tilemerge {

using piece_link = std::pair<int32_t, int32_t>;

// Pieces are numbered 0 to count - 1; links naming others are ignored.
std::vector<std::vector<int32_t>> piece_groups(int32_t count, std::span<const piece_link> links);

}  // namespace tilemerge
