/*
 * Cuts a walked path into closed loops wherever it comes back to an x and y it still holds. The
 * stretch since that position leaves the path as a loop with its signed area, and the walk goes on
 * from the shared position. A hash table finds the return without scanning the path. Loops pile up
 * over several walks until the next reset.
 */
#include "loop_splitter.h"

#include <algorithm>
#include <bit>

namespace vpf::topology {

// Sums cross products over x and y only, positive for anticlockwise. The last position must repeat
// the first: the closed unit square from (0,0) through (1,0) gives 1 + 1 + 0 = 2.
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
    table_used_ = 0;
    // A new generation makes every slot stale without touching the table. When the counter wraps
    // to 0 the stamps are wiped, or slots of long past walks would look current.
    if (++generation_ == 0) {
        for (slot &s : table_) s.generation = 0;
        generation_ = 1;
    }
}

namespace {

size_t place_hash(double x, double y) {
    uint64_t hash = std::bit_cast<uint64_t>(x) * 0x9E3779B97F4A7C15u;
    hash ^= std::bit_cast<uint64_t>(y) + 0x632BE59BD9B4E019u + (hash << 6) + (hash >> 2);
    hash *= 0xFF51AFD7ED558CCDu;
    return size_t(hash ^ (hash >> 29));
}

}  // namespace

void loop_splitter::grow_table() {
    // Sizes are 64 doubled, so powers of two, which the mask needs.
    std::vector<slot> old(std::max<size_t>(64, table_.size() * 2), slot{0, 0, 0, 0});
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (const slot &s : old) {
        if (s.generation != generation_) continue;
        size_t at = place_hash(s.x, s.y) & mask;
        while (table_[at].generation == generation_) at = (at + 1) & mask;
        table_[at] = s;
    }
}

void loop_splitter::push(const double *full) { path_.insert(path_.end(), full, full + axes); }

const double *loop_splitter::loop_position(int32_t loop, int32_t i) const {
    return loop_coords_.data() + loop_starts_[size_t(loop)] + size_t(i) * axes;
}

void loop_splitter::add(const double *position, int32_t dimensions) {
    const double full[axes] = {position[0], position[1], dimensions > 2 ? position[2] : 0.0};
    const double x = full[0] + 0.0, y = full[1] + 0.0;  // 0 for -0, alike in the hash
    // At most half the slots are taken, so a probe always meets a free one and ends; the 33rd
    // place grows a table of 64.
    if ((table_used_ + 1) * 2 > table_.size()) grow_table();
    const size_t mask = table_.size() - 1;
    const int32_t count = path_count();
    for (size_t at = place_hash(x, y) & mask;; at = (at + 1) & mask) {
        slot &s = table_[at];
        if (s.generation != generation_) {
            s = {x, y, count, generation_};
            ++table_used_;
            break;
        }
        if (s.x != x || s.y != y) continue;
        const double *held = path_.data() + size_t(s.index) * axes;
        // Closing a loop shortens the path but leaves its slots, so the index may be past the end
        // or now hold another position.
        if (s.index < count && held[0] == x && held[1] == y) {
            close_loop(s.index);
            return;
        }
        s.index = count;  // taken off the path with a loop, now back on it
        break;
    }
    push(full);
}

// The path from position `from` to its end, closed by `from` again, taken
// off the path but for `from`; kept when it has area.
void loop_splitter::close_loop(int32_t from) {
    const int32_t count = path_count();
    const auto at = [&](int32_t i) { return path_.data() + size_t(i) * axes; };
    // Path A B C D meeting B again gives the loop B C D B and leaves A B. A B C meeting B is a
    // mere spur, dropped.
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
