// The face fixtures that the unit tests assemble and that
// topology_fixture_dump prints for the check against Shapely's
// polygonization: each a set of tiles of edges and rings.
#pragma once

#include <string>
#include <vector>

#include "topology_builder.h"

namespace topology_test {

struct fixture {
    std::string name;
    std::vector<tile_plan> tiles;
};

// A lake (face 2) holding an island (face 3) that holds a pond (face 4).
// The lake's shore is four edges, the island's two that run opposite
// ways round it, the pond's one closed edge.
inline fixture lake_island_pond() {
    tile_plan tile;
    tile.face_count = 4;
    tile.edges = {
        {{0, 0, 10, 0}, 1, 2},
        {{10, 0, 10, 10}, 1, 2},
        {{10, 10, 0, 10}, 1, 2},
        {{0, 10, 0, 0}, 1, 2},
        {{2, 2, 8, 2, 8, 8}, 2, 3},
        {{2, 2, 2, 8, 8, 8}, 3, 2},
        {{4, 4, 4, 6, 6, 6, 6, 4, 4, 4}, 4, 3},
    };
    tile.rings = {{1, 1}, {2, 1}, {2, 5}, {3, 6}, {3, 7}, {4, 7}};
    return {"lake_island_pond", {tile}};
}

// A square face (2) bounded by one closed edge, with two edges dangling
// into it from its node, one from the other's end.  dangle_start begins
// the face's ring on the dangling edge.
inline fixture dangling_edges(bool dangle_start) {
    tile_plan tile;
    tile.face_count = 2;
    tile.edges = {
        {{0, 0, 0, 4, 4, 4, 4, 0, 0, 0}, 2, 1},
        {{0, 0, 1, 1, 2, 1.5}, 2, 2},
        {{2, 1.5, 3, 3}, 2, 2},
    };
    tile.rings = {{1, 1}, {2, dangle_start ? 2 : 1}};
    return {dangle_start ? "dangle_start" : "dangling_edges", {tile}};
}

// An island (face 3) joined to the lake's shore by an edge with the lake
// (face 2) on both sides, so that the lake has one ring for both.
inline fixture bridged_island() {
    tile_plan tile;
    tile.face_count = 3;
    tile.edges = {
        {{0, 0, 0, 10, 10, 10, 10, 0, 0, 0}, 2, 1},
        {{4, 4, 6, 4, 6, 6, 4, 6, 4, 4}, 2, 3},
        {{0, 0, 2, 2.5, 4, 4}, 2, 2},
    };
    tile.rings = {{1, 1}, {2, 1}, {3, 2}};
    return {"bridged_island", {tile}};
}

// A rectangle from x 1 to 9 cut at the tile line x = 5: one face (2) in
// each tile, the edge along the line in each.
inline fixture two_tiles() {
    tile_plan west;
    west.face_count = 2;
    west.edges = {{{5, 1, 1, 1, 1, 4, 5, 4}, 2, 1}, {{5, 4, 5, 1}, 2, 1}};
    west.rings = {{1, 1}, {2, 1}};
    tile_plan east;
    east.face_count = 2;
    east.edges = {{{5, 1, 5, 4}, 2, 1}, {{5, 4, 9, 4, 9, 1, 5, 1}, 2, 1}};
    east.rings = {{1, 1}, {2, 1}};
    return {"two_tiles", {west, east}};
}

// Two faces side by side (2 and 3) that share an edge, with a hole (4)
// in the second whose ring is two edges; face 3's rings begin on the
// shared edge, which has it on its left.
inline fixture shared_edge() {
    tile_plan tile;
    tile.face_count = 4;
    tile.edges = {
        {{0, 0, 0, 3, 3, 3}, 2, 1},       {{3, 3, 3, 0}, 2, 3},       {{3, 0, 0, 0}, 2, 1},
        {{3, 3, 7, 3, 7, 0, 3, 0}, 3, 1}, {{4, 1, 4, 2, 5, 2}, 4, 3}, {{4, 1, 5, 1, 5, 2}, 3, 4},
    };
    tile.rings = {{1, 1}, {2, 1}, {3, 2}, {3, 5}, {4, 5}};
    return {"shared_edge", {tile}};
}

// An island (face 3) that touches the lake's shore at a node, so that
// the lake's (face 2) one ring goes round both and passes the node twice.
inline fixture touching_island() {
    tile_plan tile;
    tile.face_count = 3;
    tile.edges = {
        {{0, 0, 0, 5}, 2, 1},
        {{0, 5, 0, 10, 10, 10, 10, 0, 0, 0}, 2, 1},
        {{0, 5, 3, 6, 3, 4, 0, 5}, 3, 2},
    };
    tile.rings = {{1, 1}, {2, 1}, {3, 3}};
    return {"touching_island", {tile}};
}

inline std::vector<fixture> face_fixtures() {
    return {lake_island_pond(), dangling_edges(false), dangling_edges(true),
            bridged_island(),   two_tiles(),           shared_edge()};
}

}  // namespace topology_test
