// Positions as keys of a hash map: equal when their axes are equal as
// numbers (0 and -0 alike), compared on the axes the key was made with.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vpf::topology {

struct position_key {
    double axes[3] = {0, 0, 0};

    position_key(const double *position, int32_t dimensions) {
        for (int32_t i = 0; i < dimensions && i < 3; ++i) axes[i] = position[i] + 0.0;
    }
    bool operator==(const position_key &other) const {
        return axes[0] == other.axes[0] && axes[1] == other.axes[1] && axes[2] == other.axes[2];
    }
};

struct position_hash {
    size_t operator()(const position_key &key) const {
        uint64_t hash = 0x9E3779B97F4A7C15u;
        for (double axis : key.axes) {
            hash ^= std::bit_cast<uint64_t>(axis);  // + 0.0 made -0 into 0
            hash *= 0xFF51AFD7ED558CCDu;
            hash ^= hash >> 32;
        }
        return size_t(hash);
    }
};

}  // namespace vpf::topology
