// What the unit tests compare: an assembled geometry's rings as lists of
// positions, each turned to begin at its least position, so that a ring
// is compared whatever position the walk began it at.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vpfgeometry.h"

namespace topology_test {

using position = std::vector<double>;
using run = std::vector<position>;

inline std::vector<run> runs_of(const vpf_geometry &geometry) {
    std::vector<run> runs;
    int32_t at = 0;
    for (int32_t r = 0; r < geometry.run_count; ++r) {
        run positions;
        for (int32_t i = 0; i < geometry.run_sizes[r]; ++i, ++at) {
            const double *p = geometry.coords + size_t(at) * size_t(geometry.dimensions);
            positions.emplace_back(p, p + geometry.dimensions);
        }
        runs.push_back(positions);
    }
    return runs;
}

// A closed ring without its closing position, begun at its least position.
inline run cyclic(run ring) {
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end()), ring.end());
    return ring;
}

inline std::vector<run> rings_of(const vpf_geometry &geometry) {
    std::vector<run> rings = runs_of(geometry);
    for (run &ring : rings) ring = cyclic(ring);
    return rings;
}

inline std::vector<int32_t> polygon_rings(const vpf_geometry &geometry) {
    return {geometry.polygon_rings, geometry.polygon_rings + geometry.polygon_count};
}

}  // namespace topology_test
