// A small builder of one tile's edge table for the tests: edges given by
// their positions and the faces on each side; nodes are their distinct
// end positions, and each edge's RIGHT_EDGE and LEFT_EDGE are found by
// turning round its end and start node (the first edge anticlockwise
// from the one the walk comes in on), independently of the walk.  Tests
// of damage overwrite the links afterwards.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "memory_primitives.h"

namespace topology_test {

using vpf::topology::memory_edge;
using vpf::topology::memory_edges;
using vpf::topology::memory_faces;

struct edge_plan {
    std::vector<double> positions;  // x y [z] ...
    int32_t right_face;
    int32_t left_face;
};

struct tile_plan {
    int32_t dimensions = 2;
    std::vector<edge_plan> edges;
    std::vector<memory_faces::ring_row> rings;  // in face order
    int32_t face_count = 0;
};

// The direction an edge leaves a node in: from its first position towards
// its second, or from its last towards the one before.
inline double leaving_angle(const edge_plan &edge, int32_t dims, bool at_start) {
    const size_t n = edge.positions.size() / size_t(dims);
    const size_t from = at_start ? 0 : n - 1, to = at_start ? 1 : n - 2;
    const double dx = edge.positions[to * size_t(dims)] - edge.positions[from * size_t(dims)];
    const double dy =
        edge.positions[to * size_t(dims) + 1] - edge.positions[from * size_t(dims) + 1];
    return std::atan2(dy, dx);
}

inline memory_edges build_edges(const tile_plan &tile) {
    const int32_t dims = tile.dimensions;
    std::map<std::pair<double, double>, int32_t> node_ids;
    const auto node_at = [&](const edge_plan &edge, bool start) {
        const size_t i = start ? 0 : edge.positions.size() / size_t(dims) - 1;
        const std::pair key{edge.positions[i * size_t(dims)], edge.positions[i * size_t(dims) + 1]};
        const auto [at, added] = node_ids.emplace(key, int32_t(node_ids.size()) + 1);
        return at->second;
    };
    memory_edges edges;
    for (const edge_plan &plan : tile.edges) {
        memory_edge edge;
        edge.start_node = node_at(plan, true);
        edge.end_node = node_at(plan, false);
        edge.right_face = {plan.right_face, 0, 0};
        edge.left_face = {plan.left_face, 0, 0};
        edge.coordinates = {plan.positions, dims, false};
        edges.rows.push_back(edge);
    }
    // The edge ends at each node, with the angle each leaves it at.
    struct end {
        int32_t edge;
        bool at_start;
        double angle;
    };
    std::map<int32_t, std::vector<end>> ends;
    for (int32_t i = 0; i < int32_t(tile.edges.size()); ++i) {
        const memory_edge &edge = edges.rows[size_t(i)];
        ends[edge.start_node].push_back(
            {i + 1, true, leaving_angle(tile.edges[size_t(i)], dims, true)});
        ends[edge.end_node].push_back(
            {i + 1, false, leaving_angle(tile.edges[size_t(i)], dims, false)});
    }
    // The next end anticlockwise from the given one at its node (itself
    // when it is alone).
    const auto next_round = [&](int32_t node, int32_t edge, bool at_start) {
        const std::vector<end> &here = ends[node];
        double from = 0;
        for (const end &e : here)
            if (e.edge == edge && e.at_start == at_start) from = e.angle;
        int32_t best = edge;
        double best_turn = 10;
        for (const end &e : here) {
            double turn = e.angle - from;
            while (turn <= 0) turn += 2 * M_PI;
            if (turn < best_turn) {
                best_turn = turn;
                best = e.edge;
            }
        }
        return best;
    };
    for (int32_t i = 0; i < int32_t(edges.rows.size()); ++i) {
        memory_edge &edge = edges.rows[size_t(i)];
        edge.right_edge = {next_round(edge.end_node, i + 1, false), 0, 0};
        edge.left_edge = {next_round(edge.start_node, i + 1, true), 0, 0};
    }
    return edges;
}

// FAC from the rings: each face's first ring.
inline memory_faces build_faces(const tile_plan &tile) {
    memory_faces faces;
    faces.rings = tile.rings;
    faces.ring_ptrs.assign(size_t(tile.face_count), 0);
    for (int32_t r = int32_t(tile.rings.size()); r-- > 0;)
        faces.ring_ptrs[size_t(tile.rings[size_t(r)].face_id - 1)] = r + 1;
    return faces;
}

}  // namespace topology_test
