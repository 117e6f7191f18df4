// GeoPackage binary geometry against bytes laid out by hand from the
// format: header, envelope, ISO WKB; the promotion of single parts into
// multi columns; geometries whose parts do not add up.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "gpkg/geometry_blob.h"

namespace {

using bytes = std::vector<unsigned char>;

// Appends values in the machine's byte order, as the writer must.
struct expected_bytes {
    bytes data;
    // Returns the object, as the other members do, so that a blob can be written as one chain in
    // the order of its bytes.
    expected_bytes &u8(unsigned v) {
        data.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    template <typename T>
    expected_bytes &put(T v) {
        // Copied through memcpy, which takes the bytes as the machine stores them; expected values
        // thus follow the byte order of the flags.
        unsigned char raw[sizeof v];
        std::memcpy(raw, &v, sizeof v);
        data.insert(data.end(), raw, raw + sizeof v);
        return *this;
    }
    expected_bytes &u32(uint32_t v) { return put(v); }
    expected_bytes &f64(double v) { return put(v); }
    // The eight bytes before the envelope: the letters GP, version 0, the flags and the srs id.
    // Callers give the flags without bit 0, which marks little-endian order and is added here;
    // bits 1 to 3 hold the kind of envelope and bit 4 marks an empty geometry.
    expected_bytes &head(unsigned flags_without_order, int32_t srs) {
        const unsigned order = std::endian::native == std::endian::little ? 1 : 0;
        u8('G').u8('P').u8(0).u8(flags_without_order | order);
        return put(srs);
    }
    // Every WKB geometry, nested ones too, starts with its own order byte, 1 for little-endian,
    // and its type.
    expected_bytes &wkb(uint32_t type) {
        return u8(std::endian::native == std::endian::little ? 1 : 0).u32(type);
    }
};

// Owns the arrays that a vpf_geometry only points to. Runs holds the positions in each part or
// ring, and polygons the rings in each polygon.
struct geometry_parts {
    vpf_geometry_type type;
    int32_t dimensions;
    std::vector<double> coords;
    std::vector<int32_t> runs;
    std::vector<int32_t> polygons;

    // The result points into this object's vectors, so it is valid only while the object lives and
    // its vectors are unchanged. The position count is derived: 18 coordinates in 2 dimensions
    // make 9 positions.
    vpf_geometry view() const {
        return {type,
                dimensions,
                0,
                coords.data(),
                int32_t(coords.size() / size_t(dimensions)),
                runs.data(),
                int32_t(runs.size()),
                polygons.empty() ? nullptr : polygons.data(),
                int32_t(polygons.size())};
    }
};

bytes blob_of(const geometry_parts &g, gpkg::column_geometry declared, int32_t srs = 4326) {
    bytes out;
    gpkg::envelope bounds;
    const gpkg::result r = gpkg::append_blob(out, g.view(), declared, srs, bounds);
    EXPECT_TRUE(r.ok()) << r.reason();
    return out;
}

// The outer ring has 5 positions and the hole 4, each ending where it began; the final 2 puts both
// rings into one polygon.
const geometry_parts square_with_hole{
    VPF_GEOMETRY_POLYGON, 2, {0, 0, 4, 0, 4, 3, 0, 3, 0, 0, 1, 1, 1, 2, 2, 2, 1, 1}, {5, 4}, {2}};

TEST(GeometryBlob, APolygonWithAHoleIsTheHeaderItsEnvelopeAndIsoWkb) {
    expected_bytes want;
    // Envelope kind 1 has x and y only, in the order min x, max x, min y, max y, here 0, 4, 0, 3.
    want.head(1u << 1, 4326).f64(0).f64(4).f64(0).f64(3);
    want.wkb(3).u32(2).u32(5);
    for (double v : {0, 0, 4, 0, 4, 3, 0, 3, 0, 0}) want.f64(v);
    want.u32(4);
    for (double v : {1, 1, 1, 2, 2, 2, 1, 1}) want.f64(v);
    EXPECT_EQ(blob_of(square_with_hole, gpkg::column_geometry::polygon), want.data);
}

TEST(GeometryBlob, ZGeometriesHaveTheZEnvelopeAndTheIsoTypePlus1000) {
    const geometry_parts line{VPF_GEOMETRY_LINESTRING, 3, {1, 2, 9, -3, 5, -1}, {2}, {}};
    expected_bytes want;
    // Envelope kind 2 adds min and max z. From the positions (1, 2, 9) and (-3, 5, -1) come x -3
    // to 1, y 2 to 5 and z -1 to 9.
    want.head(2u << 1, 0).f64(-3).f64(1).f64(2).f64(5).f64(-1).f64(9);
    want.wkb(1002).u32(2);
    for (double v : {1, 2, 9, -3, 5, -1}) want.f64(v);
    EXPECT_EQ(blob_of(line, gpkg::column_geometry::linestring, 0), want.data);
}

TEST(GeometryBlob, SinglePartsInAMultiColumnBecomeMultisOfOnePart) {
    const geometry_parts point{VPF_GEOMETRY_POINT, 2, {7, 8}, {1}, {}};
    expected_bytes want;
    want.head(1u << 1, 4326).f64(7).f64(7).f64(8).f64(8);
    // Multipoint is type 4 with a count of one, followed by a whole WKB point with its own order
    // byte and type.
    want.wkb(4).u32(1).wkb(1).f64(7).f64(8);
    EXPECT_EQ(blob_of(point, gpkg::column_geometry::multipoint), want.data);

    const bytes polygon = blob_of(square_with_hole, gpkg::column_geometry::polygon);
    const bytes multi = blob_of(square_with_hole, gpkg::column_geometry::multipolygon);
    // The same header and envelope (40 bytes), then a multipolygon holding
    // the polygon's WKB.
    expected_bytes wrapper;
    wrapper.wkb(6).u32(1);
    // Eight bytes of header and four doubles of eight bytes each make the 40; this part is the
    // same in both blobs, as wrapping changes neither bounds nor srs id.
    bytes joined(polygon.begin(), polygon.begin() + 40);
    joined.insert(joined.end(), wrapper.data.begin(), wrapper.data.end());
    joined.insert(joined.end(), polygon.begin() + 40, polygon.end());
    EXPECT_EQ(multi, joined);
}

TEST(GeometryBlob, AGeometryWithoutPositionsIsEmptyWithoutEnvelope) {
    expected_bytes point;
    // Bit 4 says empty and the envelope bits stay 0, so the WKB follows the srs id directly.
    point.head(1u << 4, 4326).wkb(1);
    // A WKB point has no count that could be zero, so its emptiness is written as NaN coordinates.
    point.put(std::numeric_limits<double>::quiet_NaN())
        .put(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(blob_of({VPF_GEOMETRY_POINT, 2, {}, {}, {}}, gpkg::column_geometry::point),
              point.data);
    expected_bytes polygons;
    // A multipolygon can say empty with a count of 0; its type still carries the 1000 for z.
    polygons.head(1u << 4, 4326).wkb(1006).u32(0);
    EXPECT_EQ(
        blob_of({VPF_GEOMETRY_MULTIPOLYGON, 3, {}, {}, {}}, gpkg::column_geometry::multipolygon),
        polygons.data);
}

TEST(GeometryBlob, AMultiPolygonGroupsItsRingsByPolygon) {
    geometry_parts two = square_with_hole;
    two.type = VPF_GEOMETRY_MULTIPOLYGON;
    for (double v : {10, 10, 11, 10, 11, 11, 10, 10}) two.coords.push_back(v);
    two.runs.push_back(4);
    // The three runs 5, 4 and 4 are dealt out in order: the first two rings go to the first
    // polygon and the last ring to the second.
    two.polygons = {2, 1};
    const bytes blob = blob_of(two, gpkg::column_geometry::multipolygon);
    expected_bytes want;
    // One envelope spans both polygons, from the square's 0 to the triangle's 11 on each axis.
    want.head(1u << 1, 4326).f64(0).f64(11).f64(0).f64(11);
    want.wkb(6).u32(2).wkb(3).u32(2).u32(5);
    for (double v : {0, 0, 4, 0, 4, 3, 0, 3, 0, 0}) want.f64(v);
    want.u32(4);
    for (double v : {1, 1, 1, 2, 2, 2, 1, 1}) want.f64(v);
    want.wkb(3).u32(1).u32(4);
    for (double v : {10, 10, 11, 10, 11, 11, 10, 10}) want.f64(v);
    EXPECT_EQ(blob, want.data);
}

TEST(GeometryBlob, PartsThatDoNotAddUpOrDoNotFitAreRefused) {
    // Each case breaks one rule. The short run covers 2 of 3 positions, the open ring ends at (0,
    // 1) instead of (0, 0), the ring of three is closed but has fewer than four positions, and the
    // polygon counts cover one ring of two. The four-dimension point has exactly one position, so
    // only its dimensions can be at fault. The last two geometries are sound in themselves but do
    // not fit their column.
    const struct {
        const char *what;
        geometry_parts g;
        gpkg::column_geometry column;
    } cases[] = {
        {"runs short of the positions",
         {VPF_GEOMETRY_LINESTRING, 2, {0, 0, 1, 1, 2, 2}, {2}, {}},
         gpkg::column_geometry::linestring},
        {"a ring not closed",
         {VPF_GEOMETRY_POLYGON, 2, {0, 0, 1, 0, 1, 1, 0, 1}, {4}, {1}},
         gpkg::column_geometry::polygon},
        {"a ring of three",
         {VPF_GEOMETRY_POLYGON, 2, {0, 0, 1, 0, 0, 0}, {3}, {1}},
         gpkg::column_geometry::polygon},
        {"rings per polygon that miss a run",
         {VPF_GEOMETRY_MULTIPOLYGON, 2, square_with_hole.coords, {5, 4}, {1}},
         gpkg::column_geometry::multipolygon},
        {"a point of two positions",
         {VPF_GEOMETRY_MULTIPOINT, 2, {0, 0, 1, 1}, {2}, {}},
         gpkg::column_geometry::multipoint},
        {"four dimensions",
         {VPF_GEOMETRY_POINT, 4, {0, 0, 1, 1}, {1}, {}},
         gpkg::column_geometry::point},
        {"a line in a polygon column",
         {VPF_GEOMETRY_LINESTRING, 2, {0, 0, 1, 1}, {2}, {}},
         gpkg::column_geometry::polygon},
        {"a multi in a single column",
         {VPF_GEOMETRY_MULTIPOINT, 2, {0, 0}, {1}, {}},
         gpkg::column_geometry::point},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const vpf_geometry g = c.g.view();
        bytes out;
        gpkg::envelope bounds;
        // Either step may refuse. The check is not told the column, so a geometry of the wrong
        // type for it has to be caught by append_blob.
        gpkg::result r = gpkg::check_geometry(g);
        if (r.ok()) r = gpkg::append_blob(out, g, c.column, 4326, bounds);
        EXPECT_FALSE(r.ok());
        // The exporter prints the reason for each geometry refused, so an empty one would tell its
        // user nothing.
        EXPECT_FALSE(r.reason().empty());
    }
}

TEST(GeometryBlob, TheEnvelopeLeavesOutPositionsWithANanAxis) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The positions are (NaN, 5), (1, 2), (3, NaN) and (-1, 0). The first and third are left out
    // whole, so their valid 5 and 3 do not count: the maxima are x 1 and y 2.
    const geometry_parts g{
        VPF_GEOMETRY_MULTIPOINT, 2, {nan, 5, 1, 2, 3, nan, -1, 0}, {1, 1, 1, 1}, {}};
    const gpkg::envelope e = gpkg::envelope_of(g.view());
    EXPECT_FALSE(e.empty);
    EXPECT_EQ(e.min_x, -1);
    EXPECT_EQ(e.max_x, 1);
    EXPECT_EQ(e.min_y, 0);
    EXPECT_EQ(e.max_y, 2);
}

}  // namespace
