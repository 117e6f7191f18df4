// Line features from their edges.  Edges chain where one begins at the
// position where another ends; each chain is one LineString, the joint
// position once.  The edges are taken in the feature's order, each chain
// grown at both ends by the first edge that fits there, so that edges
// listed in any order make the same chains.  Edges are not turned round:
// a line's direction is its edges'.
#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

#include "assembler.h"
#include "coordinate_checks.h"
#include "position_key.h"

namespace vpf::topology {

status assembler::lines(edge_source &edges, std::span<const int32_t> edge_ids) {
    begin_feature();
    if (edge_ids.empty()) return status::damaged("the feature has no edge");
    if (status s = read_pieces(edges, edge_ids); !s) return s;
    geometry_.reset(VPF_GEOMETRY_MULTILINESTRING, dimensions_, all_float_);
    chain_pieces();
    if (geometry_.run_count() == 1) geometry_.set_type(VPF_GEOMETRY_LINESTRING);
    return {};
}

// Each edge's positions, one of each run of equal positions.
status assembler::read_pieces(edge_source &edges, std::span<const int32_t> edge_ids) {
    piece_coords_.clear();
    pieces_.clear();
    for (int32_t id : edge_ids) {
        if (status s = check_id(id, edges.edge_count(), "edge", "edge", "the feature"); !s)
            return s;
        if (status s = edges.edge(id, edge_); !s) return s;
        const coordinate_list &list = edge_.coordinates;
        if (status s = check_coordinates(list, "edge", id); !s) return s;
        if (status s = note_dimensions(list, "edge", id); !s) return s;
        const size_t dims = size_t(dimensions_);
        const size_t start = piece_coords_.size();
        for (int32_t i = 0; i < list.position_count(); ++i) {
            const double *p = list.position(i);
            const size_t end = piece_coords_.size();
            if (end > start && std::equal(p, p + dims, piece_coords_.begin() + long(end - dims)))
                continue;
            piece_coords_.insert(piece_coords_.end(), p, p + dims);
        }
        const int32_t count = int32_t((piece_coords_.size() - start) / dims);
        if (count < 2)
            return status::damaged(primitive_name("edge", id) +
                                   " has fewer than two distinct positions");
        pieces_.push_back({start, count, id});
    }
    return {};
}

void assembler::chain_pieces() {
    const int32_t dims = dimensions_;
    const auto first_of = [&](const piece &p) { return piece_coords_.data() + p.start; };
    const auto last_of = [&](const piece &p) {
        return piece_coords_.data() + p.start + size_t(p.count - 1) * size_t(dims);
    };
    using position_index = std::unordered_multimap<position_key, int32_t, position_hash>;
    position_index starts, ends;
    for (int32_t i = 0; i < int32_t(pieces_.size()); ++i) {
        starts.emplace(position_key(first_of(pieces_[size_t(i)]), dims), i);
        ends.emplace(position_key(last_of(pieces_[size_t(i)]), dims), i);
    }
    std::vector<bool> used(pieces_.size(), false);
    // The first unused piece that index holds at position, or -1.
    const auto take = [&](const position_index &index, const double *position) {
        int32_t found = -1;
        const auto [from, to] = index.equal_range(position_key(position, dims));
        for (auto at = from; at != to; ++at)
            if (!used[size_t(at->second)] && (found < 0 || at->second < found)) found = at->second;
        if (found >= 0) used[size_t(found)] = true;
        return found;
    };
    std::deque<int32_t> chain;
    for (int32_t i = 0; i < int32_t(pieces_.size()); ++i) {
        if (used[size_t(i)]) continue;
        used[size_t(i)] = true;
        chain.assign(1, i);
        for (int32_t next; (next = take(starts, last_of(pieces_[size_t(chain.back())]))) >= 0;)
            chain.push_back(next);
        for (int32_t before; (before = take(ends, first_of(pieces_[size_t(chain.front())]))) >= 0;)
            chain.push_front(before);
        bool first = true;
        for (int32_t index : chain) {
            const piece &p = pieces_[size_t(index)];
            for (int32_t k = first ? 0 : 1; k < p.count; ++k)
                geometry_.add_position(first_of(p) + size_t(k) * size_t(dims));
            first = false;
        }
        geometry_.end_run();
    }
}

}  // namespace vpf::topology
