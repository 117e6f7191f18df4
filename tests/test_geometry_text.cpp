// An assembled geometry as GeoJSON and as WKT: every type, two and three
// axes, floats in their own shortest form, none as null.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dump/geometry_json.h"
#include "dump/geometry_wkt.h"
#include "dump/output_sink.h"
#include "vpfgeometry.h"

namespace {

// Checks the GeoJSON and WKT writers by comparing their whole output with literal text. The helper
// hands a callback a dump::output over a temporary file, ends the sink's life, then reads the file
// back as one string. The tests fill a vpf_geometry by hand; it borrows pointers into vectors and
// arrays, so these must outlive the write. One table of cases drives both writers from the same
// geometry, and two further tests cover the empty geometry and a very long line.
std::string written(const std::function<void(dump::output &)> &write) {
    FILE *file = std::tmpfile();
    {
        // The inner block ends the sink before the file is measured: no call here flushes it, so
        // text still in its buffer has to reach the file as it goes out of scope.
        dump::output out(file);
        write(out);
    }
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    // Trimmed to what fread returned, so a short read gives a shorter string and not one padded
    // with NULs.
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

// coords is flat, dimensions numbers to a position; runs counts positions per run and polygons
// counts rings per polygon. The sums must agree: the multipolygon's 24 numbers make 12 positions,
// its runs 4+4+4 use them up, and polygons {2, 1} gives the first two rings to one polygon and the
// last to another.
struct geometry_case {
    vpf_geometry_type type;
    int32_t dimensions;
    bool stored_as_float;
    std::vector<double> coords;
    std::vector<int32_t> runs;
    std::vector<int32_t> polygons;
    const char *json;
    const char *wkt;
};

TEST(GeometryText, EveryTypeAsGeoJsonAndWkt) {
    // 49.39 has no exact float, and widened to double it is 49.38999938964844. The first two cases
    // share this value and differ in stored_as_float, which decides whether the short or the long
    // form is expected.
    const double float_value = double(49.39f);
    const std::vector<geometry_case> cases = {
        {VPF_GEOMETRY_POINT,
         2,
         true,
         {float_value, -0.5},
         {1},
         {},
         R"({"type":"Point","coordinates":[49.39,-0.5]})",
         "POINT (49.39 -0.5)"},
        {VPF_GEOMETRY_POINT,
         2,
         false,
         {float_value, 0.1},
         {1},
         {},
         R"({"type":"Point","coordinates":[49.38999938964844,0.1]})",
         "POINT (49.38999938964844 0.1)"},
        {VPF_GEOMETRY_LINESTRING,
         3,
         false,
         {0, 1, 2, 3, 4, 5},
         {2},
         {},
         R"({"type":"LineString","coordinates":[[0,1,2],[3,4,5]]})",
         "LINESTRING Z (0 1 2, 3 4 5)"},
        {VPF_GEOMETRY_POLYGON,
         2,
         false,
         {0, 0, 4, 0, 4, 4, 0, 0, 1, 1, 2, 2, 2, 1, 1, 1},
         {4, 4},
         {2},
         R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,2],[2,1],[1,1]]]})",
         "POLYGON ((0 0, 4 0, 4 4, 0 0), (1 1, 2 2, 2 1, 1 1))"},
        {VPF_GEOMETRY_MULTIPOINT,
         2,
         false,
         {1, 2, 3, 4},
         {1, 1},
         {},
         R"({"type":"MultiPoint","coordinates":[[1,2],[3,4]]})",
         "MULTIPOINT ((1 2), (3 4))"},
        {VPF_GEOMETRY_MULTILINESTRING,
         2,
         false,
         {0, 0, 1, 1, 5, 5, 6, 6, 7, 7},
         {2, 3},
         {},
         R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[5,5],[6,6],[7,7]]]})",
         "MULTILINESTRING ((0 0, 1 1), (5 5, 6 6, 7 7))"},
        {VPF_GEOMETRY_MULTIPOLYGON,
         2,
         false,
         {0, 0, 4, 0, 4, 4, 0, 0, 1, 1, 2, 2, 2, 1, 1, 1, 9, 9, 10, 9, 10, 10, 9, 9},
         {4, 4, 4},
         {2, 1},
         R"({"type":"MultiPolygon","coordinates":[[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,2],[2,1],[1,1]]],[[[9,9],[10,9],[10,10],[9,9]]]]})",
         "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0), (1 1, 2 2, 2 1, 1 1)), ((9 9, 10 9, 10 10, 9 9)))"},
    };
    for (const geometry_case &c : cases) {
        SCOPED_TRACE(c.wkt);
        vpf_geometry geometry{};
        geometry.type = c.type;
        geometry.dimensions = c.dimensions;
        geometry.stored_as_float = c.stored_as_float ? 1 : 0;
        geometry.coords = c.coords.data();
        geometry.position_count = int32_t(c.coords.size()) / c.dimensions;
        geometry.run_sizes = c.runs.data();
        geometry.run_count = int32_t(c.runs.size());
        // Null stands for no polygon level, as for points and lines.
        geometry.polygon_rings = c.polygons.empty() ? nullptr : c.polygons.data();
        geometry.polygon_count = int32_t(c.polygons.size());
        EXPECT_EQ(written([&](dump::output &out) { dump::write_geometry_json(out, geometry); }),
                  c.json);
        EXPECT_EQ(written([&](dump::output &out) { dump::write_geometry_wkt(out, geometry); }),
                  c.wkt);
    }
}

TEST(GeometryText, NoGeometryIsNullAndNoWkt) {
    const vpf_geometry none{};
    EXPECT_EQ(written([&](dump::output &out) { dump::write_geometry_json(out, none); }), "null");
    // Starts true so that the false checked below must come from the writer.
    bool wrote = true;
    EXPECT_EQ(written([&](dump::output &out) { wrote = dump::write_geometry_wkt(out, none); }), "");
    EXPECT_FALSE(wrote);
}

// A line longer than a batch of positions, and than the sink's buffer.
TEST(GeometryText, LongLinesGoOutWhole) {
    std::vector<double> coords;
    for (int i = 0; i < 20000; ++i) coords.insert(coords.end(), {double(i), 0.25});
    const int32_t runs[1] = {20000};
    vpf_geometry line{};
    line.type = VPF_GEOMETRY_LINESTRING;
    line.dimensions = 2;
    line.coords = coords.data();
    line.position_count = 20000;
    line.run_sizes = runs;
    line.run_count = 1;
    std::string expected = R"({"type":"LineString","coordinates":[)";
    // The comma goes before each position but the first: 0 gives [0,0.25] and 1 gives ,[1,0.25].
    for (int i = 0; i < 20000; ++i) expected += (i > 0 ? ",[" : "[") + std::to_string(i) + ",0.25]";
    expected += "]}";
    EXPECT_EQ(written([&](dump::output &out) { dump::write_geometry_json(out, line); }), expected);
}

}  // namespace
