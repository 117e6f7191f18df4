// What every primitive's coordinates must be before they are assembled:
// 2 or 3 axes, finite numbers, and whole positions.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "primitives.h"

namespace vpf::topology {

inline std::string primitive_name(std::string_view kind, int32_t id) {
    return std::string(kind) + " " + std::to_string(id);
}

inline status check_coordinates(const coordinate_list &list, std::string_view kind, int32_t id) {
    if (list.dimensions != 2 && list.dimensions != 3)
        return status::damaged(primitive_name(kind, id) + " has positions of " +
                               std::to_string(list.dimensions) + " coordinates");
    if (list.values.size() % size_t(list.dimensions) != 0)
        return status::damaged(primitive_name(kind, id) + " ends in a partial position");
    for (double value : list.values)
        if (!std::isfinite(value))
            return status::damaged(primitive_name(kind, id) +
                                   " has a coordinate that is not a finite number");
    return {};
}

inline bool in_table(int32_t id, int32_t count) { return id >= 1 && id <= count; }

// An id's place in a table of count rows, as damage when outside it.
inline status check_id(int32_t id, int32_t count, std::string_view kind, std::string_view table,
                       std::string_view named_by) {
    if (in_table(id, count)) return {};
    return status::damaged(std::string(named_by) + " names " + primitive_name(kind, id) +
                           ", outside the " + std::string(table) + " table of " +
                           std::to_string(count) + " rows");
}

}  // namespace vpf::topology
