/*
 * Turns one geometry into a GeoJSON value by nesting brackets around batches of positions. The
 * type name and the presence of positions are settled before anything is written, then the type
 * decides how deep the brackets go. Positions lie back to back across runs, so a running index
 * passes from run to run and, in a multipolygon, from polygon to polygon.
 */
#include "dump/geometry_json.h"

#include <string_view>

#include "dump/geometry_positions.h"

namespace dump {

namespace {

// An empty name marks a type with no form here, which write_geometry_json turns into null.
std::string_view json_type_name(vpf_geometry_type type) {
    switch (type) {
        case VPF_GEOMETRY_POINT: return "Point";
        case VPF_GEOMETRY_LINESTRING: return "LineString";
        case VPF_GEOMETRY_POLYGON: return "Polygon";
        case VPF_GEOMETRY_MULTIPOINT: return "MultiPoint";
        case VPF_GEOMETRY_MULTILINESTRING: return "MultiLineString";
        case VPF_GEOMETRY_MULTIPOLYGON: return "MultiPolygon";
        default: return {};
    }
}

// Runs [first, first + count) as "[[x,y],...]" each, comma-separated;
// first_position: the position the first of them begins at.
int32_t write_runs(output &out, const vpf_geometry &geometry, int32_t first, int32_t count,
                   int32_t first_position) {
    for (int32_t run = first; run < first + count; ++run) {
        if (run > first) out.character(',');
        out.character('[');
        const int32_t size = geometry.run_sizes[run];
        write_geometry_positions<json_position_form>(out, geometry, first_position, size);
        first_position += size;
        out.character(']');
    }
    // The position after the last run, where a multipolygon's next polygon begins: runs of 5 and 4
    // from position 0 give 9.
    return first_position;
}

void write_coordinates(output &out, const vpf_geometry &geometry) {
    switch (geometry.type) {
        case VPF_GEOMETRY_POINT:
            // The position form brings its own brackets, so a point gets none here.
            write_geometry_positions<json_position_form>(out, geometry, 0, 1);
            return;
        // A line is run 0 alone, and write_runs already gives it its one pair of brackets.
        case VPF_GEOMETRY_LINESTRING: write_runs(out, geometry, 0, 1, 0); return;
        case VPF_GEOMETRY_MULTIPOINT:
            out.character('[');
            write_geometry_positions<json_position_form>(out, geometry, 0, geometry.position_count);
            out.character(']');
            return;
        case VPF_GEOMETRY_POLYGON:
        case VPF_GEOMETRY_MULTILINESTRING:
            out.character('[');
            write_runs(out, geometry, 0, geometry.run_count, 0);
            out.character(']');
            return;
        case VPF_GEOMETRY_MULTIPOLYGON: {
            out.character('[');
            // Both carry on across polygons, because run_sizes is one flat list: with
            // polygon_rings 2 and 1, the second polygon starts at run 2.
            int32_t run = 0, position = 0;
            for (int32_t polygon = 0; polygon < geometry.polygon_count; ++polygon) {
                if (polygon > 0) out.character(',');
                out.character('[');
                const int32_t rings = geometry.polygon_rings[polygon];
                position = write_runs(out, geometry, run, rings, position);
                run += rings;
                out.character(']');
            }
            out.character(']');
            return;
        }
        default: return;
    }
}

}  // namespace

void write_geometry_json(output &out, const vpf_geometry &geometry) {
    const std::string_view type = json_type_name(geometry.type);
    // Tested before any output, so that null never follows a half-written object.
    if (type.empty() || geometry.position_count == 0) {
        out.text("null");
        return;
    }
    out.text("{\"type\":\"");
    out.text(type);
    out.text("\",\"coordinates\":");
    write_coordinates(out, geometry);
    out.character('}');
}

}  // namespace dump
