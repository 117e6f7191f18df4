#include "loop_splitter.h"

namespace vpf::topology {

double twice_signed_area(const double *positions, int32_t count, int32_t dimensions) {
    // Relative to the first position, which keeps the products small.
    double sum = 0;
    const double x0 = positions[0], y0 = positions[1];
    for (int32_t i = 1; i + 1 < count; ++i) {
        const double *a = positions + size_t(i) * size_t(dimensions);
        const double *b = a + dimensions;
        sum += (a[0] - x0) * (b[1] - y0) - (b[0] - x0) * (a[1] - y0);
    }
    return sum;
}

void loop_splitter::reset() {
    loop_coords_.clear();
    loop_sizes_.clear();
    loop_starts_.clear();
    loop_areas_.clear();
    begin_walk();
}

void loop_splitter::begin_walk() {
    path_.clear();
    on_path_.clear();
}

const double *loop_splitter::loop_position(int32_t loop, int32_t i) const {
    return loop_coords_.data() + loop_starts_[size_t(loop)] + size_t(i) * axes;
}

void loop_splitter::add(const double *position, int32_t dimensions) {
    const double full[axes] = {position[0], position[1], dimensions > 2 ? position[2] : 0.0};
    const position_key key(full, 2);
    const auto found = on_path_.find(key);
    if (found != on_path_.end()) {
        close_loop(found->second);
        return;
    }
    on_path_.emplace(key, path_count());
    path_.insert(path_.end(), full, full + axes);
}

// The path from position `from` to its end, closed by `from` again, taken
// off the path but for `from`; kept when it has area.
void loop_splitter::close_loop(int32_t from) {
    const int32_t count = path_count();
    const auto at = [&](int32_t i) { return path_.data() + size_t(i) * axes; };
    for (int32_t i = from + 1; i < count; ++i) on_path_.erase(position_key(at(i), 2));
    if (count - from >= 3) {
        const size_t start = loop_coords_.size();
        loop_coords_.insert(loop_coords_.end(), at(from), at(count));
        loop_coords_.insert(loop_coords_.end(), at(from), at(from) + axes);
        const int32_t size = count - from + 1;
        const double area = twice_signed_area(loop_coords_.data() + start, size, axes);
        if (area != 0) {
            loop_starts_.push_back(start);
            loop_sizes_.push_back(size);
            loop_areas_.push_back(area);
        } else {
            loop_coords_.resize(start);
        }
    }
    path_.resize(size_t(from + 1) * axes);
}

}  // namespace vpf::topology
