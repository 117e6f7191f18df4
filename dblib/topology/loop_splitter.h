// The positions of a ring walk cut into simple closed loops.  Positions go
// in one by one; when one comes back that is already on the open path,
// the loop it closes is taken off.  So a spike out and back along a
// dangling edge, a position repeated, or the jump over an edge that joins
// an island to its shore closes a loop without area, which is dropped,
// and a ring that touches itself at a position is cut there into loops
// that each are simple.  The loops keep the walk's direction.
//
// Positions are told apart by x and y alone: two positions at the same
// place on the plane are one vertex of the polygon.  Each is kept with
// three axes, z 0 for a position of two.
//
// The positions on the path are found through a flat hash table of their
// places, emptied for each walk by a new generation.  Entries are never
// removed: one whose path position was taken off with a loop is told by
// the path itself, which no longer holds that place there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpf::topology {

class loop_splitter {
public:
    static constexpr int32_t axes = 3;

    // Starts the loops of a face.
    void reset();
    // Starts the open path of one walk; the loops so far are kept.
    void begin_walk();
    void add(const double *position, int32_t dimensions);
    // Whether the walk came back to where it began: nothing left open.
    bool walk_closed() const { return path_count() <= 1; }

    int32_t loop_count() const { return int32_t(loop_sizes_.size()); }
    // A loop's positions (of three axes), the first repeated at the end.
    int32_t loop_size(int32_t loop) const { return loop_sizes_[size_t(loop)]; }
    const double *loop_position(int32_t loop, int32_t i) const;
    // Twice the signed area: positive anticlockwise.
    double loop_area(int32_t loop) const { return loop_areas_[size_t(loop)]; }

private:
    int32_t path_count() const { return int32_t(path_.size() / axes); }
    void close_loop(int32_t from);
    void push(const double *full);
    void grow_table();

    struct slot {
        double x, y;
        int32_t index;  // on the path, when the path still holds x y there
        uint32_t generation;
    };

    std::vector<double> path_;
    std::vector<slot> table_;
    uint32_t generation_ = 0;
    size_t table_used_ = 0;
    std::vector<double> loop_coords_;
    std::vector<int32_t> loop_sizes_;
    std::vector<size_t> loop_starts_;
    std::vector<double> loop_areas_;
};

// Twice the signed area of a closed run of positions (anticlockwise
// positive).
double twice_signed_area(const double *positions, int32_t count, int32_t dimensions);

}  // namespace vpf::topology
