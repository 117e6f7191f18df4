// Fuzzed edge, face and ring records of one tile go through the geometry
// assembly: every face alone, all faces as one feature, all edges as one
// line feature.  Whatever it reports, it ends; what it assembles holds to
// the contract (closed rings without a repeated position, outer rings
// anticlockwise and holes clockwise, runs and polygons that add up).
//
// The input: a mode byte ('B': each edge's RIGHT_EDGE and LEFT_EDGE found
// by turning round its nodes, as the tests' builder does, so that walks
// go deep; otherwise the links as given), the axes (2 + bit 0), the
// counts of edges, faces and rings, then each edge (start and end node,
// right and left face, right and left edge, a position count, its
// coordinates), each face's ring pointer and each ring's face and start
// edge, one signed byte each.  Missing bytes are zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "assembler.h"
#include "loop_splitter.h"
#include "memory_primitives.h"
#include "topology_builder.h"

namespace {

using namespace vpf::topology;

class byte_reader {
public:
    byte_reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    int32_t next() { return at_ < size_ ? int32_t(int8_t(data_[at_++])) : 0; }
    int32_t next_below(int32_t bound) { return int32_t(uint8_t(next())) % bound; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

struct fuzz_tile {
    memory_edges edges;
    memory_faces faces;
};

fuzz_tile read_tile(byte_reader &in) {
    const bool built_links = in.next() == 'B';
    topology_test::tile_plan plan;
    plan.dimensions = 2 + (in.next() & 1);
    const int32_t edge_count = in.next_below(33);
    plan.face_count = in.next_below(17);
    const int32_t ring_count = in.next_below(33);
    fuzz_tile tile;
    for (int32_t e = 0; e < edge_count; ++e) {
        memory_edge edge;
        edge.start_node = in.next();
        edge.end_node = in.next();
        edge.right_face.row = in.next();
        edge.left_face.row = in.next();
        edge.right_edge.row = in.next();
        edge.left_edge.row = in.next();
        // The builder turns round an edge's ends, which takes two positions.
        const int32_t positions = in.next_below(9) + (built_links ? 2 : 0);
        edge.coordinates.dimensions = plan.dimensions;
        for (int32_t v = 0; v < positions * plan.dimensions; ++v)
            edge.coordinates.values.push_back(in.next());
        plan.edges.push_back({edge.coordinates.values, edge.right_face.row, edge.left_face.row});
        tile.edges.rows.push_back(edge);
    }
    for (int32_t f = 0; f < plan.face_count; ++f) tile.faces.ring_ptrs.push_back(in.next());
    for (int32_t r = 0; r < ring_count; ++r) {
        const int32_t face = in.next();
        tile.faces.rings.push_back({face, in.next()});
    }
    if (built_links) {
        const memory_edges linked = topology_test::build_edges(plan);
        for (size_t e = 0; e < linked.rows.size(); ++e) {
            memory_edge &edge = tile.edges.rows[e];
            edge.right_edge = linked.rows[e].right_edge;
            edge.left_edge = linked.rows[e].left_edge;
            edge.start_node = linked.rows[e].start_node;
            edge.end_node = linked.rows[e].end_node;
        }
    }
    return tile;
}

void require(bool holds) {
    if (!holds) std::abort();
}

// The runs and polygons add up, and each run holds what its type asks.
void check_geometry(const vpf_geometry &g) {
    int64_t positions = 0;
    for (int32_t r = 0; r < g.run_count; ++r) positions += g.run_sizes[r];
    require(positions == g.position_count);
    const bool polygons = g.type == VPF_GEOMETRY_POLYGON || g.type == VPF_GEOMETRY_MULTIPOLYGON;
    int64_t rings = 0;
    for (int32_t p = 0; p < g.polygon_count; ++p) rings += g.polygon_rings[p];
    require(!polygons || rings == g.run_count);
    const auto at = [&](int32_t i) { return g.coords + size_t(i) * size_t(g.dimensions); };
    // Lines: two positions at least, none the same as the one before.
    const bool lines = g.type == VPF_GEOMETRY_LINESTRING || g.type == VPF_GEOMETRY_MULTILINESTRING;
    for (int32_t r = 0, start = 0; lines && r < g.run_count; start += g.run_sizes[r++]) {
        require(g.run_sizes[r] >= 2);
        for (int32_t i = start + 1; i < start + g.run_sizes[r]; ++i)
            require(!std::equal(at(i), at(i) + g.dimensions, at(i - 1)));
    }
    int32_t first = 0, run = 0;
    for (int32_t p = 0; polygons && p < g.polygon_count; ++p) {
        for (int32_t k = 0; k < g.polygon_rings[p]; ++k, ++run) {
            const int32_t size = g.run_sizes[run];
            require(size >= 4);
            std::set<std::pair<double, double>> seen;
            for (int32_t i = 0; i + 1 < size; ++i)
                require(seen.emplace(at(first + i)[0], at(first + i)[1]).second);
            require(at(first)[0] == at(first + size - 1)[0] &&
                    at(first)[1] == at(first + size - 1)[1]);
            const double area = twice_signed_area(at(first), size, g.dimensions);
            require(k == 0 ? area > 0 : area < 0);
            first += size;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    byte_reader in(data, size);
    fuzz_tile tile = read_tile(in);
    assembler assembler;
    std::vector<int32_t> all_faces, all_edges;
    for (int32_t f = 1; f <= tile.faces.face_count(); ++f) {
        all_faces.push_back(f);
        const int32_t one[1] = {f};
        if (assembler.faces(tile.edges, tile.faces, one)) check_geometry(assembler.geometry());
    }
    if (assembler.faces(tile.edges, tile.faces, all_faces)) check_geometry(assembler.geometry());
    for (int32_t e = 1; e <= tile.edges.edge_count(); ++e) all_edges.push_back(e);
    if (assembler.lines(tile.edges, all_edges)) check_geometry(assembler.geometry());
    return 0;
}
