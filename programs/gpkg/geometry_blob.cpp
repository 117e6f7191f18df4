/*
 * Checks geometries and encodes them as GeoPackage blobs: a header with flags, reference system
 * and envelope, then the geometry as WKB. check_geometry tests the counts, runs and rings;
 * append_blob does not repeat this and relies on it, since the writing functions follow the counts
 * without testing them. append_blob settles the type to write, computes the envelope, writes the
 * header and passes on to write_geometry. There a part_cursor walks the runs once, from front to
 * back, so the parts must be written in their stored order.
 */
#include "gpkg/geometry_blob.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace gpkg {

namespace {

// Numbers are written in the machine's own order and marked so, both in the header's flags and in
// each WKB head, so no bytes are ever swapped here.
constexpr bool little_endian = std::endian::native == std::endian::little;

// Flags byte: bit 0 the byte order (1 little endian), bits 1-3 the
// envelope kind (1 x and y, 2 with z), bit 4 the empty geometry.
constexpr unsigned char flag_little_endian = 1;
constexpr unsigned char flag_empty = 1u << 4;
constexpr int envelope_shift = 1;

bool is_polygonal(vpf_geometry_type type) {
    return type == VPF_GEOMETRY_POLYGON || type == VPF_GEOMETRY_MULTIPOLYGON;
}

bool is_single(vpf_geometry_type type) {
    return type == VPF_GEOMETRY_POINT || type == VPF_GEOMETRY_LINESTRING ||
           type == VPF_GEOMETRY_POLYGON;
}

// Rests on the type numbers being those of WKB, where each multi type is its single type plus 3: a
// point is 1, a multipoint 4. Only meaningful when is_single holds.
vpf_geometry_type multi_of(vpf_geometry_type single) {
    return static_cast<vpf_geometry_type>(int(single) + 3);
}

class wkb_writer {
public:
    explicit wkb_writer(std::vector<unsigned char> &out) : out_(out) {}

    void byte(unsigned char value) { out_.push_back(value); }
    void u32(uint32_t value) { raw(&value, sizeof value); }
    void i32(int32_t value) { raw(&value, sizeof value); }
    void f64(double value) { raw(&value, sizeof value); }
    void doubles(const double *values, size_t count) { raw(values, count * sizeof(double)); }

    void head(vpf_geometry_type type, int dimensions) {
        byte(little_endian ? 1 : 0);
        // The type number is written as the WKB code, with 1000 added for z: a polygon is 3 in 2-D
        // and 1003 in 3-D.
        u32(uint32_t(type) + (dimensions == 3 ? 1000u : 0u));
    }

private:
    void raw(const void *bytes, size_t size) {
        const auto *first = static_cast<const unsigned char *>(bytes);
        out_.insert(out_.end(), first, first + size);
    }

    std::vector<unsigned char> &out_;
};

// The parts of a checked geometry, read in order: positions and runs.
struct part_cursor {
    const vpf_geometry &geometry;
    int32_t run = 0;
    int32_t position = 0;

    // Returns the start of the next run and moves past it. With 3 dimensions and runs of 5 and 4
    // positions, the second call returns coords + 15. It tests no bounds, so it may be called at
    // most run_count times.
    const double *take_run(int32_t &size) {
        size = geometry.run_sizes[run++];
        const double *first = geometry.coords + size_t(position) * size_t(geometry.dimensions);
        position += size;
        return first;
    }
};

void write_positions(wkb_writer &wkb, part_cursor &parts, int dimensions) {
    int32_t size = 0;
    const double *first = parts.take_run(size);
    wkb.u32(uint32_t(size));
    wkb.doubles(first, size_t(size) * size_t(dimensions));
}

// A WKB point carries no count, unlike a line or ring, but its run of one is still taken so that
// the next point starts at the right place.
void write_point(wkb_writer &wkb, part_cursor &parts, int dimensions) {
    wkb.head(VPF_GEOMETRY_POINT, dimensions);
    int32_t size = 0;
    const double *first = parts.take_run(size);
    wkb.doubles(first, size_t(dimensions));
}

void write_linestring(wkb_writer &wkb, part_cursor &parts, int dimensions) {
    wkb.head(VPF_GEOMETRY_LINESTRING, dimensions);
    write_positions(wkb, parts, dimensions);
}

void write_polygon(wkb_writer &wkb, part_cursor &parts, int32_t rings, int dimensions) {
    wkb.head(VPF_GEOMETRY_POLYGON, dimensions);
    wkb.u32(uint32_t(rings));
    for (int32_t r = 0; r < rings; ++r) write_positions(wkb, parts, dimensions);
}

// The rings of polygon n: polygon_rings, or all runs for a POLYGON that
// gives no list.
int32_t rings_of(const vpf_geometry &geometry, int32_t n) {
    if (geometry.polygon_rings == nullptr) return geometry.run_count;
    return geometry.polygon_rings[n];
}

// Without a list, all runs are the rings of one polygon, and no runs mean no polygon. This matches
// what rings_of gives for that polygon.
int32_t polygon_count(const vpf_geometry &geometry) {
    if (geometry.polygon_rings == nullptr) return geometry.run_count > 0 ? 1 : 0;
    return geometry.polygon_count;
}

int32_t part_count(const vpf_geometry &geometry) {
    return is_polygonal(geometry.type) ? polygon_count(geometry) : geometry.run_count;
}

// Writes one part with a head of its own, as WKB asks also inside a multi geometry. A multi type
// is written here as its single type; the polygon index matters only for finding the number of
// rings.
void write_single(wkb_writer &wkb, const vpf_geometry &geometry, part_cursor &parts,
                  int32_t polygon) {
    const int dimensions = geometry.dimensions;
    switch (geometry.type) {
        case VPF_GEOMETRY_POINT:
        case VPF_GEOMETRY_MULTIPOINT: write_point(wkb, parts, dimensions); break;
        case VPF_GEOMETRY_LINESTRING:
        case VPF_GEOMETRY_MULTILINESTRING: write_linestring(wkb, parts, dimensions); break;
        default: write_polygon(wkb, parts, rings_of(geometry, polygon), dimensions); break;
    }
}

// Except for a point, an empty geometry is its head and a count of zero: 9 bytes, whatever the
// dimensions.
void write_empty(wkb_writer &wkb, vpf_geometry_type type, int dimensions) {
    wkb.head(type, dimensions);
    if (type == VPF_GEOMETRY_POINT) {
        // An empty point has no count: its axes are NaN.
        for (int axis = 0; axis < dimensions; ++axis)
            wkb.f64(std::numeric_limits<double>::quiet_NaN());
    } else {
        wkb.u32(0);
    }
}

void write_geometry(wkb_writer &wkb, const vpf_geometry &geometry, vpf_geometry_type written) {
    part_cursor parts{geometry};
    // Tested first, because an empty geometry may have no run for write_single to take.
    if (geometry.position_count == 0) return write_empty(wkb, written, geometry.dimensions);
    if (is_single(written)) return write_single(wkb, geometry, parts, 0);
    wkb.head(written, geometry.dimensions);
    // A single geometry in a multi column becomes its only part: a polygon of three rings is
    // written as a multipolygon of count 1, holding one polygon of ring count 3.
    const int32_t count = is_single(geometry.type) ? 1 : part_count(geometry);
    wkb.u32(uint32_t(count));
    for (int32_t n = 0; n < count; ++n) write_single(wkb, geometry, parts, n);
}

result damaged(const std::string &what) { return result::failure("geometry: " + what); }

// Makes sure that the runs cover the given positions exactly, which part_cursor depends on. The
// sum is 64 bits wide so that many large runs cannot overflow it. No runs and no positions pass,
// as an empty geometry.
result check_runs(const vpf_geometry &geometry) {
    int64_t positions = 0;
    for (int32_t r = 0; r < geometry.run_count; ++r) {
        const int32_t size = geometry.run_sizes[r];
        if (size <= 0) return damaged("run " + std::to_string(r) + " has no positions");
        if (geometry.type == VPF_GEOMETRY_POINT || geometry.type == VPF_GEOMETRY_MULTIPOINT) {
            if (size != 1) return damaged("a point of " + std::to_string(size) + " positions");
        }
        positions += size;
    }
    if (positions != geometry.position_count)
        return damaged("runs of " + std::to_string(positions) + " positions, " +
                       std::to_string(geometry.position_count) + " given");
    return {};
}

// Needs at least one position. All axes count, so a ring whose ends differ only in z is open; and
// as bits, 0.0 and -0.0 differ.
bool ring_closed(const double *first, int32_t size, int dimensions) {
    const double *last = first + size_t(size - 1) * size_t(dimensions);
    for (int axis = 0; axis < dimensions; ++axis) {
        // Compared as bits, so that a NaN axis repeated closes too.
        if (std::bit_cast<uint64_t>(first[axis]) != std::bit_cast<uint64_t>(last[axis]))
            return false;
    }
    return true;
}

// Runs after check_runs, so the cursor can walk the runs here. An empty polygon has no rings to
// test and passes.
result check_rings(const vpf_geometry &geometry) {
    // Without the list nothing tells which rings belong to which polygon; a lone polygon needs
    // none, since all its rings are its own.
    if (geometry.polygon_rings == nullptr && geometry.type == VPF_GEOMETRY_MULTIPOLYGON &&
        geometry.run_count > 0)
        return damaged("a multipolygon without its rings per polygon");
    int64_t rings = 0;
    for (int32_t p = 0; geometry.polygon_rings != nullptr && p < geometry.polygon_count; ++p) {
        if (geometry.polygon_rings[p] <= 0) return damaged("a polygon without rings");
        rings += geometry.polygon_rings[p];
    }
    // Two polygons of 2 and 1 rings need exactly 3 runs; otherwise the writer would stop short of
    // the last run or read past it.
    if (geometry.polygon_rings != nullptr && rings != geometry.run_count)
        return damaged("polygons of " + std::to_string(rings) + " rings, " +
                       std::to_string(geometry.run_count) + " given");
    if (geometry.type == VPF_GEOMETRY_POLYGON && polygon_count(geometry) > 1)
        return damaged("a polygon of several polygons");
    part_cursor parts{geometry};
    for (int32_t r = 0; r < geometry.run_count; ++r) {
        int32_t size = 0;
        const double *first = parts.take_run(size);
        // Four is the least for a closed ring: a triangle's three corners and the first one again.
        if (size < 4) return damaged("a ring of " + std::to_string(size) + " positions");
        if (!ring_closed(first, size, geometry.dimensions)) return damaged("a ring not closed");
    }
    return {};
}

}  // namespace

std::string_view type_name(column_geometry type) {
    switch (type) {
        case column_geometry::point: return "POINT";
        case column_geometry::linestring: return "LINESTRING";
        case column_geometry::polygon: return "POLYGON";
        case column_geometry::multipoint: return "MULTIPOINT";
        case column_geometry::multilinestring: return "MULTILINESTRING";
        case column_geometry::multipolygon: return "MULTIPOLYGON";
        case column_geometry::geometry: break;
    }
    return "GEOMETRY";
}

// The order matters: signs and pointers are tested before the loops that read the arrays, and the
// runs before the rings. VPF_GEOMETRY_NONE passes at once, with its other fields not looked at.
result check_geometry(const vpf_geometry &geometry) {
    if (geometry.type < VPF_GEOMETRY_NONE || geometry.type > VPF_GEOMETRY_MULTIPOLYGON)
        return damaged("type " + std::to_string(int(geometry.type)) + " unknown");
    if (geometry.type == VPF_GEOMETRY_NONE) return {};
    if (geometry.dimensions != 2 && geometry.dimensions != 3)
        return damaged(std::to_string(geometry.dimensions) + " dimensions");
    if (geometry.position_count < 0 || geometry.run_count < 0 || geometry.polygon_count < 0)
        return damaged("a negative count");
    if ((geometry.position_count > 0 && geometry.coords == nullptr) ||
        (geometry.run_count > 0 && geometry.run_sizes == nullptr))
        return damaged("counts without their values");
    if (is_single(geometry.type) && !is_polygonal(geometry.type) && geometry.run_count > 1)
        return damaged("a single part of " + std::to_string(geometry.run_count) + " runs");
    if (result runs = check_runs(geometry); !runs.ok()) return runs;
    if (is_polygonal(geometry.type)) return check_rings(geometry);
    return {};
}

// The bounds of the positions whose axes are all finite. has_z is set even when no position
// counts, so an empty geometry still tells its dimensions to the table's summary.
envelope envelope_of(const vpf_geometry &geometry) {
    envelope bounds;
    bounds.has_z = geometry.dimensions == 3;
    const size_t dimensions = size_t(geometry.dimensions);
    for (int32_t n = 0; n < geometry.position_count; ++n) {
        const double *at = geometry.coords + size_t(n) * dimensions;
        // In 2-D the zero only fills the z bounds, which append_blob leaves out.
        const double z = bounds.has_z ? at[2] : 0.0;
        // One bad axis leaves out the whole position: a NaN z keeps its x and y out too, though
        // the position itself is still written.
        if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(z)) continue;
        if (bounds.empty) {
            bounds = {at[0], at[0], at[1], at[1], z, z, bounds.has_z, false};
            continue;
        }
        bounds.min_x = std::min(bounds.min_x, at[0]);
        bounds.max_x = std::max(bounds.max_x, at[0]);
        bounds.min_y = std::min(bounds.min_y, at[1]);
        bounds.max_y = std::max(bounds.max_y, at[1]);
        bounds.min_z = std::min(bounds.min_z, z);
        bounds.max_z = std::max(bounds.max_z, z);
    }
    return bounds;
}

// Allows the same type, any type in a GEOMETRY column, and a single type in the column of its
// multi type. A polygon for a MULTIPOLYGON column is written as a multipolygon; a multipolygon for
// a POLYGON column fails, even with one part.
result written_type(vpf_geometry_type type, column_geometry declared, vpf_geometry_type &written) {
    written = type;
    if (declared == column_geometry::geometry || int(declared) == int(type)) return {};
    if (is_single(type) && int(declared) == int(multi_of(type))) {
        written = multi_of(type);
        return {};
    }
    return result::failure("a geometry of type " +
                           std::string(type_name(column_geometry(int(type)))) +
                           " does not fit a column of type " + std::string(type_name(declared)));
}

result append_blob(std::vector<unsigned char> &out, const vpf_geometry &geometry,
                   column_geometry declared, int32_t srs_id, envelope &bounds) {
    vpf_geometry_type written = geometry.type;
    // Decided before the first byte is written, so a geometry that does not fit leaves out as it
    // was.
    if (result fits = written_type(geometry.type, declared, written); !fits.ok()) return fits;
    bounds = envelope_of(geometry);
    const bool empty = geometry.position_count == 0;
    // Not the same question as the empty flag: a geometry whose positions all have a NaN is not
    // empty, yet gets no envelope.
    const int envelope_kind = bounds.empty ? 0 : bounds.has_z ? 2 : 1;
    wkb_writer wkb(out);
    wkb.byte('G');
    wkb.byte('P');
    wkb.byte(0);  // version 1 of the binary format
    // In little endian a 3-D geometry with an envelope gives 1 + (2 << 1) = 5, and an empty one 1
    // + 16 = 17.
    wkb.byte(static_cast<unsigned char>((little_endian ? flag_little_endian : 0) |
                                        (empty ? flag_empty : 0) |
                                        (envelope_kind << envelope_shift)));
    wkb.i32(srs_id);
    if (envelope_kind != 0) {
        // Both x bounds come before the y bounds, the order in which the SQL envelope functions
        // read them. A 2-D point takes 8 + 32 + 21 = 61 bytes in all.
        const double xy[] = {bounds.min_x, bounds.max_x, bounds.min_y, bounds.max_y};
        wkb.doubles(xy, 4);
        if (envelope_kind == 2) {
            wkb.f64(bounds.min_z);
            wkb.f64(bounds.max_z);
        }
    }
    write_geometry(wkb, geometry, written);
    return {};
}

}  // namespace gpkg
