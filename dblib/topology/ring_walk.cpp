// One ring of a face walked round its edges.  Each edge keeps the face on
// its right when walked forward from its start node to its end node, and
// on its left when walked backward; the edge after it round the face is
// its RIGHT_EDGE forward (leaving its end node), its LEFT_EDGE backward
// (leaving its start node).  An edge with the face on both sides dangles
// inside it, or joins an island to its shore: it is walked, forward when
// entered at its start node, but adds no position to the ring.  The walk ends back on
// its first edge in its first direction.  The sides of edges walked are
// kept for the face: one walked twice is a walk that circles without
// coming back, or a ring that runs along another, and each face's walks
// take at most two steps an edge of the table.
#include <string>

#include "assembler.h"
#include "coordinate_checks.h"

namespace vpf::topology {

namespace {

enum class direction { forward, backward };

struct step {
    direction way;
    bool inside;  // the face on both sides
};

// How the walk goes on along edge, come to node (0 for the first edge);
// false where the edge does not border the face.
bool step_along(const edge_record &edge, int32_t face_id, int32_t node, step &out) {
    const bool right = edge.right_face.row == face_id;
    const bool left = edge.left_face.row == face_id;
    if (right && left) {
        const bool from_start = node == 0 || edge.start_node == node;
        out = {from_start ? direction::forward : direction::backward, true};
        return true;
    }
    if (!right && !left) return false;
    out = {right ? direction::forward : direction::backward, false};
    return true;
}

std::string walk_name(int32_t face_id, int32_t start) {
    return "the ring of face " + std::to_string(face_id) + " from edge " + std::to_string(start);
}

}  // namespace

status assembler::walk(edge_source &edges, int32_t face_id, primitive_key start_edge,
                       int32_t ring_number) {
    const int32_t edge_count = edges.edge_count();
    const int32_t start = start_edge.row;
    if (!in_table(start, edge_count))
        return check_id(start, edge_count, "edge", "edge", walk_name(face_id, start));
    loops_.begin_walk();
    int32_t current = start;
    int32_t node = 0;
    step first{};
    for (int64_t steps = 0;; ++steps) {
        if (status s = edges.edge(current, edge_); !s) return s;
        if (status s = check_coordinates(edge_.coordinates, "edge", current); !s) return s;
        step now{};
        if (!step_along(edge_, face_id, node, now))
            return status::damaged(walk_name(face_id, start) + " comes to edge " +
                                   std::to_string(current) + ", which does not border the face");
        if (steps == 0) {
            first = now;
            // The node the walk begins at, where it must end.
            const coordinate_list &list = edge_.coordinates;
            const int32_t near = now.way == direction::forward ? 0 : list.position_count() - 1;
            if (list.position_count() > 0) loops_.add(list.position(near), list.dimensions);
        } else if (current == start && now.way == first.way) {
            break;
        }
        // Each edge borders a face at most once each way, on one ring.
        const uint64_t side =
            uint64_t(uint32_t(current)) << 1 | uint64_t(now.way == direction::forward);
        if (const auto [at, added] = walked_.emplace(side, ring_number); !added)
            return status::damaged(walk_name(face_id, start) +
                                   (at->second == ring_number
                                        ? " circles without coming back to its first edge"
                                        : " runs along another ring of the face"));
        const coordinate_list &list = edge_.coordinates;
        if (status s = note_dimensions(list, "edge", current); !s) return s;
        const int32_t positions = list.position_count();
        if (now.inside) {
            // Only the node it leads to, so that the path stays joined
            // where the edge joins an island to its shore; the way out
            // and back closes a loop without area, which is dropped.
            const int32_t far = now.way == direction::forward ? positions - 1 : 0;
            if (positions > 0) loops_.add(list.position(far), list.dimensions);
        } else if (now.way == direction::forward) {
            for (int32_t i = 0; i < positions; ++i) loops_.add(list.position(i), list.dimensions);
        } else {
            for (int32_t i = positions; i-- > 0;) loops_.add(list.position(i), list.dimensions);
        }
        const bool forward = now.way == direction::forward;
        node = forward ? edge_.end_node : edge_.start_node;
        const int32_t next = forward ? edge_.right_edge.row : edge_.left_edge.row;
        if (!in_table(next, edge_count))
            return check_id(
                next, edge_count, "edge", "edge",
                "edge " + std::to_string(current) + (forward ? "'s right edge" : "'s left edge"));
        current = next;
    }
    if (!loops_.walk_closed())
        return status::damaged(walk_name(face_id, start) +
                               " does not come back to the position it began at");
    return {};
}

}  // namespace vpf::topology
