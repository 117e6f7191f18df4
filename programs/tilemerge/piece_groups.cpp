#include "tilemerge/piece_groups.h"

#include <numeric>

namespace tilemerge {

namespace {

// The representative of a piece's group, halving the path on the way.
int32_t root_of(std::vector<int32_t> &parent, int32_t piece) {
    while (parent[size_t(piece)] != piece) {
        parent[size_t(piece)] = parent[size_t(parent[size_t(piece)])];
        piece = parent[size_t(piece)];
    }
    return piece;
}

}  // namespace

std::vector<std::vector<int32_t>> piece_groups(int32_t count, std::span<const piece_link> links) {
    if (count <= 0) return {};
    std::vector<int32_t> parent(static_cast<size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    for (const auto &[a, b] : links) {
        if (a < 0 || b < 0 || a >= count || b >= count) continue;
        const int32_t ra = root_of(parent, a), rb = root_of(parent, b);
        // The smaller piece is the root, so that a group's root is its first.
        if (ra != rb) parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
    }
    std::vector<std::vector<int32_t>> groups;
    std::vector<int32_t> group_of(static_cast<size_t>(count), -1);
    for (int32_t piece = 0; piece < count; ++piece) {
        const int32_t root = root_of(parent, piece);
        if (group_of[size_t(root)] < 0) {
            group_of[size_t(root)] = int32_t(groups.size());
            groups.emplace_back();
        }
        groups[size_t(group_of[size_t(root)])].push_back(piece);
    }
    return groups;
}

}  // namespace tilemerge
