/*
 * Collects a geometry in flat vectors from the inside out: positions, then a run closed over them,
 * then a polygon closed over the runs. Closing stores a count, not an offset, so finding a run
 * means summing the counts before it. A build starts with clear and ends with view, which lends
 * pointers into the vectors.
 */
#include "tilemerge/geometry_buffer.h"

#include <algorithm>

namespace tilemerge {

void geometry_buffer::clear(vpf_geometry_type type, int32_t dimensions) {
    type_ = type;
    dimensions_ = dimensions;
    stored_as_float_ = false;
    coords_.clear();
    runs_.clear();
    polygon_rings_.clear();
    run_start_ = 0;
    rings_start_ = 0;
}

void geometry_buffer::add_position(const double *values) {
    coords_.insert(coords_.end(), values, values + dimensions_);
}

void geometry_buffer::end_run() {
    // Positions past run_start_ form the open run: with 5 closed earlier and 9 now, it counts 4.
    const auto positions = static_cast<int32_t>(coords_.size() / size_t(dimensions_));
    runs_.push_back(positions - run_start_);
    run_start_ = positions;
}

void geometry_buffer::end_polygon() {
    polygon_rings_.push_back(run_count() - rings_start_);
    rings_start_ = run_count();
}

namespace {

int32_t first_position(const std::vector<int32_t> &runs, int32_t run) {
    int32_t first = 0;
    for (int32_t r = 0; r < run; ++r) first += runs[size_t(r)];
    return first;
}

}  // namespace

void geometry_buffer::reverse_run(int32_t run) {
    const size_t d = size_t(dimensions_);
    size_t low = size_t(first_position(runs_, run));
    size_t high = low + size_t(runs_[size_t(run)]) - 1;
    // Whole positions trade places, keeping x, y and z together; an odd run's middle one stays.
    for (; low < high; ++low, --high)
        std::swap_ranges(coords_.begin() + long(low * d), coords_.begin() + long(low * d + d),
                         coords_.begin() + long(high * d));
}

double geometry_buffer::signed_area(int32_t run) const {
    const size_t d = size_t(dimensions_);
    const size_t first = size_t(first_position(runs_, run));
    const size_t count = size_t(runs_[size_t(run)]);
    double twice = 0;
    // No edge joins last to first, so a ring must repeat its first position; an anticlockwise unit
    // square sums to 2, area 1.
    for (size_t n = 0; n + 1 < count; ++n) {
        const double *a = &coords_[(first + n) * d];
        const double *b = a + d;
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return twice / 2;
}

bool geometry_buffer::values_are_floats() const {
    // NaN differs from itself and passes, as a missing z may; 0.5 passes, 0.1 does not.
    return std::all_of(coords_.begin(), coords_.end(),
                       [](double v) { return double(float(v)) == v || v != v; });
}

vpf_geometry geometry_buffer::view() const {
    vpf_geometry g{};
    g.type = type_;
    g.dimensions = dimensions_;
    g.stored_as_float = stored_as_float_ ? 1 : 0;
    g.coords = coords_.data();
    g.position_count = static_cast<int32_t>(coords_.size() / size_t(dimensions_));
    g.run_sizes = runs_.data();
    g.run_count = run_count();
    const bool polygonal = type_ == VPF_GEOMETRY_POLYGON || type_ == VPF_GEOMETRY_MULTIPOLYGON;
    g.polygon_rings = polygonal ? polygon_rings_.data() : nullptr;
    g.polygon_count = polygonal ? polygon_count() : 0;
    return g;
}

}  // namespace tilemerge
