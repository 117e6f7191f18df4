// A feature's positions all have the same axes: a feature that mixes
// positions of two and three is damage, not a guess at the missing z.
#include <string>

#include "assembler.h"
#include "coordinate_checks.h"

namespace vpf::topology {

void assembler::begin_feature() {
    dimensions_ = 0;
    all_float_ = true;
}

status assembler::note_dimensions(const coordinate_list &list, const char *kind, int32_t id) {
    all_float_ = all_float_ && list.stored_as_float;
    if (dimensions_ == 0) dimensions_ = list.dimensions;
    if (list.dimensions == dimensions_) return {};
    return status::damaged(
        primitive_name(kind, id) + " has positions of " + std::to_string(list.dimensions) +
        " coordinates, other primitives of the feature " + std::to_string(dimensions_));
}

}  // namespace vpf::topology
