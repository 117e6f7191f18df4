// Primitive tables held in memory, row i + 1 at index i: the sources of
// the tests and of the fuzz target, filled by hand or from bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "primitives.h"

namespace vpf::topology {

// Positions lie end to end in values: {0, 0, 4, 0} with two dimensions is the two positions (0, 0)
// and (4, 0). Changing dimensions alone regroups the same numbers.
struct memory_coordinates {
    std::vector<double> values;
    int32_t dimensions = 2;
    bool stored_as_float = false;

    // The list borrows values, so resizing or destroying the vector leaves it dangling; the rows
    // have to be filled before a record is read from them.
    coordinate_list list() const { return {values, dimensions, stored_as_float}; }
};

struct memory_edge {
    int32_t start_node = 0;
    int32_t end_node = 0;
    primitive_key right_face, left_face, right_edge, left_edge;
    memory_coordinates coordinates;
};

class memory_edges final : public edge_source {
public:
    std::vector<memory_edge> rows;

    int32_t edge_count() const override { return int32_t(rows.size()); }
    status edge(int32_t id, edge_record &out) override {
        // Ids start at 1. Id 0 becomes -1 and wraps to the largest size_t, so at() throws
        // std::out_of_range rather than returning a status; the id has to be checked against
        // edge_count() first.
        const memory_edge &row = rows.at(size_t(id - 1));
        // Filled by position in the field order of edge_record, right before left in both pairs;
        // two keys swapped here would still compile.
        out = {id,
               row.start_node,
               row.end_node,
               row.right_face,
               row.left_face,
               row.right_edge,
               row.left_edge,
               row.coordinates.list()};
        return {};
    }
};

class memory_faces final : public face_source {
public:
    // Index i holds the first ring of face i + 1, and the length is the face count, so a face
    // without rings still needs its entry of 0.
    std::vector<int32_t> ring_ptrs;  // FAC
    struct ring_row {
        int32_t face_id;
        int32_t start_edge;
    };
    std::vector<ring_row> rings;  // RNG

    int32_t face_count() const override { return int32_t(ring_ptrs.size()); }
    status face(int32_t id, face_record &out) override {
        out = {id, ring_ptrs.at(size_t(id - 1))};
        return {};
    }
    int32_t ring_count() const override { return int32_t(rings.size()); }
    status ring(int32_t id, ring_record &out) override {
        const ring_row &row = rings.at(size_t(id - 1));
        out = {id, row.face_id, {row.start_edge, 0, 0}};
        return {};
    }
};

class memory_nodes final : public node_source {
public:
    std::vector<memory_coordinates> rows;

    int32_t node_count() const override { return int32_t(rows.size()); }
    status node(int32_t id, node_record &out) override {
        out = {id, rows.at(size_t(id - 1)).list()};
        return {};
    }
};

class memory_texts final : public text_source {
public:
    struct text_row {
        std::string string;
        memory_coordinates shape_line;
    };
    std::vector<text_row> rows;

    int32_t text_count() const override { return int32_t(rows.size()); }
    status text(int32_t id, text_record &out) override {
        const text_row &row = rows.at(size_t(id - 1));
        out = {id, row.string, row.shape_line.list()};
        return {};
    }
};

}  // namespace vpf::topology
