/*
 * Writes one geometry as WKT: the type's keyword, a Z mark for three dimensions, then a body whose
 * parentheses nest as the type requires. A geometry that has no such text is turned down before
 * anything reaches the output. Runs share one flat list of positions, so the index of the next
 * position is handed on from each run to the one after it.
 */
#include "dump/geometry_wkt.h"

#include <string_view>

#include "dump/geometry_positions.h"

namespace dump {

namespace {

std::string_view wkt_type_name(vpf_geometry_type type) {
    switch (type) {
        case VPF_GEOMETRY_POINT: return "POINT";
        case VPF_GEOMETRY_LINESTRING: return "LINESTRING";
        case VPF_GEOMETRY_POLYGON: return "POLYGON";
        case VPF_GEOMETRY_MULTIPOINT: return "MULTIPOINT";
        case VPF_GEOMETRY_MULTILINESTRING: return "MULTILINESTRING";
        case VPF_GEOMETRY_MULTIPOLYGON: return "MULTIPOLYGON";
        default: return {};
    }
}

// Runs [first, first + count) as "(x y, ...)" each, comma-separated.
int32_t write_runs(output &out, const vpf_geometry &geometry, int32_t first, int32_t count,
                   int32_t first_position) {
    for (int32_t run = first; run < first + count; ++run) {
        if (run > first) out.text(", ");
        out.character('(');
        const int32_t size = geometry.run_sizes[run];
        write_geometry_positions<wkt_axes_form>(out, geometry, first_position, size);
        first_position += size;
        out.character(')');
    }
    // Handed back so that a multipolygon's next polygon can go on from here; the sizes before it
    // need not be summed again.
    return first_position;
}

void write_body(output &out, const vpf_geometry &geometry) {
    switch (geometry.type) {
        case VPF_GEOMETRY_POINT:
        // A point is written as a run too, so its size is read from run_sizes[0] and its
        // parentheses come from write_runs.
        case VPF_GEOMETRY_LINESTRING: write_runs(out, geometry, 0, 1, 0); return;
        case VPF_GEOMETRY_MULTIPOINT:
            out.character('(');
            // One call for each position, since every point takes parentheses of its own, as in
            // ((1 2), (3 4)); a single call would put them all in one pair.
            for (int32_t i = 0; i < geometry.position_count; ++i) {
                if (i > 0) out.text(", ");
                out.character('(');
                write_geometry_positions<wkt_axes_form>(out, geometry, i, 1);
                out.character(')');
            }
            out.character(')');
            return;
        case VPF_GEOMETRY_POLYGON:
        case VPF_GEOMETRY_MULTILINESTRING:
            out.character('(');
            write_runs(out, geometry, 0, geometry.run_count, 0);
            out.character(')');
            return;
        case VPF_GEOMETRY_MULTIPOLYGON: {
            out.character('(');
            // Neither is reset between polygons: after polygons of 1 and 3 rings, the third begins
            // at run 4.
            int32_t run = 0, position = 0;
            for (int32_t polygon = 0; polygon < geometry.polygon_count; ++polygon) {
                if (polygon > 0) out.text(", ");
                out.character('(');
                const int32_t rings = geometry.polygon_rings[polygon];
                position = write_runs(out, geometry, run, rings, position);
                run += rings;
                out.character(')');
            }
            out.character(')');
            return;
        }
        default: return;
    }
}

}  // namespace

// False means that nothing was written, which leaves the caller free to put something else in its
// place.
bool write_geometry_wkt(output &out, const vpf_geometry &geometry) {
    const std::string_view type = wkt_type_name(geometry.type);
    if (type.empty() || geometry.position_count == 0) return false;
    out.text(type);
    out.text(geometry.dimensions == 3 ? " Z " : " ");
    write_body(out, geometry);
    return true;
}

}  // namespace dump
