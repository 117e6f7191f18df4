// The positions of an assembled geometry (vpfgeometry.h) as text, each
// coordinate in the shortest form of the float or double it was stored as:
// the walk over its runs that the GeoJSON and WKT writers share.  Floats
// widened to doubles are narrowed back a batch at a time, so that they go
// through the split runs of floats as the table formats' coordinates do.
#pragma once

#include <algorithm>
#include <cstdint>

#include "dump/output_sink.h"
#include "dump/wkt.h"
#include "numbers/numbers.h"
#include "vpfgeometry.h"

namespace dump {

template <template <typename, int> class Form, int axes>
void write_geometry_positions_of(output &out, const double *values, int32_t count,
                                 bool stored_as_float) {
    for (int32_t i = 0; i < count;) {
        const int32_t end = std::min(count, i + positions_per_batch);
        const int32_t groups = end - i;
        const double *batch = values + size_t(i) * axes;
        if (stored_as_float) {
            using form = Form<float, axes>;
            float narrow[positions_per_batch * axes];
            for (int32_t k = 0; k < groups * axes; ++k) narrow[k] = float(batch[k]);
            char *at = out.reserve(size_t(groups) * numbers::group_room<form> + 16);
            out.commit_to(numbers::put_run<form::style, form>(at, narrow, groups, i == 0));
        } else {
            using form = Form<double, axes>;
            char *at = out.reserve(size_t(groups) * numbers::group_room<form> + 16);
            out.commit_to(numbers::put_run<form::style, form>(at, batch, groups, i == 0));
        }
        i = end;
    }
}

// count positions from the first at `first`, in the form's marks.
template <template <typename, int> class Form>
void write_geometry_positions(output &out, const vpf_geometry &geometry, int32_t first,
                              int32_t count) {
    const double *values = geometry.coords + size_t(first) * size_t(geometry.dimensions);
    if (geometry.dimensions == 3)
        write_geometry_positions_of<Form, 3>(out, values, count, geometry.stored_as_float != 0);
    else
        write_geometry_positions_of<Form, 2>(out, values, count, geometry.stored_as_float != 0);
}

}  // namespace dump
