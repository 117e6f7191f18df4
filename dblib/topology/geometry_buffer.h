// The positions and runs of one assembled geometry, kept from feature to
// feature so that their room is reused, and seen as a vpf_geometry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vpfgeometry.h"

namespace vpf::topology {

class geometry_buffer {
public:
    // Empties the buffer for a geometry of the given type and dimensions.
    void reset(vpf_geometry_type type, int32_t dimensions, bool stored_as_float);
    void set_type(vpf_geometry_type type) { type_ = type; }
    // The axes may be set until the first position is added.
    void set_layout(int32_t dimensions, bool stored_as_float) {
        dimensions_ = dimensions;
        stored_as_float_ = stored_as_float;
    }

    void add_position(const double *position) {
        coords_.insert(coords_.end(), position, position + dimensions_);
    }
    // Ends the run of the positions added since the last one ended.
    void end_run();
    // Ends a polygon of the rings (runs) ended since the last one.
    void end_polygon();

    int32_t dimensions() const { return dimensions_; }
    int32_t position_count() const { return int32_t(coords_.size() / size_t(dimensions_)); }
    int32_t run_count() const { return int32_t(runs_.size()); }
    int32_t polygon_count() const { return int32_t(polygons_.size()); }

    // Borrowed until the next change.
    vpf_geometry view() const;

private:
    vpf_geometry_type type_ = VPF_GEOMETRY_NONE;
    int32_t dimensions_ = 2;
    bool stored_as_float_ = false;
    std::vector<double> coords_;
    std::vector<int32_t> runs_;
    std::vector<int32_t> polygons_;
    int32_t run_start_ = 0;      // positions before the open run
    int32_t polygon_start_ = 0;  // runs before the open polygon
};

}  // namespace vpf::topology
