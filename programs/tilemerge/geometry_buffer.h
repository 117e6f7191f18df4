// A geometry that owns its parts: the positions, runs and rings that a
// vpf_geometry borrows, held in vectors.  A merge builds its result here.
#pragma once

#include <cstdint>
#include <vector>

#include "vpfgeometry.h"

namespace tilemerge {

class geometry_buffer {
public:
    void clear(vpf_geometry_type type, int32_t dimensions);

    void add_position(const double *values);  // dimensions() values
    // Ends the run of positions added since the last end.
    void end_run();
    // Ends a polygon of the rings (runs) ended since the last polygon.
    void end_polygon();

    // A run's positions in reverse, for a ring the wrong way round.
    void reverse_run(int32_t run);
    // The signed area of a ring (run) in x and y, positive anticlockwise.
    double signed_area(int32_t run) const;

    void set_type(vpf_geometry_type type) { type_ = type; }
    void set_stored_as_float(bool as_float) { stored_as_float_ = as_float; }

    vpf_geometry_type type() const { return type_; }
    int32_t dimensions() const { return dimensions_; }
    int32_t run_count() const { return int32_t(runs_.size()); }
    int32_t polygon_count() const { return int32_t(polygon_rings_.size()); }
    // Whether every value is a float widened, as a table of floats holds.
    bool values_are_floats() const;

    // Borrowed from the buffer until it next changes.
    vpf_geometry view() const;

private:
    vpf_geometry_type type_ = VPF_GEOMETRY_NONE;
    int32_t dimensions_ = 2;
    bool stored_as_float_ = false;
    std::vector<double> coords_;
    std::vector<int32_t> runs_;
    std::vector<int32_t> polygon_rings_;
    int32_t run_start_ = 0;    // first position of the open run
    int32_t rings_start_ = 0;  // first run of the open polygon
};

}  // namespace tilemerge
