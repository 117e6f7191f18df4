// The primitive records the geometry assembly reads, and the interfaces
// that hand them out by id: edges (EDG), faces and their rings (FAC, RNG),
// nodes (END, CND) and texts (TXT) of one tile.
//
// Production reads rows on demand through a table handle; the tests and
// the fuzz target keep small tables in memory (memory_primitives.h).  A
// record's coordinates and text are borrowed from its source and stay valid
// until that source's next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vpf::topology {

// A reference to another primitive: a plain id, or a key triplet reduced
// to its row id within this tile, with the tile and external ids that
// point across a tile line kept for later.  0 is "none" in each part.
struct primitive_key {
    int32_t row = 0;
    int32_t tile = 0;
    int32_t external = 0;
};

// Coordinates as doubles, dimensions of them a position; floats stored as
// floats are widened exactly and say so.
struct coordinate_list {
    std::span<const double> values;
    int32_t dimensions = 2;
    bool stored_as_float = false;

    int32_t position_count() const {
        return dimensions > 0 ? int32_t(values.size() / size_t(dimensions)) : 0;
    }
    const double *position(int32_t i) const {
        return values.data() + size_t(i) * size_t(dimensions);
    }
};

struct edge_record {
    int32_t id = 0;
    int32_t start_node = 0;
    int32_t end_node = 0;
    primitive_key right_face;
    primitive_key left_face;
    primitive_key right_edge;  // next edge around the right face, from the end node
    primitive_key left_edge;   // next edge around the left face, from the start node
    coordinate_list coordinates;
};

struct face_record {
    int32_t id = 0;
    int32_t ring_ptr = 0;  // the face's first (outer) ring
};

struct ring_record {
    int32_t id = 0;
    int32_t face_id = 0;
    primitive_key start_edge;
};

struct node_record {
    int32_t id = 0;
    coordinate_list coordinate;  // one position
};

struct text_record {
    int32_t id = 0;
    std::string_view string;
    coordinate_list shape_line;
};

// The outcome of a read or an assembly: done, or damage with its reason.
class status {
public:
    status() = default;
    static status damaged(std::string reason) { return status(std::move(reason)); }

    bool ok() const { return !damaged_; }
    explicit operator bool() const { return ok(); }
    const std::string &reason() const { return reason_; }

private:
    explicit status(std::string reason) : damaged_(true), reason_(std::move(reason)) {}
    bool damaged_ = false;
    std::string reason_;
};

// Each source counts its rows (ids run from 1 to the count) and reads one
// by id; an id outside the table is damage, reported by the assembly
// before it asks.
class edge_source {
public:
    virtual ~edge_source() = default;
    virtual int32_t edge_count() const = 0;
    virtual status edge(int32_t id, edge_record &out) = 0;
};

class face_source {
public:
    virtual ~face_source() = default;
    virtual int32_t face_count() const = 0;
    virtual status face(int32_t id, face_record &out) = 0;
    virtual int32_t ring_count() const = 0;
    virtual status ring(int32_t id, ring_record &out) = 0;
};

class node_source {
public:
    virtual ~node_source() = default;
    virtual int32_t node_count() const = 0;
    virtual status node(int32_t id, node_record &out) = 0;
};

class text_source {
public:
    virtual ~text_source() = default;
    virtual int32_t text_count() const = 0;
    virtual status text(int32_t id, text_record &out) = 0;
};

}  // namespace vpf::topology
