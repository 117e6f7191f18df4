// Faces assembled into polygons: nested rings, dangling edges, a ring of
// one closed edge, edges run both ways, an island joined to its shore,
// tiles, several faces of one feature; and damaged tables, each reported
// with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "assembler.h"
#include "test_support.h"
#include "topology_fixtures.h"

namespace {

using namespace topology_test;
using vpf::topology::assembler;
using vpf::topology::memory_edges;
using vpf::topology::memory_faces;
using vpf::topology::status;

struct tile_tables {
    memory_edges edges;
    memory_faces faces;

    explicit tile_tables(const tile_plan &tile)
        : edges(build_edges(tile)), faces(build_faces(tile)) {}

    status assemble(assembler &into, std::vector<int32_t> face_ids) {
        return into.faces(edges, faces, face_ids);
    }
};

// Four corners from (x0, y0) with no closing position, as rings_of() gives them: square(2, 2, 8,
// 8, false) is (2, 2), (2, 8), (8, 8), (8, 2). The direction holds only while x0 < x1 and y0 < y1;
// swapping one pair reverses it.
run square(double x0, double y0, double x1, double y1, bool anticlockwise) {
    if (anticlockwise) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

struct face_case {
    fixture (*make)();
    size_t tile;
    int32_t face;
    std::vector<run> rings;  // outer anticlockwise, holes clockwise
};

// face_case::make takes no arguments, so each setting of dangling_edges gets a function of its
// own.
fixture dangling() { return dangling_edges(false); }
fixture dangle_first() { return dangling_edges(true); }

TEST(Faces, EachFaceIsItsRingsOuterAnticlockwiseHolesClockwise) {
    // The touching island shares the vertex (0, 5) with the shore. Face 2 is expected cut there:
    // the outer ring keeps (0, 5) between (0, 10) and (0, 0), and the hole is the triangle (0, 5),
    // (3, 6), (3, 4), whose twice signed area is -15 - 6 + 15 = -6, so clockwise. Face 3 has the
    // same corners the other way round, for +6.
    const std::vector<face_case> cases = {
        {lake_island_pond, 0, 2, {square(0, 0, 10, 10, true), square(2, 2, 8, 8, false)}},
        {lake_island_pond, 0, 3, {square(2, 2, 8, 8, true), square(4, 4, 6, 6, false)}},
        {lake_island_pond, 0, 4, {square(4, 4, 6, 6, true)}},
        {dangling, 0, 2, {square(0, 0, 4, 4, true)}},
        {dangle_first, 0, 2, {square(0, 0, 4, 4, true)}},
        {bridged_island, 0, 2, {square(0, 0, 10, 10, true), square(4, 4, 6, 6, false)}},
        {bridged_island, 0, 3, {square(4, 4, 6, 6, true)}},
        {two_tiles, 0, 2, {square(1, 1, 5, 4, true)}},
        {two_tiles, 1, 2, {square(5, 1, 9, 4, true)}},
        {shared_edge, 0, 2, {square(0, 0, 3, 3, true)}},
        {shared_edge, 0, 3, {square(3, 0, 7, 3, true), square(4, 1, 5, 2, false)}},
        {shared_edge, 0, 4, {square(4, 1, 5, 2, true)}},
        {touching_island,
         0,
         2,
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, {{0, 5}, {3, 6}, {3, 4}}}},
        {touching_island, 0, 3, {{{0, 5}, {3, 4}, {3, 6}}}},
    };
    // One assembler serves all the cases, so anything left over from one face would show up in the
    // next.
    assembler assembler;
    for (const face_case &c : cases) {
        const fixture f = c.make();
        SCOPED_TRACE(f.name + " face " + std::to_string(c.face));
        tile_tables tables(f.tiles[c.tile]);
        const status s = tables.assemble(assembler, {c.face});
        ASSERT_TRUE(s.ok()) << s.reason();
        const vpf_geometry geometry = assembler.geometry();
        EXPECT_EQ(geometry.type, VPF_GEOMETRY_POLYGON);
        EXPECT_EQ(geometry.dimensions, 2);
        EXPECT_EQ(polygon_rings(geometry), std::vector<int32_t>{int32_t(c.rings.size())});
        EXPECT_EQ(rings_of(geometry), c.rings);
        // Each ring closed, no position twice.
        for (const run &ring : runs_of(geometry)) EXPECT_EQ(ring.front(), ring.back());
    }
}

TEST(Faces, SeveralFacesAreAMultiPolygonAndTheUniverseAddsNothing) {
    tile_tables tables(lake_island_pond().tiles[0]);
    assembler assembler;
    // Face 2 has an outer ring and a hole, face 4 only an outer ring, hence {2, 1}; the rings
    // follow in the order of the ids.
    ASSERT_TRUE(tables.assemble(assembler, {2, 4}).ok());
    vpf_geometry geometry = assembler.geometry();
    EXPECT_EQ(geometry.type, VPF_GEOMETRY_MULTIPOLYGON);
    EXPECT_EQ(polygon_rings(geometry), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(rings_of(geometry),
              (std::vector<run>{square(0, 0, 10, 10, true), square(2, 2, 8, 8, false),
                                square(4, 4, 6, 6, true)}));

    // Face 1 is the universe face. It is passed over, so two ids leave one polygon and the type is
    // not a multipolygon.
    ASSERT_TRUE(tables.assemble(assembler, {1, 4}).ok());
    geometry = assembler.geometry();
    EXPECT_EQ(geometry.type, VPF_GEOMETRY_POLYGON);
    EXPECT_EQ(rings_of(geometry), std::vector<run>{square(4, 4, 6, 6, true)});

    // Given alone, it leaves nothing to build, which is reported as damage rather than as an empty
    // geometry.
    const status universe = tables.assemble(assembler, {1});
    EXPECT_FALSE(universe.ok());
    EXPECT_EQ(universe.reason(), "the feature has no face but the universe face");
}

TEST(Faces, ThreeDimensionalAndFloatEdgesKeepTheirAxes) {
    tile_plan tile;
    tile.dimensions = 3;
    tile.face_count = 2;
    // One closed edge, stored clockwise with a different height at each corner. The ring has to
    // come out anticlockwise, so heights 5, 6, 7, 8 are expected as 5, 8, 7, 6; a height parted
    // from its corner would show.
    tile.edges = {{{0, 0, 5, 0, 2, 6, 2, 2, 7, 2, 0, 8, 0, 0, 5}, 2, 1}};
    tile.rings = {{1, 1}, {2, 1}};
    tile_tables tables(tile);
    tables.edges.rows[0].coordinates.stored_as_float = true;
    assembler assembler;
    ASSERT_TRUE(tables.assemble(assembler, {2}).ok());
    const vpf_geometry geometry = assembler.geometry();
    EXPECT_EQ(geometry.dimensions, 3);
    EXPECT_EQ(geometry.stored_as_float, 1);
    EXPECT_EQ(rings_of(geometry), (std::vector<run>{{{0, 0, 5}, {2, 0, 8}, {2, 2, 7}, {0, 2, 6}}}));
}

// A damaged table, and the reason the face is refused for.
struct damage_case {
    const char *what;
    std::function<void(tile_tables &)> damage;
    int32_t face;
    const char *reason;
};

TEST(Faces, DamageIsReportedWithItsReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ids count from 1 and indexes from 0, so rows[2] is edge 3, rings[2] is ring 3 and
    // ring_ptrs[1] belongs to face 2. Where the positions do not meet, values[1] is the y of edge
    // 2's first position: the links stay whole and only the path fails to close.
    const std::vector<damage_case> cases = {
        {"left edges that circle without coming back",
         [](tile_tables &t) { t.edges.rows[2].left_edge.row = 4; }, 2,
         "the ring of face 2 from edge 1 circles without coming back to its first edge"},
        {"two rings of a face that are one",
         [](tile_tables &t) { t.faces.rings[2].start_edge = 1; }, 2,
         "the ring of face 2 from edge 1 runs along another ring of the face"},
        {"a left edge outside the table",
         [](tile_tables &t) { t.edges.rows[0].left_edge.row = 99; }, 2,
         "edge 1's left edge names edge 99, outside the edge table of 7 rows"},
        {"a ring's start edge outside the table",
         [](tile_tables &t) { t.faces.rings[1].start_edge = 0; }, 2,
         "the ring of face 2 from edge 0 names edge 0, outside the edge table of 7 rows"},
        {"a face outside the table", [](tile_tables &) {}, 9,
         "the feature names face 9, outside the face table of 4 rows"},
        {"a face without rings", [](tile_tables &t) { t.faces.ring_ptrs[1] = 0; }, 2,
         "face 2 has no ring"},
        {"a ring pointer outside the table", [](tile_tables &t) { t.faces.ring_ptrs[1] = 50; }, 2,
         "face 2 names ring 50, outside the ring table of 6 rows"},
        {"a face whose first ring is another face's",
         [](tile_tables &t) { t.faces.ring_ptrs[1] = 4; }, 2,
         "face 2's first ring 4 belongs to face 3"},
        {"a link to an edge of other faces",
         [](tile_tables &t) { t.edges.rows[0].left_edge.row = 7; }, 2,
         "the ring of face 2 from edge 1 comes to edge 7, which does not border the face"},
        {"edges whose positions do not meet",
         [](tile_tables &t) { t.edges.rows[1].coordinates.values[1] = 0.5; }, 2,
         "the ring of face 2 from edge 1 does not come back to the position it began at"},
        {"a coordinate that is not a number",
         [nan](tile_tables &t) { t.edges.rows[3].coordinates.values[2] = nan; }, 2,
         "edge 4 has a coordinate that is not a finite number"},
        {"edges of two and three axes",
         [](tile_tables &t) {
             // Six values at three axes are the positions (0, 10, 1) and (0, 0, 1). They are well
             // formed by themselves, so the refusal comes from the clash with the two-axis edges
             // walked before.
             t.edges.rows[3].coordinates = {{0, 10, 1, 0, 0, 1}, 3, false};
         },
         2, "edge 4 has positions of 3 coordinates, other primitives of the feature 2"},
    };
    assembler assembler;
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so damage does not carry over; the assembler is shared, so a
        // refused face must not change the reason given for the next.
        tile_tables tables(lake_island_pond().tiles[0]);
        c.damage(tables);
        const status s = tables.assemble(assembler, {c.face});
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.reason(), c.reason);
    }
}

// The walk of a face that only dangles is refused: its loops have no
// area, so it has no outer ring.
TEST(Faces, AFaceOfDanglingEdgesAloneHasNoOuterRing) {
    tile_plan tile;
    tile.face_count = 2;
    // Edge 1 has face 2 on both sides, so the walk takes only its ends: (0, 0), then (2, 0) going
    // out, then (0, 0) coming back. The middle position (1, 1) is not added. That loop encloses
    // nothing and is dropped, which leaves the walk closed but the face without a ring.
    tile.edges = {{{0, 0, 1, 1, 2, 0}, 2, 2}};
    tile.rings = {{1, 1}, {2, 1}};
    tile_tables tables(tile);
    assembler assembler;
    const status s = tables.assemble(assembler, {2});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), "face 2 has no outer ring round an area");
}

}  // namespace
