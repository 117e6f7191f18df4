// Merges groups of pieces described as text and prints each result, so
// that a test in another language can compare it with a union of its own.
// Input, whitespace-separated tokens:
//
//   group SNAP_TOLERANCE
//   piece TYPE DIMENSIONS STORED_AS_FLOAT POLYGONS RINGS... RUNS SIZES... VALUES COORDS...
//   end
//
// (TYPE a vpf_geometry_type, each list its count first).  Output, a line
// per group: "merged" and the merged geometry in the same form as a
// piece, or "failed STATUS REASON".
//
//   tilemerge_fixture INPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tilemerge/merge_pieces.h"

namespace {

struct piece {
    vpf_geometry_type type;
    int32_t dimensions = 2;
    int32_t stored_as_float = 0;
    std::vector<int32_t> polygon_rings, run_sizes;
    std::vector<double> coords;

    vpf_geometry view() const {
        return {type,
                dimensions,
                stored_as_float,
                coords.data(),
                int32_t(coords.size() / size_t(dimensions)),
                run_sizes.data(),
                int32_t(run_sizes.size()),
                polygon_rings.empty() ? nullptr : polygon_rings.data(),
                int32_t(polygon_rings.size())};
    }
};

template <typename T>
std::vector<T> counted(std::istream &in) {
    size_t count = 0;
    in >> count;
    std::vector<T> values(count);
    for (T &v : values) in >> v;
    return values;
}

template <typename T>
void print_list(const T *values, int32_t count) {
    std::printf(" %d", count);
    for (int32_t n = 0; n < count; ++n) {
        if constexpr (std::is_floating_point_v<T>)
            std::printf(" %.17g", values[n]);
        else
            std::printf(" %d", int(values[n]));
    }
}

void print(const vpf_geometry &g) {
    std::printf("merged %d %d %d", int(g.type), g.dimensions, g.stored_as_float);
    print_list(g.polygon_rings, g.polygon_rings ? g.polygon_count : 0);
    print_list(g.run_sizes, g.run_count);
    print_list(g.coords, g.position_count * g.dimensions);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: tilemerge_fixture INPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    tilemerge::merger merger;
    std::vector<piece> pieces;
    tilemerge::merge_options options;
    std::string word;
    while (in >> word) {
        if (word == "group") {
            pieces.clear();
            in >> options.snap_tolerance;
        } else if (word == "piece") {
            piece p;
            int type = 0;
            in >> type >> p.dimensions >> p.stored_as_float;
            p.type = vpf_geometry_type(type);
            p.polygon_rings = counted<int32_t>(in);
            p.run_sizes = counted<int32_t>(in);
            p.coords = counted<double>(in);
            pieces.push_back(std::move(p));
        } else if (word == "end") {
            std::vector<vpf_geometry> views;
            for (const piece &p : pieces) views.push_back(p.view());
            vpf_geometry merged{};
            const tilemerge::merge_result r = merger.merge(views, merged, options);
            if (r.ok())
                print(merged);
            else
                std::printf("failed %d %s\n", int(r.status), r.reason.c_str());
        } else {
            std::cerr << "tilemerge_fixture: unknown word " << word << "\n";
            return 2;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
