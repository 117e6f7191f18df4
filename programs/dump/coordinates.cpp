/*
 * Finds a table's coordinate columns and joins bounding ranges axis by axis.
 */
#include "dump/coordinates.h"

#include <algorithm>

namespace dump {

std::vector<int32_t> coordinate_columns(const table_desc &table) {
    std::vector<int32_t> columns;
    for (int32_t c = 0; c < table.column_count; ++c)
        if (is_coordinate_type(table.columns[c].type_code)) columns.push_back(c);
    return columns;
}

void extent::merge(const extent &other) {
    if (other.empty()) return;
    // Only axes both extents have are joined: merging 2 axes into 3 widens the first two and
    // leaves the third as it was.
    const int shared = std::min(axes, other.axes);
    for (size_t a = 0; a < size_t(shared); ++a) {
        min[a] = std::min(min[a], other.min[a]);
        max[a] = std::max(max[a], other.max[a]);
    }
    positions += other.positions;
}

}  // namespace dump
