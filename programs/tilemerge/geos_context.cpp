/*
 * Carries geometries between the flat counts of a vpf_geometry and GEOS's tree of objects. Going
 * in, check_parts must have found the counts consistent, because a cursor then walks runs and
 * positions without bounds checks, and the pieces come out as a multipolygon or multilinestring
 * even when there is one part. Coming back, the tree is searched for polygons or lines, which are
 * appended to a geometry_buffer with their rings turned the agreed way. Failures travel as null
 * pointers, with GEOS's message waiting in the context.
 */
#include "tilemerge/geos_context.h"

#include <vector>

namespace tilemerge {

geos_context::geos_context() : handle_(GEOS_init_r()) {
    // GEOS keeps the address of error_ and writes there during later calls, so this object must
    // stay where it is while the handle lives.
    GEOSContext_setErrorMessageHandler_r(handle_, keep_message, &error_);
    GEOSContext_setNoticeMessageHandler_r(handle_, nullptr, nullptr);
}

geos_context::~geos_context() { GEOS_finish_r(handle_); }

// Each message replaces the one before, so after several failures the last is what remains.
void geos_context::keep_message(const char *message, void *context) {
    *static_cast<std::string *>(context) = message;
}

std::string geos_context::take_error() {
    std::string message = std::move(error_);
    // A moved-from string has unspecified content; clearing it keeps an old message from being
    // reported for a later failure.
    error_.clear();
    return message;
}

std::string check_parts(const vpf_geometry &g) {
    if (g.dimensions != 2 && g.dimensions != 3) return "a piece of neither 2 nor 3 dimensions";
    if (g.position_count < 0 || g.run_count < 0 || g.polygon_count < 0) return "a negative count";
    if ((g.position_count > 0 && g.coords == nullptr) ||
        (g.run_count > 0 && g.run_sizes == nullptr))
        return "counts without their values";
    // Summed in 64 bits, so that large 32-bit run sizes cannot wrap round to a total that happens
    // to match.
    int64_t positions = 0;
    for (int32_t r = 0; r < g.run_count; ++r) {
        if (g.run_sizes[r] <= 0) return "a run without positions";
        positions += g.run_sizes[r];
    }
    if (positions != g.position_count) return "runs that do not cover the positions";
    const bool polygonal = g.type == VPF_GEOMETRY_POLYGON || g.type == VPF_GEOMETRY_MULTIPOLYGON;
    if (polygonal && g.polygon_rings != nullptr) {
        int64_t rings = 0;
        for (int32_t p = 0; p < g.polygon_count; ++p) {
            if (g.polygon_rings[p] <= 0) return "a polygon without rings";
            rings += g.polygon_rings[p];
        }
        if (rings != g.run_count) return "polygons whose rings do not cover the runs";
    } else if (g.type == VPF_GEOMETRY_MULTIPOLYGON && g.run_count > 0) {
        // A plain polygon may leave out its ring counts, since all its runs then belong to it;
        // with several polygons possible the split would be unknown.
        return "a multipolygon without its rings per polygon";
    }
    return "";
}

namespace {

// The place reached in the geometry, shared by the calls that build its parts: runs must be taken
// in stored order, since each one starts where the last ended.
struct cursor {
    const vpf_geometry &g;
    int32_t run = 0;
    int32_t position = 0;
};

GEOSCoordSequence *next_run(GEOSContextHandle_t h, const vpf_geometry &g, cursor &at) {
    const int32_t size = g.run_sizes[at.run++];
    const double *first = g.coords + size_t(at.position) * size_t(g.dimensions);
    at.position += size;
    return GEOSCoordSeq_copyFromBuffer_r(h, first, unsigned(size), g.dimensions == 3, 0);
}

GEOSGeometry *ring_of(GEOSContextHandle_t h, const vpf_geometry &g, cursor &at) {
    GEOSCoordSequence *sequence = next_run(h, g, at);
    return sequence ? GEOSGeom_createLinearRing_r(h, sequence) : nullptr;
}

GEOSGeometry *polygon_of(GEOSContextHandle_t h, const vpf_geometry &g, cursor &at, int32_t rings) {
    GEOSGeometry *shell = ring_of(h, g, at);
    std::vector<GEOSGeometry *> holes;
    // The remaining rings are read even after one fails, and null is kept in its place; the check
    // below then decides for the polygon as a whole.
    for (int32_t r = 1; r < rings; ++r) holes.push_back(ring_of(h, g, at));
    bool made = shell != nullptr;
    for (GEOSGeometry *hole : holes) made = made && hole != nullptr;
    if (!made) {
        if (shell) GEOSGeom_destroy_r(h, shell);
        for (GEOSGeometry *hole : holes)
            if (hole) GEOSGeom_destroy_r(h, hole);
        return nullptr;
    }
    // GEOS takes ownership of the shell and the holes here, which is why they are destroyed by
    // hand only on the path above.
    return GEOSGeom_createPolygon_r(h, shell, holes.data(), unsigned(holes.size()));
}

// All or nothing: one null part destroys the others and gives null. Otherwise the parts belong to
// the collection, and the caller must not destroy them.
GEOSGeometry *collection_of(GEOSContextHandle_t h, int type, std::vector<GEOSGeometry *> &parts) {
    for (GEOSGeometry *part : parts) {
        if (part != nullptr) continue;
        for (GEOSGeometry *p : parts)
            if (p) GEOSGeom_destroy_r(h, p);
        return nullptr;
    }
    return GEOSGeom_createCollection_r(h, type, parts.data(), unsigned(parts.size()));
}

}  // namespace

geos_context::geometry geos_context::to_geos(const vpf_geometry &g) const {
    cursor at{g};
    std::vector<GEOSGeometry *> parts;
    switch (g.type) {
        case VPF_GEOMETRY_POLYGON:
        case VPF_GEOMETRY_MULTIPOLYGON: {
            // Without ring counts all runs form one polygon, the first its shell and the rest its
            // holes: 3 runs give a shell and 2 holes. No runs give an empty multipolygon.
            const int32_t count = g.polygon_rings ? g.polygon_count : (g.run_count > 0 ? 1 : 0);
            for (int32_t p = 0; p < count; ++p)
                parts.push_back(
                    polygon_of(handle_, g, at, g.polygon_rings ? g.polygon_rings[p] : g.run_count));
            return own(collection_of(handle_, GEOS_MULTIPOLYGON, parts));
        }
        case VPF_GEOMETRY_LINESTRING:
        case VPF_GEOMETRY_MULTILINESTRING:
            for (int32_t r = 0; r < g.run_count; ++r) {
                GEOSCoordSequence *sequence = next_run(handle_, g, at);
                parts.push_back(sequence ? GEOSGeom_createLineString_r(handle_, sequence)
                                         : nullptr);
            }
            return own(collection_of(handle_, GEOS_MULTILINESTRING, parts));
        default: return own(nullptr);
    }
}

namespace {

// Appends a GEOS line or ring's positions as one run.
void add_run(GEOSContextHandle_t h, const GEOSGeometry *line, geometry_buffer &out) {
    const GEOSCoordSequence *sequence = GEOSGeom_getCoordSeq_r(h, line);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    std::vector<double> values(size_t(size) * size_t(out.dimensions()));
    // GEOS fills z with NaN where the line has none, so 2-D parts fit a 3-D result.
    GEOSCoordSeq_copyToBuffer_r(h, sequence, values.data(), out.dimensions() == 3, 0);
    for (unsigned n = 0; n < size; ++n)
        out.add_position(&values[size_t(n) * size_t(out.dimensions())]);
    out.end_run();
}

void add_polygon(GEOSContextHandle_t h, const GEOSGeometry *polygon, geometry_buffer &out) {
    if (GEOSisEmpty_r(h, polygon) == 1) return;
    add_run(h, GEOSGetExteriorRing_r(h, polygon), out);
    // The run just ended is the last one, hence the index. A shell with negative area runs
    // clockwise and is turned; holes below are tested the other way.
    if (out.signed_area(out.run_count() - 1) < 0) out.reverse_run(out.run_count() - 1);
    const int holes = GEOSGetNumInteriorRings_r(h, polygon);
    for (int n = 0; n < holes; ++n) {
        add_run(h, GEOSGetInteriorRingN_r(h, polygon, n), out);
        if (out.signed_area(out.run_count() - 1) > 0) out.reverse_run(out.run_count() - 1);
    }
    out.end_polygon();
}

// Descends through nested collections and hands on the parts of the wanted type. Other types are
// passed over, so points or lines left in a union do not reach a polygon result.
template <typename Add>
void each_part(GEOSContextHandle_t h, const GEOSGeometry *g, int type, Add add) {
    const int id = GEOSGeomTypeId_r(h, g);
    if (id == type) return add(g);
    if (id == GEOS_MULTIPOLYGON || id == GEOS_MULTILINESTRING || id == GEOS_GEOMETRYCOLLECTION) {
        const int count = GEOSGetNumGeometries_r(h, g);
        for (int n = 0; n < count; ++n) each_part(h, GEOSGetGeometryN_r(h, g, n), type, add);
    }
}

}  // namespace

bool geos_context::polygons_from_geos(const GEOSGeometry *g, int32_t dimensions,
                                      geometry_buffer &out) const {
    out.clear(VPF_GEOMETRY_MULTIPOLYGON, dimensions);
    each_part(handle_, g, GEOS_POLYGON,
              [&](const GEOSGeometry *p) { add_polygon(handle_, p, out); });
    if (out.polygon_count() == 1) out.set_type(VPF_GEOMETRY_POLYGON);
    return out.polygon_count() > 0;
}

bool geos_context::lines_from_geos(const GEOSGeometry *g, int32_t dimensions,
                                   geometry_buffer &out) const {
    out.clear(VPF_GEOMETRY_MULTILINESTRING, dimensions);
    each_part(handle_, g, GEOS_LINESTRING, [&](const GEOSGeometry *line) {
        // An empty line would add a run of no positions, which check_parts rejects.
        if (GEOSisEmpty_r(handle_, line) != 1) add_run(handle_, line, out);
    });
    if (out.run_count() == 1) out.set_type(VPF_GEOMETRY_LINESTRING);
    return out.run_count() > 0;
}

}  // namespace tilemerge
