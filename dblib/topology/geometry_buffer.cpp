/*
 * Cuts a growing list of positions into runs, and runs into polygons, by remembering where the
 * open run and the open polygon began. A polygon's rings must therefore be ended before the
 * polygon is.
 */
#include "geometry_buffer.h"

namespace vpf::topology {

void geometry_buffer::reset(vpf_geometry_type type, int32_t dimensions, bool stored_as_float) {
    type_ = type;
    dimensions_ = dimensions;
    stored_as_float_ = stored_as_float;
    coords_.clear();
    runs_.clear();
    polygons_.clear();
    run_start_ = 0;
    polygon_start_ = 0;
}

void geometry_buffer::end_run() {
    const int32_t end = position_count();
    // With 5 positions already in ended runs and 9 now held, the run is 4 long.
    runs_.push_back(end - run_start_);
    run_start_ = end;
}

void geometry_buffer::end_polygon() {
    const int32_t end = run_count();
    polygons_.push_back(end - polygon_start_);
    polygon_start_ = end;
}

vpf_geometry geometry_buffer::view() const {
    vpf_geometry geometry{};
    geometry.type = type_;
    geometry.dimensions = dimensions_;
    geometry.stored_as_float = stored_as_float_ ? 1 : 0;
    // An empty geometry leaves with null pointers and zero counts, whatever the buffer holds.
    if (type_ == VPF_GEOMETRY_NONE) return geometry;
    geometry.coords = coords_.data();
    geometry.position_count = position_count();
    geometry.run_sizes = runs_.data();
    geometry.run_count = run_count();
    if (type_ == VPF_GEOMETRY_POLYGON || type_ == VPF_GEOMETRY_MULTIPOLYGON) {
        geometry.polygon_rings = polygons_.data();
        geometry.polygon_count = polygon_count();
    }
    return geometry;
}

}  // namespace vpf::topology
