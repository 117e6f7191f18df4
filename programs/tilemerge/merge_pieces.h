// The pieces of one feature that the tile lines cut, made one again.
//
// The exporter groups the pieces (those of one class that meet across a
// tile line and whose attributes are equal) and hands each group here:
//
//   tilemerge::merger merge;                    // one per thread
//   vpf_geometry whole;
//   tilemerge::merge_result r = merge.merge(pieces, whole);
//
// Polygon and multipolygon pieces are joined by GEOS's union into one
// valid polygon, or a multipolygon when they do not all meet: the tile
// lines between them leave no seam, no sliver and no repeated position,
// and a hole that a tile line cut is one hole again.  Outer rings run
// anticlockwise, holes clockwise, as vpfgeometry.h says.  Line and
// multiline pieces that meet end to end are joined into one line (in the
// pieces' direction where they agree); a MULTILINESTRING remains where
// they do not all chain.  z is kept when the pieces have it (2-D and 3-D
// pieces together give 3-D, z NaN where none was given).
//
// The merged geometry is borrowed from the merger until its next merge.
// stored_as_float is set when every piece's is and every value of the
// result is a float widened.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "vpfgeometry.h"

namespace tilemerge {

enum class merge_status {
    merged,
    bad_pieces,  // no pieces, types that do not go together, parts that do not add up
    geos_failed  // GEOS could not make a valid result (its message in reason)
};

struct merge_result {
    merge_status status = merge_status::merged;
    std::string reason;
    bool ok() const { return status == merge_status::merged; }
};

struct merge_options {
    // Greater than 0: positions of a piece closer than this to another
    // piece are first snapped onto it, for tiles whose shared line was
    // stored with rounding that differs from one side to the other.
    double snap_tolerance = 0;
};

class merger {
public:
    merger();
    ~merger();
    merger(const merger &) = delete;
    merger &operator=(const merger &) = delete;

    // By the pieces' type: all polygons and multipolygons, or all lines
    // and multilines.
    merge_result merge(std::span<const vpf_geometry> pieces, vpf_geometry &merged,
                       const merge_options &options = {});
    merge_result merge_polygons(std::span<const vpf_geometry> pieces, vpf_geometry &merged,
                                const merge_options &options = {});
    merge_result merge_lines(std::span<const vpf_geometry> pieces, vpf_geometry &merged);

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace tilemerge
