// Line features chained from their edges, point features from nodes and
// texts from their shape lines, with what each refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"
#include "memory_primitives.h"
#include "test_support.h"

namespace {

using namespace topology_test;
using vpf::topology::assembler;
using vpf::topology::memory_coordinates;
using vpf::topology::memory_edge;
using vpf::topology::memory_edges;
using vpf::topology::memory_nodes;
using vpf::topology::memory_texts;
using vpf::topology::status;

// The values lie flat, one position after another, so six numbers are three positions in 2-D and
// two in 3-D. The last member is stored_as_float, false here unless a test sets it afterwards.
memory_edge line_edge(std::vector<double> values, int32_t dimensions = 2) {
    memory_edge edge;
    edge.coordinates = {std::move(values), dimensions, false};
    return edge;
}

// Edges 1-3 chain, 4 stands apart, 5 ends where 1 ends, 6 repeats a
// position, 7 is one position twice, 8 and 9 are 3-D and chain.
memory_edges line_table() {
    memory_edges edges;
    // The cases name edges by numbers that start at 1, so rows[0] is edge 1 and the order of these
    // rows is part of every expectation below. A new edge goes at the end, and the "9 rows" in the
    // damage reasons changes with it.
    edges.rows = {
        line_edge({0, 0, 1, 0}),
        line_edge({1, 0, 2, 1}),
        line_edge({2, 1, 3, 1, 4, 2}),
        line_edge({5, 5, 6, 6}),
        line_edge({2, 0, 1, 0}),
        line_edge({0, 0, 0, 0, 1, 1, 1, 1, 2, 2}),
        line_edge({3, 3, 3, 3}),
        line_edge({0, 0, 1, 1, 1, 2}, 3),
        line_edge({1, 1, 2, 2, 3, 3, 4, 0, 0}, 3),
    };
    return edges;
}

// The edges are given in the order the feature lists them, and runs holds one entry for each line
// string expected, in the order the assembler gives them.
struct line_case {
    std::vector<int32_t> edges;
    vpf_geometry_type type;
    int32_t dimensions;
    std::vector<run> runs;
};

TEST(Lines, ChainedEdgesAreOneLineStringOthersAMultiLineString) {
    const std::vector<line_case> cases = {
        {{1}, VPF_GEOMETRY_LINESTRING, 2, {{{0, 0}, {1, 0}}}},
        {{1, 2, 3}, VPF_GEOMETRY_LINESTRING, 2, {{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}}},
        // Listed out of order: the same chain.
        {{3, 1, 2}, VPF_GEOMETRY_LINESTRING, 2, {{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}}},
        {{1, 4}, VPF_GEOMETRY_MULTILINESTRING, 2, {{{0, 0}, {1, 0}}, {{5, 5}, {6, 6}}}},
        // Edges that meet end to end are not turned round.
        {{1, 5}, VPF_GEOMETRY_MULTILINESTRING, 2, {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}}},
        {{6}, VPF_GEOMETRY_LINESTRING, 2, {{{0, 0}, {1, 1}, {2, 2}}}},
        {{9, 8}, VPF_GEOMETRY_LINESTRING, 3, {{{0, 0, 1}, {1, 1, 2}, {2, 3, 3}, {4, 0, 0}}}},
    };
    memory_edges edges = line_table();
    // One assembler serves every case, so each call must replace the former result whole: {1}
    // after a longer chain would fail if old positions stayed behind.
    assembler assembler;
    for (const line_case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.edges));
        const status s = assembler.lines(edges, c.edges);
        ASSERT_TRUE(s.ok()) << s.reason();
        const vpf_geometry geometry = assembler.geometry();
        EXPECT_EQ(geometry.type, c.type);
        EXPECT_EQ(geometry.dimensions, c.dimensions);
        // The runs are compared unsorted and unturned, unlike the rings of faces, so both the
        // order of the parts and the direction of each are tested. Chained edges share their joint
        // once: edges 1 to 3 hold 2 + 2 + 3 positions, less two joints, which leaves 5.
        EXPECT_EQ(runs_of(geometry), c.runs);
        EXPECT_EQ(geometry.polygon_rings, nullptr);
    }
}

TEST(Lines, FloatStorageIsKeptOnlyWhenEveryEdgeHasIt) {
    memory_edges edges = line_table();
    // This is edge 1. Edge 2 keeps the false that line_edge gave it, so {1} must report 1 and {1,
    // 2} must report 0.
    edges.rows[0].coordinates.stored_as_float = true;
    assembler assembler;
    ASSERT_TRUE(assembler.lines(edges, std::vector<int32_t>{1}).ok());
    EXPECT_EQ(assembler.geometry().stored_as_float, 1);
    ASSERT_TRUE(assembler.lines(edges, std::vector<int32_t>{1, 2}).ok());
    EXPECT_EQ(assembler.geometry().stored_as_float, 0);
}

TEST(Lines, DamageIsReportedWithItsReason) {
    // Edge 0 is refused like edge 10, since numbers start at 1. Edge 7 has two positions but both
    // are (3, 3), which leaves one once repeats are dropped. In {1, 8} edge 1 comes first with two
    // coordinates, so edge 8 is the one named.
    const std::vector<std::pair<std::vector<int32_t>, std::string>> cases = {
        {{}, "the feature has no edge"},
        {{10}, "the feature names edge 10, outside the edge table of 9 rows"},
        {{0}, "the feature names edge 0, outside the edge table of 9 rows"},
        {{7}, "edge 7 has fewer than two distinct positions"},
        {{1, 8}, "edge 8 has positions of 3 coordinates, other primitives of the feature 2"},
    };
    memory_edges edges = line_table();
    assembler assembler;
    for (const auto &[ids, reason] : cases) {
        const status s = assembler.lines(edges, ids);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.reason(), reason);
    }
}

TEST(Points, OneNodeIsAPointSeveralAMultiPoint) {
    memory_nodes nodes;
    // Node 4 holds four numbers in 2-D, thus two positions, which no node may have. Only node 2 is
    // stored as float.
    nodes.rows = {
        {{1, 2}, 2, false}, {{3, 4}, 2, true}, {{5, 6, 7}, 3, false}, {{1, 2, 3, 4}, 2, false}};
    assembler assembler;
    ASSERT_TRUE(assembler.points(nodes, std::vector<int32_t>{2}).ok());
    vpf_geometry geometry = assembler.geometry();
    EXPECT_EQ(geometry.type, VPF_GEOMETRY_POINT);
    EXPECT_EQ(geometry.stored_as_float, 1);
    EXPECT_EQ(runs_of(geometry), (std::vector<run>{{{3, 4}}}));

    // Node 1 is not stored as float, so the pair is not either, though node 2 alone was.
    ASSERT_TRUE(assembler.points(nodes, std::vector<int32_t>{1, 2}).ok());
    geometry = assembler.geometry();
    EXPECT_EQ(geometry.type, VPF_GEOMETRY_MULTIPOINT);
    EXPECT_EQ(geometry.stored_as_float, 0);
    // Each point is a run of its own: two runs of one position, where a line string would be one
    // run of two.
    EXPECT_EQ(runs_of(geometry), (std::vector<run>{{{1, 2}}, {{3, 4}}}));

    // A 3-D node is accepted alone; below, the same node is refused when it follows the 2-D node
    // 1.
    ASSERT_TRUE(assembler.points(nodes, std::vector<int32_t>{3}).ok());
    EXPECT_EQ(assembler.geometry().dimensions, 3);
    EXPECT_EQ(runs_of(assembler.geometry()), (std::vector<run>{{{5, 6, 7}}}));

    const std::vector<std::pair<std::vector<int32_t>, std::string>> damaged = {
        {{}, "the feature has no node"},
        {{5}, "the feature names node 5, outside the node table of 4 rows"},
        {{4}, "node 4 has 2 positions, not one"},
        {{1, 3}, "node 3 has positions of 3 coordinates, other primitives of the feature 2"},
    };
    for (const auto &[ids, reason] : damaged) {
        const status s = assembler.points(nodes, ids);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.reason(), reason);
    }
}

TEST(Texts, AShapeLineIsALineStringOnePositionAPoint) {
    memory_texts texts;
    // A text's number is also its row counted from 1. Each row is the string, then the shape
    // line's flat values, its dimensions and its float flag.
    texts.rows = {{"Lake Ontario", {{0, 0, 2, 1, 4, 1}, 2, true}},
                  {"Kingston", {{7, 8}, 2, false}},
                  {"Twice", {{7, 8, 7, 8}, 2, false}},
                  {"Nowhere", {{}, 2, false}}};
    assembler assembler;
    ASSERT_TRUE(assembler.text(texts, 1).ok());
    EXPECT_EQ(assembler.geometry().type, VPF_GEOMETRY_LINESTRING);
    EXPECT_EQ(assembler.geometry().stored_as_float, 1);
    EXPECT_EQ(runs_of(assembler.geometry()), (std::vector<run>{{{0, 0}, {2, 1}, {4, 1}}}));
    EXPECT_EQ(assembler.text_string(), "Lake Ontario");
    // Text 2 stores (7, 8) once and text 3 stores it twice. Both must give a point with one
    // position, as a repeat adds no length to draw a line along.
    for (int32_t id : {2, 3}) {
        ASSERT_TRUE(assembler.text(texts, id).ok());
        EXPECT_EQ(assembler.geometry().type, VPF_GEOMETRY_POINT);
        EXPECT_EQ(runs_of(assembler.geometry()), (std::vector<run>{{{7, 8}}}));
    }
    // Text 4 has a row but no position in it, while text 5 is past the last row, so the two must
    // be refused for different reasons.
    status s = assembler.text(texts, 4);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), "text 4 has no shape line");
    s = assembler.text(texts, 5);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), "the feature names text 5, outside the text table of 4 rows");
}

}  // namespace
